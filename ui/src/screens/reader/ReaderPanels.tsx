// The two panels above the message: the AI summary with its action items (or, folded,
// its one line beneath the reader's actions), and the read-receipt state of a message
// the user sent.

import { useLayoutEffect, useRef, type RefObject } from 'react';
import { Check, CheckCheck, Clock, EyeOff, ListPlus } from 'lucide-react';
import type { ReadReceipt } from '../../workspace/types';
import SampleNote from '../SampleNote';
import {
  readReceiptTexts,
  receiptHeaderName,
  summaryCrowdsMessage,
  type HeldSummary,
} from './readerRules';

/**
 * The model the summary is credited to, or the mark that no model answered. In the
 * folded line it `shrinks`, cut at its end, so the line stays one line high.
 */
function Credit(props: { dark: boolean; summary: HeldSummary; shrinks?: boolean }) {
  const { dark, summary } = props;
  const fit = props.shrinks ? 'min-w-0 max-w-[55%] overflow-hidden whitespace-nowrap' : 'shrink-0';
  const cut = props.shrinks ? 'text-ellipsis' : '';
  return summary.isSimulated ? (
    <SampleNote dark={dark} className={fit} shortfall={summary.shortfall} />
  ) : (
    <span
      title={summary.modelName}
      className={`${fit} ${cut} rounded bg-violet-600/15 px-1.5 font-mono text-[10px] ${
        dark ? 'text-violet-300' : 'text-violet-700'
      }`}
    >
      {summary.modelName}
    </span>
  );
}

const foldButton = 'shrink-0 text-[11px] font-semibold text-blue-500 hover:underline';

/**
 * The summary panel: its title line, then its text and items in a box of bounded
 * height that scrolls inside, so a long summary never pushes the message out of view.
 * `onCrowds` hears when the panel, shown whole, would take more of `readingArea` (the
 * scrolling part it sits in) than leaves the message most of it: on arrival, and as
 * the pane's width or height changes.
 */
export function SummaryPanel(props: {
  dark: boolean;
  summary: HeldSummary;
  added: Readonly<Record<string, boolean>>;
  onAddTask: (index: number) => void;
  onFold: () => void;
  readingArea: RefObject<HTMLElement | null>;
  onCrowds: () => void;
}) {
  const { dark, summary, readingArea, onCrowds } = props;
  const panel = useRef<HTMLElement>(null);
  const body = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const section = panel.current;
    const box = body.current;
    const area = readingArea.current;
    if (!section || !box || !area) return;
    const measure = () => {
      // The panel's height with its box unbounded: what it would take shown whole.
      const whole = section.getBoundingClientRect().height + box.scrollHeight - box.clientHeight;
      if (summaryCrowdsMessage(whole, area.clientHeight)) onCrowds();
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(section);
    observer.observe(area);
    return () => observer.disconnect();
  }, [summary, readingArea, onCrowds]);
  return (
    <section
      ref={panel}
      aria-label="Summary"
      className={`flex max-h-[25vh] min-h-0 flex-col rounded-xl border p-3 text-xs ${
        dark ? 'border-violet-500/30 bg-violet-950/30' : 'border-violet-200 bg-violet-50'
      }`}
    >
      <div className="flex shrink-0 flex-wrap items-center gap-x-2 gap-y-1">
        <span aria-hidden="true">🦙</span>
        <span className="font-bold">Ollama Thread Executive Summary</span>
        <Credit dark={dark} summary={summary} />
        <span className="ml-auto flex items-center gap-2 text-[10px] opacity-80">
          {!summary.isSimulated && summary.tokenSpeed && (
            <span className="font-mono">{summary.tokenSpeed}</span>
          )}
          <span>Urgency: {summary.urgency}</span>
          <button type="button" onClick={props.onFold} className={foldButton}>
            Show less
          </button>
        </span>
      </div>
      <div ref={body} data-testid="summary-body" className="mt-2 min-h-0 overflow-y-auto">
        <p className="leading-relaxed break-words">{summary.summary}</p>
        {summary.actionItems.length > 0 && (
          <div className="mt-2">
            <h3 className="text-[11px] font-semibold opacity-80">Key Action Items Extracted:</h3>
            <ul className="mt-1 space-y-1">
              {summary.actionItems.map((item, index) => {
                const added = props.added[item] === true;
                return (
                  <li key={index} className="flex items-start gap-2">
                    <span aria-hidden="true">•</span>
                    <span className="min-w-0 flex-1 break-words">{item}</span>
                    {/* Sample items are shown, never saved as tasks. */}
                    {!summary.isSimulated && (
                      <button
                        type="button"
                        disabled={added}
                        onClick={() => props.onAddTask(index)}
                        className={`flex shrink-0 items-center gap-1 rounded-md px-1.5 py-0.5 text-[10px] font-semibold ${
                          added
                            ? 'text-emerald-500'
                            : 'bg-violet-600 text-white hover:bg-violet-500'
                        }`}
                      >
                        {added ? (
                          <>
                            <Check size={11} /> Added to Tasks
                          </>
                        ) : (
                          <>
                            <ListPlus size={11} /> Add Task
                          </>
                        )}
                      </button>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        )}
      </div>
    </section>
  );
}

/**
 * The summary folded into one line, so that a short window keeps the message in view:
 * its credit and as much of its text as fits, until the user asks for the whole.
 */
export function SummaryLine(props: { dark: boolean; summary: HeldSummary; onOpen: () => void }) {
  const { dark, summary } = props;
  return (
    <section
      aria-label="Summary"
      data-folded="true"
      title={summary.summary}
      className={`flex min-w-48 flex-1 basis-0 items-center gap-x-1.5 rounded-md px-1.5 leading-4 ring-1 ring-inset ${
        dark
          ? 'bg-violet-950/60 text-violet-100 ring-violet-500/30'
          : 'bg-violet-50 text-violet-950 ring-violet-200'
      }`}
    >
      <span aria-hidden="true">🦙</span>
      {/* One line at every width: where room is short the text, then the credit, is
          cut at its end; "Show more" always shows. */}
      <Credit dark={dark} summary={summary} shrinks />
      <span className="min-w-0 flex-1 truncate">{summary.summary}</span>
      <button type="button" onClick={props.onOpen} className={foldButton}>
        Show more
      </button>
    </section>
  );
}

const receiptColours = {
  read: 'border-emerald-500/40 bg-emerald-500/10 text-emerald-600 dark:text-emerald-400',
  declined: 'border-slate-500/40 bg-slate-500/10 text-slate-500 dark:text-slate-400',
  pending: 'border-amber-500/40 bg-amber-500/10 text-amber-600 dark:text-amber-400',
};

export function ReadReceiptPanel(props: {
  receipt: ReadReceipt;
  to: readonly string[];
  onConfirm: () => void;
}) {
  const texts = readReceiptTexts(props.receipt, props.to);
  const Icon = texts.tone === 'read' ? CheckCheck : texts.tone === 'declined' ? EyeOff : Clock;
  return (
    <section
      aria-label="Read receipt"
      className={`rounded-xl border p-3 text-xs ${receiptColours[texts.tone]}`}
    >
      <div className="flex flex-wrap items-center gap-2">
        <Icon size={14} />
        <span className="font-bold">{texts.heading}</span>
        <span className="rounded-full border border-current px-1.5 text-[10px] font-semibold uppercase">
          {props.receipt.status}
        </span>
        {texts.canSimulate && (
          <button
            type="button"
            title="Simulate receiving RFC 3798 read confirmation (MDN) from recipient"
            onClick={props.onConfirm}
            className="ml-auto rounded-md bg-amber-600 px-2 py-0.5 text-[10px] font-semibold text-white hover:bg-amber-500"
          >
            Simulate Recipient Read
          </button>
        )}
      </div>
      <p className="mt-1.5 opacity-90">
        {texts.tone === 'read' ? (
          texts.line
        ) : (
          <>
            Sent with <code className="font-mono">{receiptHeaderName}</code>
            {texts.line}
          </>
        )}
      </p>
    </section>
  );
}
