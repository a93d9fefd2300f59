// Where an AI answer meant for a text box goes. A model's answer replaces the text only
// while the box still holds what it held when the answer was asked for; otherwise the
// typed text stays and the answer is offered. A canned one (no model answered, or it
// gave no text) may fill a box that is still empty but never replaces what the user
// wrote, so the caller keeps the text and tells the user why.

import type { AiShortfall } from './types';

export type AnswerPlacement =
  | { kind: 'model'; text: string }
  | { kind: 'sample'; text: string; shortfall?: AiShortfall }
  | { kind: 'kept'; shortfall?: AiShortfall }
  /** The box changed while the model was writing: the answer is not inserted. */
  | { kind: 'changed'; text: string };

export function placeAnswer(
  atRequest: string,
  answer: { text: string; isSimulated: boolean; shortfall?: AiShortfall },
  now: string = atRequest,
): AnswerPlacement {
  if (!answer.isSimulated) {
    return now === atRequest
      ? { kind: 'model', text: answer.text }
      : { kind: 'changed', text: answer.text };
  }
  return now === atRequest && now.trim() === ''
    ? { kind: 'sample', text: answer.text, shortfall: answer.shortfall }
    : { kind: 'kept', shortfall: answer.shortfall };
}
