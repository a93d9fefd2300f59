import { TriangleAlert } from 'lucide-react';

export interface SavingOffNoticeProps {
  darkMode: boolean;
  /** Why this session saves nothing; none while saving works. */
  text: string | null;
}

// A strip of its own above the footer, for the whole session: it takes its room from
// the main area rather than covering any of it, and no timer ends it.
export default function SavingOffNotice({ darkMode, text }: SavingOffNoticeProps) {
  if (text === null) return null;
  return (
    <div
      role="alert"
      data-saving-off
      className={`flex shrink-0 items-center gap-2 border-t px-3 py-1.5 text-xs ${
        darkMode
          ? 'border-amber-900/70 bg-amber-950/60 text-amber-100'
          : 'border-amber-200 bg-amber-50 text-amber-900'
      }`}
    >
      <TriangleAlert size={14} className="shrink-0 text-amber-500" />
      <span className="min-w-0">{text}</span>
    </div>
  );
}
