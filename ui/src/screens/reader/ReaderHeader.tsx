// The reader's header: the subject with the message's actions, the junk menu, and the
// category and tag chips beneath, beside them the summary when it is folded. Where the
// pane is narrow the actions keep to one row: Junk, Delete and Unsubscribe move into a
// "More" menu, so the message itself keeps the height. A subject shows at most three
// lines until the user asks for all; in a short window two, with "Show whole subject" at
// the end of the second rather than on a line of its own.

import {
  Ban,
  ChevronDown,
  Forward,
  MailMinus,
  MoreHorizontal,
  Reply,
  ShieldAlert,
  Sparkles,
  Tag as TagIcon,
  Trash2,
} from 'lucide-react';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import type { Email } from '../../workspace/types';
import { shownPart } from '../../mail/longText';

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
  moreMenuOpen: boolean;
  onToggleMoreMenu: () => void;
  onMoveToJunk: (block: boolean) => void;
  onDelete: () => void;
  unsubscribe: { shown: boolean; link: string | null; done: boolean; onClick: () => void };
  /** The folded summary, on the chips' line so that it takes no height of its own. */
  summaryLine?: ReactNode;
  /** The subject's lines until the user asks for the whole (by the window's height). */
  subjectLines: 2 | 3;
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
    accent: props.dark
      ? 'border-violet-500/40 bg-violet-600/15 text-violet-300 hover:bg-violet-600/25'
      : 'border-violet-300 bg-violet-100 text-violet-700 hover:bg-violet-200',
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

/** Below this width of the header all actions in one row would not fit. */
export const compactHeaderBelowPx = 560;

/** The header's width once laid out; 0 where nothing is laid out (as in tests). */
function useWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    setWidth(element.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, width] as const;
}

// More characters than three lines of the widest pane hold: clamped, the heading lays
// out no more of a subject than it can show.
const clampedSubjectLength = 2000;

/** Whether the heading, clamped to its lines, hides part of its text. */
function useClamped(subject: string, whole: boolean, lines: number) {
  const ref = useRef<HTMLHeadingElement>(null);
  const [clamped, setClamped] = useState(false);
  useLayoutEffect(() => {
    const heading = ref.current;
    if (!heading || whole) return;
    const measure = () => setClamped(heading.scrollHeight > heading.clientHeight + 1);
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(heading);
    return () => observer.disconnect();
  }, [subject, whole, lines]);
  return [ref, clamped] as const;
}

function MenuPanel(props: { dark: boolean; label: string; children: ReactNode }) {
  return (
    <div
      role="menu"
      aria-label={props.label}
      onClick={(event) => event.stopPropagation()}
      onMouseDown={(event) => event.stopPropagation()}
      className={`absolute right-0 z-40 mt-1 w-60 max-w-[calc(100vw-1rem)] overflow-hidden rounded-xl border text-xs shadow-xl ${
        props.dark ? 'border-slate-700 bg-slate-900' : 'border-slate-200 bg-white'
      }`}
    >
      {props.children}
    </div>
  );
}

function MenuEntry(props: {
  dark: boolean;
  title?: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      title={props.title}
      onClick={props.onClick}
      className={`flex w-full items-start gap-2 px-3 py-2 text-left ${props.dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
    >
      {props.children}
    </button>
  );
}

function JunkEntries(props: {
  dark: boolean;
  address: string;
  onMoveToJunk: (b: boolean) => void;
}) {
  return (
    <>
      <MenuEntry dark={props.dark} onClick={() => props.onMoveToJunk(false)}>
        <ShieldAlert size={13} className="mt-0.5 text-amber-500" /> Move to Junk / Spam
      </MenuEntry>
      <MenuEntry dark={props.dark} onClick={() => props.onMoveToJunk(true)}>
        <Ban size={13} className="mt-0.5 text-red-500" />
        <span className="min-w-0">
          <span className="block">Move &amp; Block Sender</span>
          <span className="block truncate text-[10px] opacity-60">Block {props.address}</span>
        </span>
      </MenuEntry>
    </>
  );
}

const unsubscribeTitle = (link: string | null) =>
  link !== null ? 'Open unsubscribe page: ' + link : 'Unsubscribe / Block this sender';

export default function ReaderHeader(p: ReaderHeaderProps) {
  const { dark, email } = p;
  const verdict = email.autoCategorized;
  const firstTag = email.tags[0];
  const [headerRef, width] = useWidth<HTMLDivElement>();
  const compact = width > 0 && width < compactHeaderBelowPx;
  // The whole subject is asked for per message: another message starts clamped again.
  const [wholeFor, setWholeFor] = useState<string | null>(null);
  const whole = wholeFor === email.id;
  const lines = p.subjectLines;
  const [headingRef, clamped] = useClamped(email.subject, whole, lines);
  // Two lines are kept for a short window: there the toggle takes no line of its own
  // but covers the end of the second, faded in over the clamped text.
  const toggleInline = lines === 2 && !whole;
  const summarizeLabel = p.summarizing
    ? 'Summarizing...'
    : p.summaryShown
      ? 'Hide Summary'
      : 'Summarize';
  const unsubscribeLabel = p.unsubscribe.done ? 'Unsubscribed ✓' : 'Unsubscribe';
  // A plain block: the top bar stays the page's one header landmark.
  return (
    <div
      ref={headerRef}
      className={`shrink-0 border-b px-4 pt-2.5 pb-2 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
    >
      <div className="flex flex-wrap items-start gap-x-3 gap-y-1.5">
        <div className="relative min-w-0 flex-1 basis-48">
          <h1
            ref={headingRef}
            className={`text-base leading-snug font-bold break-words ${
              whole ? 'max-h-40 overflow-y-auto' : lines === 2 ? 'line-clamp-2' : 'line-clamp-3'
            }`}
          >
            {whole ? email.subject : shownPart(email.subject, clampedSubjectLength)}
          </h1>
          {(clamped || whole) && (
            <button
              type="button"
              onClick={() => setWholeFor(whole ? null : email.id)}
              className={`text-[11px] font-semibold text-blue-500 hover:underline ${
                toggleInline
                  ? `absolute right-0 bottom-0 bg-linear-to-r from-transparent via-30% pl-8 leading-[1.375rem] ${
                      dark ? 'via-slate-950 to-slate-950' : 'via-white to-white'
                    }`
                  : ''
              }`}
            >
              {whole ? 'Show less' : 'Show whole subject'}
            </button>
          )}
        </div>
        <div className="flex flex-nowrap items-center gap-1.5">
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
          {compact ? (
            <div className="relative">
              <Action
                dark={dark}
                title="More actions: Junk, Delete, Unsubscribe"
                onClick={p.onToggleMoreMenu}
                expanded={p.moreMenuOpen}
              >
                <MoreHorizontal size={12} /> More
              </Action>
              {p.moreMenuOpen && (
                <MenuPanel dark={dark} label="More actions">
                  <JunkEntries
                    dark={dark}
                    address={email.from.email}
                    onMoveToJunk={p.onMoveToJunk}
                  />
                  <MenuEntry dark={dark} title="Move email to Trash" onClick={p.onDelete}>
                    <Trash2 size={13} className="mt-0.5 text-red-500" /> Delete
                  </MenuEntry>
                  {p.unsubscribe.shown && (
                    <MenuEntry
                      dark={dark}
                      title={unsubscribeTitle(p.unsubscribe.link)}
                      onClick={p.unsubscribe.onClick}
                    >
                      <MailMinus size={13} className="mt-0.5 text-amber-500" /> {unsubscribeLabel}
                    </MenuEntry>
                  )}
                </MenuPanel>
              )}
            </div>
          ) : (
            <>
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
                  <MenuPanel dark={dark} label="Junk">
                    <JunkEntries
                      dark={dark}
                      address={email.from.email}
                      onMoveToJunk={p.onMoveToJunk}
                    />
                  </MenuPanel>
                )}
              </div>
              <Action dark={dark} tone="danger" title="Move email to Trash" onClick={p.onDelete}>
                <Trash2 size={12} /> Delete
              </Action>
              {p.unsubscribe.shown && (
                <Action
                  dark={dark}
                  tone="warn"
                  title={unsubscribeTitle(p.unsubscribe.link)}
                  onClick={p.unsubscribe.onClick}
                >
                  <MailMinus size={12} />
                  {unsubscribeLabel}
                </Action>
              )}
            </>
          )}
        </div>
      </div>
      <div className="mt-1.5 flex flex-wrap items-center gap-1.5 text-[10px]">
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
        {p.summaryLine}
      </div>
    </div>
  );
}
