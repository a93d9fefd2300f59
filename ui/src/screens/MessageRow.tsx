// One row of the message list. Rows are memoised: a click re-renders the two rows whose
// selection changed, not every row in view.

import { memo, useRef } from 'react';
import { ChevronDown, ChevronRight, Flag, Paperclip } from 'lucide-react';
import { Avatar } from '../components/Avatar';
import { useMenuSide } from '../components/menuSide';
import { categoryTable } from '../mail/categorize';
import { shownPart } from '../mail/longText';
import type { Contact, Email } from '../workspace/types';
import { clockOf, dateLabel } from './messageDates';

const menuOrder = ['primary', 'updates', 'social', 'promotions', 'other'];

// More characters than the widest row shows of a line; the rest is cut by its box.
const rowTextLength = 1000;
const shown = (text: string) => shownPart(text, rowTextLength);

export function categoryInfo(id: string) {
  return categoryTable.find((c) => c.id === id) ?? categoryTable.find((c) => c.id === 'other')!;
}

export interface MessageRowProps {
  email: Email;
  dark: boolean;
  selected: boolean;
  menuOpen: boolean;
  unfolded: boolean;
  /** Start of the clock's local day, in ms: all the date label needs of the clock. */
  todayStart: number;
  contacts: Contact[];
  onSelectEmail: (id: string) => void;
  onReclassifyEmail: (id: string, category: string) => void;
  /** Opens this row's category menu, or closes menus with null. */
  onToggleMenu: (id: string | null) => void;
  onToggleThread: (id: string) => void;
}

function MessageRow({
  email: e,
  dark,
  selected,
  menuOpen,
  unfolded,
  todayStart,
  contacts,
  onSelectEmail,
  onReclassifyEmail,
  onToggleMenu,
  onToggleThread,
}: MessageRowProps) {
  const info = categoryInfo(e.category);
  const verdict = e.autoCategorized;
  const chipTitle = verdict
    ? `Auto-categorized as ${info.label} (${Math.round(verdict.confidence * 100)}%): ${verdict.reason}. Click to reclassify.`
    : 'Change Category';
  const receipt = e.readReceipt?.requested ? e.readReceipt : null;
  const chip = useRef<HTMLDivElement>(null);
  const menu = useRef<HTMLDivElement>(null);
  // Near the list's bottom the menu opens upwards, so all of it stays in view.
  const side = useMenuSide(menu, chip, menuOpen);
  return (
    <div>
      <div
        data-testid="message-row"
        data-email-id={e.id}
        role="button"
        tabIndex={0}
        aria-selected={selected}
        onClick={() => onSelectEmail(e.id)}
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
          <span data-testid="selected-bar" className="absolute inset-y-0 left-0 w-1 bg-blue-500" />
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
            contacts={contacts}
            size="sm"
          />
          <span
            className={`min-w-0 flex-1 truncate text-xs ${e.isRead ? 'font-medium' : 'font-bold'}`}
          >
            {shown(e.from.name)}
          </span>
          <div ref={chip} className="relative shrink-0">
            <button
              type="button"
              title={chipTitle}
              onClick={(ev) => {
                ev.stopPropagation();
                onToggleMenu(e.id);
              }}
              className={`flex items-center gap-0.5 rounded-full border px-1.5 text-[10px] font-semibold ${
                dark ? info.chipDark : info.chipLight
              }`}
            >
              {info.label}
              <ChevronDown size={10} />
            </button>
            {menuOpen && (
              <div
                ref={menu}
                role="menu"
                aria-label="Reassign Category"
                data-side={side}
                onClick={(ev) => ev.stopPropagation()}
                className={`absolute right-0 ${side === 'below' ? 'top-6' : 'bottom-6'} z-40 w-44 rounded-xl border p-1.5 shadow-2xl ${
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
                        onReclassifyEmail(e.id, id);
                        onToggleMenu(null);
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
                      <span className="h-2 w-2 rounded-full" style={{ backgroundColor: c.color }} />
                      <span className="flex-1">{c.label}</span>
                      {current && <span>✓</span>}
                    </button>
                  );
                })}
              </div>
            )}
          </div>
          <span className="shrink-0 text-[10px] opacity-60">
            {dateLabel(e.date, new Date(todayStart))}
          </span>
        </div>
        <div className="mt-1 flex items-center gap-1.5 pl-4">
          <span className={`min-w-0 truncate text-xs ${e.isRead ? '' : 'font-semibold'}`}>
            {shown(e.subject)}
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
                onToggleThread(e.id);
              }}
              className={`flex items-center rounded px-1 text-[10px] ${dark ? 'bg-slate-800' : 'bg-slate-100'}`}
            >
              {e.threadCount}
              {unfolded ? <ChevronDown size={10} /> : <ChevronRight size={10} />}
            </button>
          )}
        </div>
        <p className="mt-0.5 truncate pl-4 text-[11px] leading-4 opacity-60">{shown(e.preview)}</p>
      </div>
      {unfolded &&
        (e.threadMessages ?? []).map((t) => (
          <div
            key={t.id}
            role="button"
            tabIndex={0}
            data-testid="thread-line"
            onClick={() => onSelectEmail(e.id)}
            className={`flex cursor-pointer items-center gap-2 border-b py-1.5 pl-9 pr-3 text-[11px] leading-4 ${
              dark ? 'border-slate-800/70 bg-slate-900/60' : 'border-slate-100 bg-slate-50'
            }`}
          >
            <Avatar
              name={t.from.name}
              email={t.from.email}
              avatar={t.from.avatar}
              contacts={contacts}
              size="xs"
            />
            <span className="shrink-0 font-medium">{shown(t.from.name)}</span>
            <span className="min-w-0 flex-1 truncate opacity-60">{shown(t.snippet)}</span>
            {t.attachments && t.attachments.length > 0 && (
              <Paperclip size={10} className="opacity-60" />
            )}
            <span className="shrink-0 opacity-50">{t.date.split(' ')[0]}</span>
          </div>
        ))}
    </div>
  );
}

export default memo(MessageRow);
