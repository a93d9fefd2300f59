// The keyboard shortcuts guide: a movable dialog with the fixed table of keys.

import { Keyboard } from 'lucide-react';
import { DialogFrame } from '../../components/DialogFrame';
import { useDraggableDialog } from '../../components/useDraggableDialog';

export const shortcutRows: readonly [description: string, key: string][] = [
  ['Compose new message', 'C'],
  ['Reply to sender', 'R'],
  ['Reply all', 'Shift + R'],
  ['Archive conversation', 'E'],
  ['Move to trash', '# or Del'],
  ['Star / Unstar email', 'S'],
  ['Focus global search', '/'],
  ['Send quick reply', 'Ctrl + Enter'],
  ['Switch modules (Mail, Calendar, Contacts)', '1, 2, 3'],
  ['Open shortcuts guide', '?'],
];

export interface ShortcutsDialogProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
}

export default function ShortcutsDialog({ darkMode, isOpen, onClose }: ShortcutsDialogProps) {
  // Called while closed too, so the dialog opens again where it was left.
  const drag = useDraggableDialog();
  if (!isOpen) return null;
  const dark = darkMode;
  return (
    <DialogFrame
      dark={dark}
      overlayClass="z-[85] bg-black/60 p-4"
      panelClass="max-w-md overflow-hidden"
      titleId="shortcuts-title"
      drag={drag}
      headerClass={`items-center gap-2 px-4 py-3 ${dark ? 'border-slate-800' : 'border-slate-100'}`}
      close={{ label: 'Close shortcuts', onClose, className: 'ml-auto rounded p-1', size: 14 }}
      header={
        <>
          <Keyboard size={16} className="text-blue-500" />
          <h2 id="shortcuts-title" className="text-sm font-bold">
            Keyboard Shortcuts{' '}
            <span className="text-[11px] font-normal opacity-60">
              (GNOME and KDE desktop conventions)
            </span>
          </h2>
        </>
      }
    >
      <ul
        className={`max-h-[70vh] divide-y overflow-y-auto px-4 py-1 text-xs ${dark ? 'divide-slate-800' : 'divide-slate-100'}`}
      >
        {shortcutRows.map(([description, key]) => (
          <li key={description} className="flex items-center justify-between gap-3 py-2">
            <span>{description}</span>
            <kbd
              className={`shrink-0 rounded-md border px-2 py-0.5 font-mono text-[11px] ${
                dark ? 'border-slate-600 bg-slate-800' : 'border-slate-300 bg-slate-100'
              }`}
            >
              {key}
            </kbd>
          </li>
        ))}
      </ul>
    </DialogFrame>
  );
}
