// The reader's header: the subject with the message's actions, the junk menu, and the
// category and tag chips beneath.

import {
  Ban,
  ChevronDown,
  Forward,
  MailMinus,
  Reply,
  ShieldAlert,
  Sparkles,
  Tag as TagIcon,
  Trash2,
} from 'lucide-react';
import type { ReactNode } from 'react';
import type { Email } from '../../workspace/types';

export interface ReaderHeaderProps {
  dark: boolean;
  email: Email;
  modelName: string;
  summaryShown: boolean;
  summarizing: boolean;
  onSummarize: () => void;
  onReply: () => void;
  onForward: () => void;
  junkMenuOpen: boolean;
  onToggleJunkMenu: () => void;
  onMoveToJunk: (block: boolean) => void;
  onDelete: () => void;
  unsubscribe: { shown: boolean; link: string | null; done: boolean; onClick: () => void };
}

function Action(props: {
  dark: boolean;
  title: string;
  onClick: () => void;
  disabled?: boolean;
  tone?: 'plain' | 'accent' | 'danger' | 'warn';
  children: ReactNode;
  expanded?: boolean;
}) {
  const tones = {
    plain: props.dark
      ? 'border-slate-700 text-slate-200 hover:bg-slate-800'
      : 'border-slate-200 text-slate-700 hover:bg-slate-100',
    accent: 'border-violet-500/40 bg-violet-600/15 text-violet-400 hover:bg-violet-600/25',
    danger: props.dark
      ? 'border-slate-700 text-red-400 hover:bg-red-500/10'
      : 'border-slate-200 text-red-600 hover:bg-red-50',
    warn: 'border-amber-500/40 bg-amber-500/10 text-amber-500 hover:bg-amber-500/20',
  };
  return (
    <button
      type="button"
      title={props.title}
      onClick={props.onClick}
      disabled={props.disabled}
      aria-expanded={props.expanded}
      className={`flex shrink-0 items-center gap-1 rounded-lg border px-2 py-1 text-[11px] font-medium whitespace-nowrap disabled:opacity-60 ${tones[props.tone ?? 'plain']}`}
    >
      {props.children}
    </button>
  );
}

export default function ReaderHeader(p: ReaderHeaderProps) {
  const { dark, email } = p;
  const verdict = email.autoCategorized;
  const firstTag = email.tags[0];
  const summarizeLabel = p.summarizing
    ? 'Summarizing...'
    : p.summaryShown
      ? 'Hide Summary'
      : 'Summarize';
  // A plain block: the top bar stays the page's one header landmark.
  return (
    <div
      className={`shrink-0 border-b px-4 pt-3 pb-2 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
    >
      <div className="flex flex-wrap items-start gap-x-3 gap-y-2">
        <h1 className="min-w-0 flex-1 basis-48 text-base leading-snug font-bold break-words">
          {email.subject}
        </h1>
        <div className="flex flex-wrap items-center gap-1.5">
          <Action
            dark={dark}
            tone="accent"
            title={'Summarize thread with local ' + p.modelName}
            onClick={p.onSummarize}
            disabled={p.summarizing}
          >
            <Sparkles size={12} className={p.summarizing ? 'animate-spin' : ''} />
            {summarizeLabel}
          </Action>
          <Action
            dark={dark}
            title="Reply to this conversation (Opens Composer)"
            onClick={p.onReply}
          >
            <Reply size={12} /> Reply
          </Action>
          <Action dark={dark} title="Forward this conversation" onClick={p.onForward}>
            <Forward size={12} /> Forward
          </Action>
          <div className="relative">
            <Action
              dark={dark}
              title="Mark as Junk / Spam or Block Sender"
              onClick={p.onToggleJunkMenu}
              expanded={p.junkMenuOpen}
            >
              <ShieldAlert size={12} /> Junk <ChevronDown size={11} />
            </Action>
            {p.junkMenuOpen && (
              <div
                role="menu"
                onClick={(event) => event.stopPropagation()}
                onMouseDown={(event) => event.stopPropagation()}
                className={`absolute right-0 z-30 mt-1 w-60 overflow-hidden rounded-xl border text-xs shadow-xl ${
                  dark ? 'border-slate-700 bg-slate-900' : 'border-slate-200 bg-white'
                }`}
              >
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => p.onMoveToJunk(false)}
                  className={`flex w-full items-center gap-2 px-3 py-2 text-left ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
                >
                  <ShieldAlert size={13} className="text-amber-500" /> Move to Junk / Spam
                </button>
                <button
                  type="button"
                  role="menuitem"
                  onClick={() => p.onMoveToJunk(true)}
                  className={`flex w-full items-start gap-2 px-3 py-2 text-left ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
                >
                  <Ban size={13} className="mt-0.5 text-red-500" />
                  <span className="min-w-0">
                    <span className="block">Move &amp; Block Sender</span>
                    <span className="block truncate text-[10px] opacity-60">
                      Block {email.from.email}
                    </span>
                  </span>
                </button>
              </div>
            )}
          </div>
          <Action dark={dark} tone="danger" title="Move email to Trash" onClick={p.onDelete}>
            <Trash2 size={12} /> Delete
          </Action>
          {p.unsubscribe.shown && (
            <Action
              dark={dark}
              tone="warn"
              title={
                p.unsubscribe.link !== null
                  ? 'Open unsubscribe page: ' + p.unsubscribe.link
                  : 'Unsubscribe / Block this sender'
              }
              onClick={p.unsubscribe.onClick}
            >
              <MailMinus size={12} />
              {p.unsubscribe.done ? 'Unsubscribed ✓' : 'Unsubscribe'}
            </Action>
          )}
        </div>
      </div>
      <div className="mt-2 flex flex-wrap items-center gap-1.5 text-[10px]">
        {verdict && (
          <span
            title={'Auto-categorized: ' + verdict.reason}
            className="flex items-center gap-1 rounded-full bg-violet-600/15 px-2 py-0.5 font-semibold text-violet-400"
          >
            <Sparkles size={10} />
            {String(email.category).toUpperCase()} ({Math.round(verdict.confidence * 100)}%)
          </span>
        )}
        {firstTag && (
          <span
            className="rounded-full px-2 py-0.5 font-semibold text-white"
            style={{ backgroundColor: firstTag.color }}
          >
            {firstTag.name}
          </span>
        )}
        <TagIcon size={11} className="opacity-50" aria-hidden="true" />
      </div>
    </div>
  );
}
