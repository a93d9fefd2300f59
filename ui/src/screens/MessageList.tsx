// The mail module's middle column: category tabs, the trash/junk banner, and the
// visible messages split into Today and Older, with chips, marks and thread lines.

import { useState } from 'react';
import { ChevronDown, ChevronRight, Flag, Inbox, Paperclip, Sparkles } from 'lucide-react';
import { Avatar } from '../components/Avatar';
import { categoryTable } from '../mail/categorize';
import type { Contact, Email } from '../workspace/types';
import { clockOf, dateLabel, isTodayGroup } from './messageDates';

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
const menuOrder = ['primary', 'updates', 'social', 'promotions', 'other'];

function categoryInfo(id: string) {
  return categoryTable.find((c) => c.id === id) ?? categoryTable.find((c) => c.id === 'other')!;
}

export default function MessageList(p: MessageListProps) {
  const dark = p.darkMode;
  const now = (p.now ?? (() => new Date()))();
  const [todayOpen, setTodayOpen] = useState(true);
  const [olderOpen, setOlderOpen] = useState(true);
  const [threads, setThreads] = useState<Record<string, boolean>>({});
  const [menuFor, setMenuFor] = useState<string | null>(null);

  const countFor = (tab: CategoryTab) =>
    tab === 'all' ? p.emails.length : p.emails.filter((e) => e.category === tab).length;
  const passing =
    p.activeCategory === 'all' ? p.emails : p.emails.filter((e) => e.category === p.activeCategory);
  const today = passing.filter((e) => isTodayGroup(e.date, now));
  const older = passing.filter((e) => !isTodayGroup(e.date, now));

  const row = (e: Email) => {
    const selected = e.id === p.selectedEmailId;
    const info = categoryInfo(e.category);
    const verdict = e.autoCategorized;
    const chipTitle = verdict
      ? `Auto-categorized as ${info.label} (${Math.round(verdict.confidence * 100)}%): ${verdict.reason}. Click to reclassify.`
      : 'Change Category';
    const unfolded = threads[e.id] === true;
    const receipt = e.readReceipt?.requested ? e.readReceipt : null;
    return (
      <div key={e.id}>
        <div
          data-testid="message-row"
          data-email-id={e.id}
          role="button"
          tabIndex={0}
          aria-selected={selected}
          onClick={() => p.onSelectEmail(e.id)}
          className={`relative cursor-pointer border-b px-3 py-2.5 ${
            dark ? 'border-slate-800/70' : 'border-slate-100'
          } ${
            selected
              ? dark
                ? 'bg-blue-500/10'
                : 'bg-blue-50'
              : dark
                ? 'hover:bg-slate-800/50'
                : 'hover:bg-slate-50'
          }`}
        >
          {selected && (
            <span
              data-testid="selected-bar"
              className="absolute inset-y-0 left-0 w-1 bg-blue-500"
            />
          )}
          <div className="flex items-center gap-2">
            {e.isRead ? (
              <span className="h-2 w-2 shrink-0" />
            ) : (
              <span title="Unread" className="h-2 w-2 shrink-0 rounded-full bg-amber-400" />
            )}
            <Avatar
              name={e.from.name}
              email={e.from.email}
              avatar={e.from.avatar}
              contacts={p.contacts}
              size="sm"
            />
            <span
              className={`min-w-0 flex-1 truncate text-xs ${e.isRead ? 'font-medium' : 'font-bold'}`}
            >
              {e.from.name}
            </span>
            <div className="relative shrink-0">
              <button
                type="button"
                title={chipTitle}
                onClick={(ev) => {
                  ev.stopPropagation();
                  setMenuFor((open) => (open === e.id ? null : e.id));
                }}
                className={`flex items-center gap-0.5 rounded-full border px-1.5 text-[10px] font-semibold ${
                  dark ? info.chipDark : info.chipLight
                }`}
              >
                {info.label}
                <ChevronDown size={10} />
              </button>
              {menuFor === e.id && (
                <div
                  role="menu"
                  onClick={(ev) => ev.stopPropagation()}
                  className={`absolute right-0 top-6 z-40 w-44 rounded-xl border p-1.5 shadow-2xl ${
                    dark ? 'border-slate-700 bg-slate-900' : 'border-slate-200 bg-white'
                  }`}
                >
                  <div className="px-2 pb-1 text-[10px] font-semibold uppercase tracking-wider opacity-60">
                    Reassign Category
                  </div>
                  {menuOrder.map((id) => {
                    const c = categoryInfo(id);
                    const current = e.category === id;
                    return (
                      <button
                        key={id}
                        type="button"
                        role="menuitem"
                        aria-current={current}
                        onClick={() => {
                          p.onReclassifyEmail(e.id, id);
                          setMenuFor(null);
                        }}
                        className={`flex w-full items-center gap-2 rounded-lg px-2 py-1 text-left text-xs ${
                          current
                            ? dark
                              ? 'bg-slate-800 font-semibold'
                              : 'bg-slate-100 font-semibold'
                            : dark
                              ? 'hover:bg-slate-800'
                              : 'hover:bg-slate-100'
                        }`}
                      >
                        <span
                          className="h-2 w-2 rounded-full"
                          style={{ backgroundColor: c.color }}
                        />
                        <span className="flex-1">{c.label}</span>
                        {current && <span>✓</span>}
                      </button>
                    );
                  })}
                </div>
              )}
            </div>
            <span className="shrink-0 text-[10px] opacity-60">{dateLabel(e.date, now)}</span>
          </div>
          <div className="mt-1 flex items-center gap-1.5 pl-4">
            <span className={`min-w-0 truncate text-xs ${e.isRead ? '' : 'font-semibold'}`}>
              {e.subject}
            </span>
            {e.tags.length > 0 && (
              <span
                className="shrink-0 rounded px-1 text-[9px] font-semibold text-white"
                style={{ backgroundColor: e.tags[0].color }}
              >
                {e.tags[0].name}
              </span>
            )}
            <span className="flex-1" />
            {receipt &&
              (receipt.status === 'read' ? (
                <span
                  title={`Read Receipt Confirmed (Opened ${clockOf(receipt.readAt)})`}
                  className="rounded bg-emerald-500/15 px-1 text-[9px] font-semibold text-emerald-500"
                >
                  Read
                </span>
              ) : (
                <span
                  title="Read Receipt Requested (Awaiting confirmation)"
                  className="rounded bg-amber-500/15 px-1 text-[9px] font-semibold text-amber-500"
                >
                  Sent
                </span>
              ))}
            {e.hasAttachments && (
              <Paperclip size={11} aria-label="Has attachments" className="opacity-60" />
            )}
            {e.isFlagged && <Flag size={11} aria-label="Flagged" className="text-red-500" />}
            {(e.threadCount ?? 0) > 1 && (
              <button
                type="button"
                title="Expand thread messages"
                onClick={(ev) => {
                  ev.stopPropagation();
                  setThreads((t) => ({ ...t, [e.id]: !t[e.id] }));
                }}
                className={`flex items-center rounded px-1 text-[10px] ${dark ? 'bg-slate-800' : 'bg-slate-100'}`}
              >
                {e.threadCount}
                {unfolded ? <ChevronDown size={10} /> : <ChevronRight size={10} />}
              </button>
            )}
          </div>
          <p className="mt-0.5 truncate pl-4 text-[11px] opacity-60">{e.preview}</p>
        </div>
        {unfolded &&
          (e.threadMessages ?? []).map((t) => (
            <div
              key={t.id}
              role="button"
              tabIndex={0}
              data-testid="thread-line"
              onClick={() => p.onSelectEmail(e.id)}
              className={`flex cursor-pointer items-center gap-2 border-b py-1.5 pl-9 pr-3 text-[11px] ${
                dark ? 'border-slate-800/70 bg-slate-900/60' : 'border-slate-100 bg-slate-50'
              }`}
            >
              <Avatar
                name={t.from.name}
                email={t.from.email}
                avatar={t.from.avatar}
                contacts={p.contacts}
                size="xs"
              />
              <span className="shrink-0 font-medium">{t.from.name}</span>
              <span className="min-w-0 flex-1 truncate opacity-60">{t.snippet}</span>
              {t.attachments && t.attachments.length > 0 && (
                <Paperclip size={10} className="opacity-60" />
              )}
              <span className="shrink-0 opacity-50">{t.date.split(' ')[0]}</span>
            </div>
          ))}
      </div>
    );
  };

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
