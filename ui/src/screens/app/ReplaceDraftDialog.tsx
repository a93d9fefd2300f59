// The question asked before an opening of the composer would replace what the user has
// written in the open one. Keeping it is the answer that Escape gives.

import { TriangleAlert } from 'lucide-react';
import { DialogOverlay, dialogPanelTheme } from '../../components/DialogFrame';

export interface ReplaceDraftDialogProps {
  darkMode: boolean;
  shown: boolean;
  onKeep: () => void;
  onReplace: () => void;
}

export default function ReplaceDraftDialog({
  darkMode,
  shown,
  onKeep,
  onReplace,
}: ReplaceDraftDialogProps) {
  if (!shown) return null;
  return (
    <DialogOverlay className="z-[90] bg-black/40" onEscape={onKeep}>
      <div
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="replace-draft-title"
        aria-describedby="replace-draft-text"
        className={`w-[26rem] max-w-full rounded-2xl border p-5 shadow-2xl ${dialogPanelTheme(darkMode)}`}
      >
        <h2
          id="replace-draft-title"
          className="flex items-center gap-2 text-base font-bold text-amber-500"
        >
          <TriangleAlert size={18} /> Replace the message you are writing?
        </h2>
        <p id="replace-draft-text" className="mt-3 text-xs leading-relaxed opacity-80">
          The open composer holds text you have written. Opening this message replaces its
          recipients, subject and body, and what you wrote is lost.
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            autoFocus
            onClick={onKeep}
            className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
          >
            Keep Writing
          </button>
          <button
            type="button"
            onClick={onReplace}
            className={`rounded-lg px-3 py-1.5 text-xs font-medium text-red-500 ${darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
          >
            Replace Message
          </button>
        </div>
      </div>
    </DialogOverlay>
  );
}
