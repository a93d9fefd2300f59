// What the quick-reply box says about an AI answer it did not simply take: canned text,
// an answer kept out because the reply changed meanwhile, or no answer at all.

import { shortfallLead } from '../../ai/shortfall';
import type { AiShortfall } from '../../ai/types';

/** The typed reply stays because no model gave a text for it. */
export const keptNotice = (shortfall?: AiShortfall) =>
  shortfallLead(shortfall) + ': your draft is unchanged.';
export const noModelNotice = keptNotice('no-answer');

export const draftNotInsertedNotice =
  'The draft was not inserted: the reply changed while it was being written.';
export const polishNotInsertedNotice =
  'The polished text was not inserted: the reply changed while it was being polished.';
export const insertBelowLabel = 'Insert below';

/** The reply with an offered answer added under what the user wrote. */
export function withOfferBelow(reply: string, offered: string): string {
  return reply.trim() === '' ? offered : reply.replace(/\s+$/, '') + '\n\n' + offered;
}
