import { CircleCheck, RotateCcw, TriangleAlert } from 'lucide-react';
import { clipText } from '../../mail/longText';
import type { ToastTone } from './useToast';

// A toast names records (a contact imported with a name line of megabytes, say): its
// text is cut to what a one-line notice can lay out at once.
const toastTextLength = 500;

export interface ToastProps {
  darkMode: boolean;
  text: string | null;
  tone?: ToastTone;
  /** A failure the user must not miss (a save or the start-up load); shown above. */
  alert?: string | null;
  /** Shown on the toast whose action it takes back, while it can. */
  onUndo?: () => void;
}

const boxClass = (darkMode: boolean) =>
  `flex max-w-[36rem] items-center gap-2 rounded-xl border px-4 py-2.5 text-xs shadow-2xl ${
    darkMode
      ? 'border-slate-700 bg-slate-800 text-slate-100'
      : 'border-slate-200 bg-white text-slate-800'
  }`;

export default function Toast({ darkMode, text, tone = 'info', alert = null, onUndo }: ToastProps) {
  if (text === null && alert === null) return null;
  // Presses go through the texts to what lies below; only Undo takes them. An open
  // dialog lies above (its overlay from z-60 up) and leaves the toast at rest.
  return (
    <div className="pointer-events-none fixed bottom-11 left-1/2 z-[55] flex -translate-x-1/2 flex-col items-center gap-2">
      {alert !== null && (
        <div role="alert" data-alert className={boxClass(darkMode)}>
          <TriangleAlert size={15} className="shrink-0 text-red-500" />
          <span>{alert}</span>
        </div>
      )}
      {text !== null && (
        <div
          role={tone === 'warning' ? 'alert' : 'status'}
          data-tone={tone}
          className={boxClass(darkMode)}
        >
          {tone === 'warning' ? (
            <TriangleAlert size={15} className="shrink-0 text-amber-500" />
          ) : (
            <CircleCheck size={15} className="shrink-0 text-emerald-500" />
          )}
          <span>{clipText(text, toastTextLength)}</span>
          {onUndo && (
            <button
              type="button"
              onClick={onUndo}
              className="pointer-events-auto ml-2 flex items-center gap-1 rounded-md bg-blue-600 px-2 py-0.5 font-semibold text-white hover:bg-blue-500"
            >
              <RotateCcw size={12} /> Undo
            </button>
          )}
        </div>
      )}
    </div>
  );
}
