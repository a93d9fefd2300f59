// The message itself: one card with the HTML / Plain Text switch, or the cards of a
// thread, each folded or unfolded. Message HTML only ever goes into the isolated frame.

import { useState } from 'react';
import { ChevronDown, ChevronRight, Paperclip } from 'lucide-react';
import { Avatar } from '../../components/Avatar';
import { IsolatedHtmlFrame } from '../../components/IsolatedHtmlFrame';
import type { Contact, Email, Sender, ThreadMessage } from '../../workspace/types';
import { clipHtml, clipNotice, clipText, showWholeLabel } from './bodyClip';
import { flipCard, isCardUnfolded, recipientsLine } from './readerRules';
import { dateText } from '../../localDates';

export type ViewMode = 'html' | 'text';

const card = (dark: boolean) =>
  `rounded-xl border ${dark ? 'border-slate-800 bg-slate-900/60' : 'border-slate-200 bg-white'}`;

function PlainText({ text }: { text: string }) {
  return (
    <pre className="font-sans text-[13px] leading-relaxed break-words whitespace-pre-wrap">
      {text}
    </pre>
  );
}

function ClipNotice(props: { dark: boolean; length: number; onShowWhole: () => void }) {
  return (
    <div
      role="status"
      className={`mb-3 flex flex-wrap items-center gap-x-3 gap-y-1.5 rounded-lg border px-3 py-2 text-xs ${
        props.dark
          ? 'border-amber-700/60 bg-amber-950/40 text-amber-200'
          : 'border-amber-200 bg-amber-50 text-amber-900'
      }`}
    >
      <span className="min-w-0 flex-1 basis-64">{clipNotice(props.length)}</span>
      <button
        type="button"
        onClick={props.onShowWhole}
        title="Lays the whole message out: the window may not answer for a while"
        className={`shrink-0 rounded-md px-2.5 py-1 font-semibold ${
          props.dark ? 'bg-amber-800/70 hover:bg-amber-700' : 'bg-amber-200 hover:bg-amber-300'
        }`}
      >
        {showWholeLabel}
      </button>
    </div>
  );
}

/**
 * A body in the isolated frame ("html") or as preformatted text, only its beginning
 * while it is too large to lay out at once, until the user asks for the whole of it.
 * That choice holds for the message `id` and is forgotten with another message.
 */
function Body(props: {
  dark: boolean;
  id: string;
  kind: ViewMode;
  body: string;
  /** The body is the author's HTML, not plain text shown in the frame. */
  authored: boolean;
}) {
  const [wholeFor, setWholeFor] = useState<string | null>(null);
  // A stored record may lack a body field altogether.
  const body: string = props.body ?? '';
  const clip =
    wholeFor === props.id
      ? { shown: body, clipped: false }
      : (props.kind === 'html' ? clipHtml : clipText)(body);
  return (
    <>
      {clip.clipped && (
        <ClipNotice
          dark={props.dark}
          length={body.length}
          onShowWhole={() => setWholeFor(props.id)}
        />
      )}
      {props.kind === 'html' ? (
        <IsolatedHtmlFrame html={clip.shown} darkMode={props.dark} paper={props.authored} />
      ) : (
        <PlainText text={clip.shown} />
      )}
    </>
  );
}

/** "Name <address>", the name in bold. */
function SenderName({ sender, className }: { sender: Sender; className: string }) {
  return (
    <span className={className}>
      <span className="font-semibold">{sender.name}</span>{' '}
      <span className="opacity-60">&lt;{sender.email}&gt;</span>
    </span>
  );
}

function ModeSwitch(props: { dark: boolean; mode: ViewMode; onMode: (m: ViewMode) => void }) {
  const option = (mode: ViewMode, label: string, title: string) => (
    <button
      type="button"
      title={title}
      aria-pressed={props.mode === mode}
      onClick={() => props.onMode(mode)}
      className={`rounded-md px-2 py-0.5 text-[10px] font-semibold ${
        props.mode === mode
          ? 'bg-blue-600 text-white'
          : props.dark
            ? 'text-slate-400 hover:text-slate-200'
            : 'text-slate-500 hover:text-slate-800'
      }`}
    >
      {label}
    </button>
  );
  return (
    <div
      className={`flex shrink-0 rounded-lg p-0.5 ${props.dark ? 'bg-slate-800' : 'bg-slate-100'}`}
    >
      {option('html', 'HTML', 'View rendered HTML format')}
      {option('text', 'Plain Text', 'View raw plain text')}
    </div>
  );
}

export function SingleMessage(props: {
  dark: boolean;
  email: Email;
  mode: ViewMode;
  onMode: (m: ViewMode) => void;
  contacts: Contact[];
}) {
  const { dark, email } = props;
  const recipients = recipientsLine(email.to);
  return (
    <article className={card(dark)}>
      {/* Kept to three short lines, so a small window still shows the message. */}
      <div
        className={`flex items-start gap-3 border-b px-4 py-2.5 ${dark ? 'border-slate-800' : 'border-slate-100'}`}
      >
        <Avatar
          name={email.from.name}
          email={email.from.email}
          avatar={email.from.avatar}
          contacts={props.contacts}
          size="md"
        />
        <div className="min-w-0 flex-1 text-xs leading-snug">
          <div className="truncate" title={email.from.name + ' <' + email.from.email + '>'}>
            <span className="font-semibold">{email.from.name}</span>{' '}
            <span className="opacity-60">&lt;{email.from.email}&gt;</span>
          </div>
          <div className="truncate opacity-60" title={recipients}>
            To: {recipients}
          </div>
          <time className="block truncate text-[11px] opacity-60" dateTime={email.date}>
            {dateText(email.date)}
          </time>
        </div>
        <ModeSwitch dark={dark} mode={props.mode} onMode={props.onMode} />
      </div>
      <div className="px-3 py-2.5">
        <Body
          dark={dark}
          id={email.id}
          kind={props.mode}
          authored={(email.bodyHtml ?? '') !== ''}
          body={
            props.mode === 'html'
              ? email.bodyHtml !== ''
                ? email.bodyHtml
                : email.bodyText
              : email.bodyText !== ''
                ? email.bodyText
                : email.preview
          }
        />
      </div>
    </article>
  );
}

const shortDate = (iso: string) =>
  dateText(iso, (d) => d.toLocaleDateString(undefined, { month: 'short', day: 'numeric' }));

function ThreadCard(props: {
  dark: boolean;
  message: ThreadMessage;
  unfolded: boolean;
  onToggle: () => void;
  mode: ViewMode;
  contacts: Contact[];
}) {
  const { dark, message } = props;
  const attachments = message.attachments ?? [];
  return (
    <article className={card(dark)} data-testid="thread-card">
      <button
        type="button"
        aria-expanded={props.unfolded}
        onClick={props.onToggle}
        className={`flex w-full items-center gap-2 rounded-xl px-3 py-2 text-left text-xs ${dark ? 'hover:bg-slate-800/60' : 'hover:bg-slate-50'}`}
      >
        <Avatar
          name={message.from.name}
          email={message.from.email}
          avatar={message.from.avatar}
          contacts={props.contacts}
          size="sm"
        />
        <span className="min-w-0 flex-1">
          <SenderName sender={message.from} className="block truncate" />
          <span className="block truncate opacity-60">{message.snippet}</span>
        </span>
        {attachments.length > 0 && <Paperclip size={12} className="shrink-0 opacity-60" />}
        <span className="shrink-0 text-[10px] opacity-60">{shortDate(message.date)}</span>
        {props.unfolded ? (
          <ChevronDown size={13} className="shrink-0" />
        ) : (
          <ChevronRight size={13} className="shrink-0" />
        )}
      </button>
      {props.unfolded && (
        <div className={`border-t px-4 py-3 ${dark ? 'border-slate-800' : 'border-slate-100'}`}>
          <Body
            dark={dark}
            id={message.id}
            kind={props.mode}
            authored={(message.bodyHtml ?? '') !== ''}
            body={props.mode === 'html' ? message.bodyHtml : message.snippet}
          />
          {attachments.length > 0 && (
            <div className="mt-2 flex flex-wrap gap-1.5">
              {attachments.map((a) => (
                <span
                  key={a.id}
                  className={`flex items-center gap-1 rounded-md border px-2 py-0.5 text-[10px] ${dark ? 'border-slate-700' : 'border-slate-200'}`}
                >
                  <Paperclip size={10} /> {a.name} ({a.size})
                </span>
              ))}
            </div>
          )}
        </div>
      )}
    </article>
  );
}

export function ThreadMessages(props: {
  dark: boolean;
  messages: ThreadMessage[];
  unfolding: Readonly<Record<string, boolean>>;
  onUnfolding: (next: Record<string, boolean>) => void;
  mode: ViewMode;
  contacts: Contact[];
}) {
  const count = props.messages.length;
  return (
    <div className="space-y-2">
      {props.messages.map((m, index) => (
        <ThreadCard
          key={m.id}
          dark={props.dark}
          message={m}
          unfolded={isCardUnfolded(props.unfolding, m.id, index, count)}
          onToggle={() => props.onUnfolding(flipCard(props.unfolding, m.id, index, count))}
          mode={props.mode}
          contacts={props.contacts}
        />
      ))}
    </div>
  );
}
