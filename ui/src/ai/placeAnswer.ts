// Where an AI answer meant for a text box goes. A model's answer replaces the text; a
// canned one (no model answered) may fill an empty box but never replaces what the
// user wrote, so the caller keeps the text and tells the user instead.

export type AnswerPlacement =
  { kind: 'model'; text: string } | { kind: 'sample'; text: string } | { kind: 'kept' };

export function placeAnswer(
  current: string,
  answer: { text: string; isSimulated: boolean },
): AnswerPlacement {
  if (!answer.isSimulated) return { kind: 'model', text: answer.text };
  return current.trim() === '' ? { kind: 'sample', text: answer.text } : { kind: 'kept' };
}
