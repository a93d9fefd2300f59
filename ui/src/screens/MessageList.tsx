// The mail module's middle column: category tabs, the trash/junk banner, and the
// visible messages split into Today and Older, with chips, marks and thread lines.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type React from 'react';
import { useVirtualizer, type Virtualizer } from '@tanstack/react-virtual';
import { ChevronDown, ChevronRight, Inbox, Sparkles } from 'lucide-react';
import { layoutFreeRows } from '../components/virtualRows';
import type { Contact, Email } from '../workspace/types';
import { isTodayGroup } from './messageDates';
import { useLocalDay } from './useLocalDay';
import MessageRow, { categoryInfo } from './MessageRow';
import {
  estimatedHeight,
  itemKey,
  listItems,
  neighbourRow,
  type HeaderItem,
} from './messageListItems';

export type CategoryTab = 'all' | 'primary' | 'updates' | 'social' | 'promotions';

export interface MessageListProps {
  darkMode: boolean;
  emails: Email[];
  selectedEmailId: string | null;
  onSelectEmail: (id: string) => void;
  onToggleStar: (id: string) => void;
  activeCategory: string;
  setActiveCategory: (category: CategoryTab) => void;
  onReclassifyEmail: (id: string, category: string) => void;
  onRunAutoCategorize: () => void;
  isCategorizing: boolean;
  selectedFolder: string;
  onEmptyTrash: () => void;
  onEmptyJunk: () => void;
  contacts: Contact[];
  /** The clock the Today group is judged by; the page's own clock unless a test sets one. */
  now?: () => Date;
}

// Which group a message falls in, per message record and day: a change replaces the
// record, so only changed messages have their dates read again on a render.
const groupOf = new WeakMap<Email, { day: number; today: boolean }>();
function inToday(e: Email, dayStart: number): boolean {
  const known = groupOf.get(e);
  if (known && known.day === dayStart) return known.today;
  const today = isTodayGroup(e.date, new Date(dayStart));
  groupOf.set(e, { day: dayStart, today });
  return today;
}

/** The item lies wholly inside the scrolled window, by the virtualizer's own figures. */
function inView(v: Virtualizer<HTMLDivElement, Element>, index: number): boolean {
  const item = v.measurementsCache[index];
  const top = v.scrollOffset;
  const height = v.scrollRect?.height;
  if (!item || top === null || !height) return false;
  return item.start >= top && item.end <= top + height;
}

const tabIds: CategoryTab[] = ['all', 'primary', 'updates', 'social', 'promotions'];

export default function MessageList(p: MessageListProps) {
  const dark = p.darkMode;
  const clock = p.now ?? (() => new Date());
  // Renders the list again when the local day turns, so Today moves on at midnight.
  useLocalDay(clock);
  const now = clock();
  const [todayOpen, setTodayOpen] = useState(true);
  const [olderOpen, setOlderOpen] = useState(true);
  const [threads, setThreads] = useState<Record<string, boolean>>({});
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const todayStart = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();

  // The rows get callbacks that never change, so a memoised row re-renders only when
  // its own message or flags do; they call whatever App passed last.
  const latest = useRef(p);
  useLayoutEffect(() => {
    latest.current = p;
  });
  const onSelectEmail = useCallback((id: string) => latest.current.onSelectEmail(id), []);
  const onReclassifyEmail = useCallback(
    (id: string, category: string) => latest.current.onReclassifyEmail(id, category),
    [],
  );
  const onToggleMenu = useCallback(
    (id: string | null) => setMenuFor((open) => (id === null || open === id ? null : id)),
    [],
  );
  const onToggleThread = useCallback(
    (id: string) => setThreads((t) => ({ ...t, [id]: !t[id] })),
    [],
  );
  const row = (e: Email) => (
    <MessageRow
      key={e.id}
      email={e}
      dark={dark}
      selected={e.id === p.selectedEmailId}
      menuOpen={menuFor === e.id}
      unfolded={threads[e.id] === true}
      todayStart={todayStart}
      contacts={p.contacts}
      onSelectEmail={onSelectEmail}
      onReclassifyEmail={onReclassifyEmail}
      onToggleMenu={onToggleMenu}
      onToggleThread={onToggleThread}
    />
  );

  // The tab counts in one pass, again only when App passes another list.
  const counts = useMemo(() => {
    const byTab: Record<string, number> = { all: p.emails.length };
    for (const e of p.emails) byTab[e.category] = (byTab[e.category] ?? 0) + 1;
    return byTab;
  }, [p.emails]);
  const passing = useMemo(
    () =>
      p.activeCategory === 'all'
        ? p.emails
        : p.emails.filter((e) => e.category === p.activeCategory),
    [p.emails, p.activeCategory],
  );
  const items = useMemo(() => {
    const today: Email[] = [];
    const older: Email[] = [];
    for (const e of passing) (inToday(e, todayStart) ? today : older).push(e);
    return listItems(
      { title: 'Today', emails: today, open: todayOpen },
      { title: 'Older', emails: older, open: olderOpen },
    );
  }, [passing, todayStart, todayOpen, olderOpen]);

  const scroller = useRef<HTMLDivElement>(null);
  // The virtualizer lays out all items again whenever these change, so they change only
  // with the items (a tab, a fold, another list) or the unfolded threads.
  const getItemKey = useCallback((i: number) => itemKey(items[i]), [items]);
  const estimateSize = useCallback(
    (i: number) => estimatedHeight(items[i], threads),
    [items, threads],
  );
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller.current,
    getItemKey,
    estimateSize,
    overscan: 3,
    useFlushSync: false,
    ...layoutFreeRows,
  });

  // The selected row is brought into view whenever the selection changes (from a
  // click, a key, or App choosing a message), and when the list first shows.
  const selectedIndex = items.findIndex(
    (it) => it.kind === 'row' && it.email.id === p.selectedEmailId,
  );
  // A selection that leaves the list (another tab, a folded group) is shown again when
  // it comes back.
  const shownSelection = useRef<string | null>(null);
  // A list that opens on a selection starts scrolled to it, before it is first drawn.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (selectedIndex < 0 || !el) return;
    const at = virtualizer.getOffsetForIndex(selectedIndex, 'center');
    if (at) el.scrollTop = at[0];
    shownSelection.current = p.selectedEmailId;
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only when the list first shows
  }, []);
  useEffect(() => {
    if (selectedIndex < 0) {
      shownSelection.current = null;
      return;
    }
    if (p.selectedEmailId === shownSelection.current) return;
    shownSelection.current = p.selectedEmailId;
    // A row clicked in view needs no scrolling; asking anyway would read the layout
    // again over the next frames.
    if (!inView(virtualizer, selectedIndex))
      virtualizer.scrollToIndex(selectedIndex, { align: 'auto' });
  }, [p.selectedEmailId, selectedIndex, virtualizer]);

  // Arrow keys move the focus from row to row, scrolling rows in as they are reached;
  // Enter or Space on a focused row selects it.
  const focusAfterRender = useRef<string | null>(null);
  const onRowKey = (ev: React.KeyboardEvent) => {
    const rowEl = (ev.target as HTMLElement).closest<HTMLElement>('[data-testid="message-row"]');
    if (!rowEl || ev.target !== rowEl) return;
    const id = rowEl.dataset.emailId!;
    if (ev.key === 'Enter' || ev.key === ' ') {
      ev.preventDefault();
      onSelectEmail(id);
      return;
    }
    if (ev.key !== 'ArrowDown' && ev.key !== 'ArrowUp') return;
    ev.preventDefault();
    // Keys pressed faster than rows come into view go on from the row still to be focused.
    const from = focusAfterRender.current ?? id;
    const target = neighbourRow(items, from, ev.key === 'ArrowDown' ? 1 : -1);
    if (target < 0) return;
    const item = items[target];
    if (item.kind !== 'row') return;
    focusAfterRender.current = item.email.id;
    virtualizer.scrollToIndex(target, { align: 'auto' });
    focusPending();
  };
  const focusPending = () => {
    const id = focusAfterRender.current;
    if (id === null) return;
    const el = scroller.current?.querySelector<HTMLElement>(
      `[data-testid="message-row"][data-email-id="${CSS.escape(id)}"]`,
    );
    if (el) {
      focusAfterRender.current = null;
      el.focus({ preventScroll: true });
    }
  };
  useLayoutEffect(focusPending);

  // An empty group shows no header at all.
  const header = (it: HeaderItem) => (
    <button
      type="button"
      onClick={it.title === 'Today' ? () => setTodayOpen((o) => !o) : () => setOlderOpen((o) => !o)}
      className={`flex w-full items-center gap-1 px-3 py-1.5 text-[10px] font-semibold uppercase tracking-wider ${
        dark ? 'bg-slate-900 text-slate-400' : 'bg-slate-50 text-slate-500'
      }`}
    >
      {it.open ? <ChevronDown size={11} /> : <ChevronRight size={11} />}
      {it.title} ({it.count})
    </button>
  );

  const bannerCount = p.emails.length;
  return (
    <section
      aria-label="Message list"
      className={`flex h-full w-80 shrink-0 flex-col border-r xl:w-96 ${
        dark
          ? 'border-slate-800 bg-slate-950 text-slate-100'
          : 'border-slate-200 bg-white text-slate-900'
      }`}
    >
      {/* Tabs and the button wrap onto a second line rather than being cut off. */}
      <div
        className={`flex flex-wrap items-center border-b px-1 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
      >
        <div role="tablist" className="contents">
          {tabIds.map((tab) => {
            const count = counts[tab] ?? 0;
            const active = p.activeCategory === tab;
            return (
              <button
                key={tab}
                type="button"
                role="tab"
                aria-selected={active}
                onClick={() => p.setActiveCategory(tab)}
                className={`flex shrink-0 items-center gap-0.5 border-b-2 px-1 py-2 text-[10px] font-medium ${
                  active
                    ? 'border-blue-500 text-blue-500'
                    : 'border-transparent opacity-70 hover:opacity-100'
                }`}
              >
                {tab === 'all' ? 'All' : categoryInfo(tab).label}
                {count > 0 && (
                  <span
                    data-testid="tab-count"
                    className={`rounded-full px-1 text-[9px] ${dark ? 'bg-slate-800' : 'bg-slate-100'}`}
                  >
                    {count}
                  </span>
                )}
              </button>
            );
          })}
        </div>
        <button
          type="button"
          title="Auto-categorize emails using heuristic NLP rules"
          disabled={p.isCategorizing}
          onClick={p.onRunAutoCategorize}
          className="my-1 ml-auto flex shrink-0 items-center gap-1 rounded-lg bg-violet-600/15 px-1.5 py-1 text-[10px] font-semibold text-violet-400 disabled:opacity-60"
        >
          <Sparkles size={11} className={p.isCategorizing ? 'animate-spin' : ''} />
          {p.isCategorizing ? 'Categorizing...' : 'AI Categorize'}
        </button>
      </div>

      {p.selectedFolder === 'trash' && bannerCount > 0 && (
        <div className="flex items-center justify-between bg-red-500/10 px-3 py-1.5 text-[11px] text-red-500">
          <span>Trash contains {bannerCount} message(s)</span>
          <button
            type="button"
            onClick={p.onEmptyTrash}
            className="rounded bg-red-600 px-2 py-0.5 font-semibold text-white"
          >
            Empty Trash
          </button>
        </div>
      )}
      {p.selectedFolder === 'junk' && bannerCount > 0 && (
        <div className="flex items-center justify-between bg-amber-500/10 px-3 py-1.5 text-[11px] text-amber-500">
          <span>Junk folder contains {bannerCount} item(s)</span>
          <button
            type="button"
            onClick={p.onEmptyJunk}
            className="rounded bg-amber-600 px-2 py-0.5 font-semibold text-white"
          >
            Empty Junk
          </button>
        </div>
      )}

      <div
        ref={scroller}
        data-testid="message-scroll"
        onKeyDown={onRowKey}
        className="min-h-0 flex-1 overflow-y-auto [scrollbar-gutter:stable]"
      >
        {passing.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-6 py-16 text-center opacity-70">
            <Inbox size={28} className="opacity-50" />
            <p className="text-xs font-semibold">No emails in {p.activeCategory.toUpperCase()}</p>
            <p className="text-[11px]">
              Use &apos;AI Categorize&apos; or switch tabs to view other correspondence.
            </p>
          </div>
        ) : (
          // Only the rows in view (and a few either side) are in the page.
          <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
            {virtualizer.getVirtualItems().map((v) => {
              const it = items[v.index];
              return (
                <div
                  key={v.key}
                  ref={virtualizer.measureElement}
                  data-index={v.index}
                  // The row whose category menu is open sits above the rows after it.
                  className={`absolute left-0 top-0 w-full ${
                    it.kind === 'row' && menuFor === it.email.id ? 'z-30' : ''
                  }`}
                  style={{ transform: `translateY(${v.start}px)` }}
                >
                  {it.kind === 'header' ? header(it) : row(it.email)}
                </div>
              );
            })}
          </div>
        )}
      </div>
    </section>
  );
}
