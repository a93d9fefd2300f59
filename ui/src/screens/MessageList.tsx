// The mail module's middle column: category tabs, the trash/junk banner, and the
// visible messages split into Today and Older, with chips, marks and thread lines.

import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { ChevronDown, ChevronRight, Inbox, Sparkles } from 'lucide-react';
import type { Contact, Email } from '../workspace/types';
import { isTodayGroup } from './messageDates';
import MessageRow, { categoryInfo } from './MessageRow';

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

const tabIds: CategoryTab[] = ['all', 'primary', 'updates', 'social', 'promotions'];

export default function MessageList(p: MessageListProps) {
  const dark = p.darkMode;
  const now = (p.now ?? (() => new Date()))();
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

  const countFor = (tab: CategoryTab) =>
    tab === 'all' ? p.emails.length : p.emails.filter((e) => e.category === tab).length;
  const passing =
    p.activeCategory === 'all' ? p.emails : p.emails.filter((e) => e.category === p.activeCategory);
  const today = passing.filter((e) => isTodayGroup(e.date, now));
  const older = passing.filter((e) => !isTodayGroup(e.date, now));

  // An empty group shows no header at all.
  const group = (title: string, list: Email[], open: boolean, toggle: () => void) =>
    list.length > 0 && (
      <section>
        <button
          type="button"
          onClick={toggle}
          className={`flex w-full items-center gap-1 px-3 py-1.5 text-[10px] font-semibold uppercase tracking-wider ${
            dark ? 'bg-slate-900 text-slate-400' : 'bg-slate-50 text-slate-500'
          }`}
        >
          {open ? <ChevronDown size={11} /> : <ChevronRight size={11} />}
          {title} ({list.length})
        </button>
        {open && list.map(row)}
      </section>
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
      <div
        className={`flex items-center border-b px-1 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
      >
        <div role="tablist" className="flex min-w-0 flex-1 overflow-x-auto">
          {tabIds.map((tab) => {
            const count = countFor(tab);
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
          className="ml-1 flex shrink-0 items-center gap-1 rounded-lg bg-violet-600/15 px-1.5 py-1 text-[10px] font-semibold text-violet-400 disabled:opacity-60"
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

      <div className="min-h-0 flex-1 overflow-y-auto">
        {passing.length === 0 ? (
          <div className="flex flex-col items-center gap-2 px-6 py-16 text-center opacity-70">
            <Inbox size={28} className="opacity-50" />
            <p className="text-xs font-semibold">No emails in {p.activeCategory.toUpperCase()}</p>
            <p className="text-[11px]">
              Use &apos;AI Categorize&apos; or switch tabs to view other correspondence.
            </p>
          </div>
        ) : (
          <>
            {group('Today', today, todayOpen, () => setTodayOpen((o) => !o))}
            {group('Older', older, olderOpen, () => setOlderOpen((o) => !o))}
          </>
        )}
      </div>
    </section>
  );
}
