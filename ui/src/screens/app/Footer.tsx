import { Bell, Cpu, FolderSync, HardDrive } from 'lucide-react';
import { nativeFooterLabel } from '../nativeLabels';

export interface FooterProps {
  darkMode: boolean;
  memoryMb: number;
  modelName: string;
  aiConnected: boolean;
  serviceText: string;
  lastSyncText: string;
  onOpenAiSettings: () => void;
  onOpenMonitor: () => void;
  onTestNotification: () => void;
}

export default function Footer(p: FooterProps) {
  // On a narrow window the status texts give way (cut with an ellipsis) before the
  // notification button at the far end is pushed out of the window.
  const button = `flex min-w-0 items-center gap-1.5 rounded px-1.5 py-0.5 ${
    p.darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-200'
  }`;
  return (
    <footer
      className={`flex h-8 shrink-0 items-center gap-3 overflow-hidden whitespace-nowrap border-t px-3 font-mono text-[11px] ${
        p.darkMode
          ? 'border-slate-800 bg-slate-900 text-slate-400'
          : 'border-slate-200 bg-slate-50 text-slate-600'
      }`}
    >
      <span className="flex min-w-0 items-center gap-1.5">
        <Cpu size={12} className="shrink-0" />
        <span className="truncate">
          {nativeFooterLabel}{' '}
          <span className="text-emerald-500">({p.memoryMb.toFixed(1)} MB RAM)</span>
        </span>
      </span>
      <button
        type="button"
        title="Configure local Ollama models"
        onClick={p.onOpenAiSettings}
        className={button}
      >
        <span aria-hidden>🦙</span>
        <span className="truncate">{p.modelName}</span>
        <span
          data-testid="footer-ai-dot"
          className={`h-1.5 w-1.5 shrink-0 rounded-full ${p.aiConnected ? 'animate-pulse bg-emerald-400' : 'bg-amber-400'}`}
        />
      </button>
      <button
        type="button"
        title="Open Kestle Vellor Mesh Bridge"
        onClick={p.onOpenMonitor}
        className={button}
      >
        <HardDrive size={12} className="shrink-0" />
        <span className="truncate">{p.serviceText}</span>
      </button>
      <span className="flex min-w-0 items-center gap-1.5">
        <FolderSync size={12} className="shrink-0" />
        <span className="truncate">IMAP/SMTP: {p.lastSyncText}</span>
      </span>
      <span className="flex-1" />
      <button
        type="button"
        title="Test desktop notification with inline quick reply"
        onClick={p.onTestNotification}
        className={`${button} shrink-0`}
      >
        <Bell size={12} /> Test Notification
      </button>
    </footer>
  );
}
