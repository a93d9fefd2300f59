// An in-page card in the top right corner that presents one message as a desktop
// alert would, with a quick-reply field and a way into the full composer.

import { useState } from 'react';
import { Mail, Send, X } from 'lucide-react';
import type { Email } from '../../workspace/types';

export interface NotificationCardProps {
  darkMode: boolean;
  notification: { email: Email | null | undefined } | null;
  onClose: () => void;
  onSendQuickReply: (email: Email, text: string) => void;
  onOpenComposer: (email: Email) => void;
}

export default function NotificationCard(p: NotificationCardProps) {
  // The card stays mounted, so a reply typed and closed waits for the next card.
  const [text, setText] = useState('');
  const email = p.notification?.email;
  if (!email) return null;
  const dark = p.darkMode;

  const send = () => {
    if (text.trim() === '') return;
    p.onSendQuickReply(email, text);
    setText('');
    p.onClose();
  };
  const openComposer = () => {
    p.onOpenComposer(email);
    p.onClose();
  };
  const initial = email.from.name.charAt(0);

  // Above the page and its menus, below every dialog: a dialog opened while the card
  // shows covers it and leaves it at rest.
  return (
    <aside
      aria-label="Notification"
      className={`fixed top-4 right-4 z-[55] w-96 max-w-[calc(100vw-2rem)] overflow-hidden rounded-2xl border shadow-2xl ${
        dark
          ? 'border-slate-700 bg-slate-900 text-slate-100'
          : 'border-slate-200 bg-white text-slate-900'
      }`}
    >
      <div
        className={`flex items-center gap-2 border-b px-3 py-2 text-[11px] ${dark ? 'border-slate-800' : 'border-slate-100'}`}
      >
        <Mail size={13} className="text-blue-500" />
        <span className="font-semibold">Kestle Pendrel Notification</span>
        <span className="ml-auto opacity-60">Just now</span>
        <button
          type="button"
          aria-label="Close notification"
          onClick={p.onClose}
          className={`rounded p-0.5 ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
        >
          <X size={13} />
        </button>
      </div>
      <button
        type="button"
        title="Click to view and compose response"
        onClick={openComposer}
        className={`flex w-full items-start gap-3 px-3 py-3 text-left ${dark ? 'hover:bg-slate-800/60' : 'hover:bg-slate-50'}`}
      >
        <span
          data-testid="notification-avatar"
          className="flex size-9 shrink-0 items-center justify-center overflow-hidden rounded-full bg-blue-600 text-sm font-bold text-white"
        >
          {email.from.avatar ? (
            <img src={email.from.avatar} alt="" className="size-full object-cover" />
          ) : (
            initial
          )}
        </span>
        <span className="min-w-0 flex-1 text-xs">
          <span className="block truncate font-semibold">{email.from.name}</span>
          <span className="block truncate font-medium">{email.subject}</span>
          <span className="line-clamp-2 opacity-70">{email.preview}</span>
        </span>
      </button>
      <div className="flex items-center gap-2 px-3 pb-3">
        <input
          type="text"
          value={text}
          aria-label="Quick reply from the notification"
          placeholder="Quick reply directly from desktop..."
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              send();
            }
          }}
          className={`min-w-0 flex-1 rounded-lg border px-2.5 py-1.5 text-xs outline-none focus:border-blue-500 ${
            dark ? 'border-slate-700 bg-slate-950' : 'border-slate-200 bg-slate-50'
          }`}
        />
        <button
          type="button"
          title="Send Quick Reply"
          disabled={text.trim() === ''}
          onClick={send}
          className="rounded-lg bg-blue-600 p-2 text-white hover:bg-blue-500 disabled:opacity-50"
        >
          <Send size={13} />
        </button>
      </div>
      <div
        className={`flex items-center justify-between gap-2 border-t px-3 py-1.5 text-[10px] ${
          dark ? 'border-slate-800 bg-slate-950/60' : 'border-slate-100 bg-slate-50'
        }`}
      >
        <span className="opacity-60">Desktop alert · shown as your system would</span>
        <button
          type="button"
          onClick={openComposer}
          className="shrink-0 font-semibold whitespace-nowrap text-blue-500 hover:underline"
        >
          Open in Full Composer →
        </button>
      </div>
    </aside>
  );
}
