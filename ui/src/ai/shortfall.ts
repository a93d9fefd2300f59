// How the screens say why an answer holds canned text instead of a model's.

import type { AiShortfall } from './types';

/** The start of a notice: "No model answered", "The model gave no text", … */
export function shortfallLead(shortfall: AiShortfall | undefined, noun = 'model'): string {
  if (shortfall === 'no-text') return 'The ' + noun + ' gave no text';
  if (shortfall === 'cut-off') return 'The ' + noun + "'s answer was cut off at its token limit";
  return 'No ' + noun + ' answered';
}
