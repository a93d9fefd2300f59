// The mark next to a canned AI answer (no model answered, or it gave no text), in place
// of the model and speed a model's answer is credited to; the AI panel and the reader
// show the same.

import { TriangleAlert } from 'lucide-react';
import { shortfallLead } from '../ai/shortfall';
import type { AiShortfall } from '../ai/types';

export const sampleNoteFor = (shortfall?: AiShortfall) =>
  shortfallLead(shortfall) + ' — sample text';
export const sampleNote = sampleNoteFor('no-answer');

export default function SampleNote(props: {
  dark: boolean;
  className?: string;
  shortfall?: AiShortfall;
}) {
  return (
    <div
      data-testid="ai-sample-note"
      className={`flex items-center gap-1 text-[10px] font-semibold ${
        props.dark ? 'text-amber-300' : 'text-amber-700'
      } ${props.className ?? ''}`}
    >
      <TriangleAlert size={11} aria-hidden /> {sampleNoteFor(props.shortfall)}
    </div>
  );
}
