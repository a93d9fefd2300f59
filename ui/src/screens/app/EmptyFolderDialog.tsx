import { TriangleAlert } from 'lucide-react';
import { DialogOverlay, dialogPanelTheme } from '../../components/DialogFrame';
import type { EmptyableFolder } from '../../mail/mailboxActions';

export interface EmptyFolderDialogProps {
  darkMode: boolean;
  target: EmptyableFolder | null;
  onCancel: () => void;
  onConfirm: () => void;
}

export default function EmptyFolderDialog({
  darkMode,
  target,
  onCancel,
  onConfirm,
}: EmptyFolderDialogProps) {
  if (target === null) return null;
  const title = target === 'trash' ? 'Trash' : 'Junk Email';
  return (
    <DialogOverlay className="z-[80] bg-black/60" onEscape={onCancel}>
      <div
        role="alertdialog"
        aria-labelledby="empty-folder-title"
        className={`w-[26rem] rounded-2xl border p-5 shadow-2xl ${dialogPanelTheme(darkMode)}`}
      >
        <h2
          id="empty-folder-title"
          className="flex items-center gap-2 text-base font-bold text-red-500"
        >
          <TriangleAlert size={18} /> Empty {title}?
        </h2>
        <p className="mt-3 text-xs leading-relaxed opacity-80">
          Are you sure you want to permanently delete all messages in <b>{target.toUpperCase()}</b>?
          This will remove them from the local database and synchronize with the remote mail server.
        </p>
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            onClick={onCancel}
            className={`rounded-lg px-3 py-1.5 text-xs font-medium ${darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={onConfirm}
            className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-red-500"
          >
            Empty Folder Now
          </button>
        </div>
      </div>
    </DialogOverlay>
  );
}
