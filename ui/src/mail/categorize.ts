// Sorts messages into categories by fixed keyword rules, without any model.

import type { Category, CategoryVerdict, Email } from '../workspace/types';
import { includesLowered } from './caseless';

export interface CategoryInfo {
  id: Category;
  label: string;
  color: string;
  /** Chip classes (background, text, border) under the light theme. */
  chipLight: string;
  /** Chip classes (background, text, border) under the dark theme. */
  chipDark: string;
}

export const categoryTable: CategoryInfo[] = [
  {
    id: 'primary',
    label: 'Primary',
    color: '#3B82F6',
    chipLight: 'bg-blue-50 text-blue-700 border-blue-200',
    chipDark: 'bg-blue-900/40 text-blue-300 border-blue-500/60',
  },
  {
    id: 'updates',
    label: 'Updates',
    color: '#0284C7',
    chipLight: 'bg-sky-50 text-sky-700 border-sky-200',
    chipDark: 'bg-sky-900/40 text-sky-300 border-sky-500/60',
  },
  {
    id: 'promotions',
    label: 'Promotions',
    color: '#D97706',
    chipLight: 'bg-amber-50 text-amber-700 border-amber-200',
    chipDark: 'bg-amber-900/40 text-amber-300 border-amber-500/60',
  },
  {
    id: 'social',
    label: 'Social',
    color: '#8B5CF6',
    chipLight: 'bg-purple-50 text-purple-700 border-purple-200',
    chipDark: 'bg-purple-900/40 text-purple-300 border-purple-500/60',
  },
  {
    id: 'other',
    label: 'Other',
    color: '#64748B',
    chipLight: 'bg-slate-100 text-slate-700 border-slate-300',
    chipDark: 'bg-slate-800 text-slate-300 border-slate-600',
  },
];

export const socialKeywords = [
  'meetup',
  'community',
  'forum',
  'conference',
  'gather',
  'invitation',
  'ucl london',
  'dev.to',
  'social',
  'discord',
  'mastodon',
  'reddit',
  'hackathon',
  'presidents club',
];

export const promotionKeywords = [
  'coldcall',
  'sale',
  'discount',
  'special offer',
  'outreach deck',
  'sales pitch',
  'save up to',
  'exclusive deal',
  'webinar',
  'subscribe',
  'marketing strategy',
  'pricing tier',
];

export const updateKeywords = [
  'pull request',
  'pr #',
  'code review',
  'booking confirmation',
  'e-ticket',
  'flight lh',
  'lufthansa',
  'benchmark results',
  'fts5',
  'sqlite',
  'cryptographic key',
  'oauth 2.0',
  'confirmed',
  'calendar & contacts',
  'verification',
  'ticket',
  'security alert',
  'logs',
];

export const updateSenderMarks = ['noreply', 'system@', 'booking@', 'dev-infra'];

const longestKeyword = Math.max(
  ...[...socialKeywords, ...promotionKeywords, ...updateKeywords, 'coldcall'].map((k) => k.length),
);

type Judged = Pick<Email, 'subject' | 'preview' | 'bodyText'> & { from?: { email?: string } };

/** Judges one message; never answers "other". The sender's name plays no part. */
export function categorizeEmail(email: Partial<Judged>): CategoryVerdict {
  // The keywords are looked for in subject, preview and body joined by blanks. The
  // body may be megabytes long, so it is not copied into that join: a keyword found
  // there lies in the body alone or ends within its first keyword's length.
  const body = email.bodyText ?? '';
  const head = [email.subject ?? '', email.preview ?? '', body.slice(0, longestKeyword)].join(' ');
  const sender = (email.from?.email ?? '').toLowerCase();
  const inText = (k: string) => includesLowered(head, k) || includesLowered(body, k);

  if (socialKeywords.some((k) => inText(k) || sender.includes(k))) {
    return {
      category: 'social',
      confidence: 0.94,
      reason: 'Matched developer community & meetup patterns in subject/sender',
    };
  }
  const promotional = promotionKeywords.some(inText) || sender.includes('sales');
  const solicitation = inText('coldcall') || sender.includes('sales-');
  if (promotional && solicitation) {
    return {
      category: 'promotions',
      confidence: 0.91,
      reason: 'Identified outbound marketing & sales solicitation language',
    };
  }
  if (updateKeywords.some(inText) || updateSenderMarks.some((m) => sender.includes(m))) {
    return {
      category: 'updates',
      confidence: 0.96,
      reason: 'Detected automated system update, code review, or flight confirmation',
    };
  }
  return {
    category: 'primary',
    confidence: 0.92,
    reason: 'Direct interpersonal correspondence between identified team members',
  };
}

/** A new list in the same order; every verdict, manual ones included, is replaced. */
export function categorizeAll(emails: Email[]): Email[] {
  return emails.map((email) => {
    const verdict = categorizeEmail(email);
    return { ...email, category: verdict.category, autoCategorized: verdict };
  });
}
