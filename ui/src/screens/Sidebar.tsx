// The left column of every module: unified Favorites, one folder tree per account and
// the module switch; folds into a narrow icon rail.

import { useState, type ReactNode } from 'react';
import {
  Archive,
  Calendar,
  ChevronDown,
  ChevronRight,
  FileText,
  Flag,
  Inbox,
  LayoutTemplate,
  Mail,
  MailOpen,
  OctagonAlert,
  PanelLeftClose,
  PanelLeftOpen,
  PenLine,
  Pin,
  Plus,
  Send,
  SquareCheckBig,
  Trash2,
  Upload,
  Users,
} from 'lucide-react';
import type { FolderCounts } from '../mail/mailboxActions';
import type { Account } from '../workspace/types';
import { distributionLabel } from './nativeLabels';

export type Module = 'mail' | 'calendar' | 'contacts' | 'tasks' | 'templates';

export interface SidebarProps {
  darkMode: boolean;
  accounts: Account[];
  selectedFolder: string;
  onSelectFolder: (folder: string) => void;
  selectedAccountId: string;
  onSelectAccount: (id: string) => void;
  activeModule: string;
  onSelectModule: (module: Module) => void;
  onOpenNewAccountModal: () => void;
  onEmptyTrash: () => void;
  onEmptyJunk: () => void;
  onOpenComposer: () => void;
  counts: FolderCounts;
  collapsed?: boolean;
  onToggleCollapse: () => void;
}

interface FavoriteRow {
  id: string;
  folder: string;
  label: string;
  count?: keyof FolderCounts;
  empties?: 'trash' | 'junk';
  icon: ReactNode;
}

const favorites: FavoriteRow[] = [
  {
    id: 'all-inboxes',
    folder: 'inbox',
    label: 'All Inboxes',
    count: 'allInboxes',
    icon: <Inbox size={14} />,
  },
  { id: 'outbox', folder: 'outbox', label: 'Outbox', count: 'outbox', icon: <Upload size={14} /> },
  { id: 'sent', folder: 'sent', label: 'Sent', icon: <Send size={14} /> },
  {
    id: 'trash',
    folder: 'trash',
    label: 'Trash',
    count: 'trash',
    empties: 'trash',
    icon: <Trash2 size={14} />,
  },
  {
    id: 'drafts',
    folder: 'drafts',
    label: 'Drafts',
    count: 'drafts',
    icon: <FileText size={14} />,
  },
  {
    id: 'junk',
    folder: 'junk',
    label: 'Junk Email',
    count: 'junk',
    empties: 'junk',
    icon: <OctagonAlert size={14} />,
  },
  {
    id: 'unread',
    folder: 'unread',
    label: 'Unread',
    count: 'unread',
    icon: <MailOpen size={14} />,
  },
  {
    id: 'flagged',
    folder: 'flagged',
    label: 'Flagged',
    count: 'flagged',
    icon: <Flag size={14} />,
  },
  { id: 'pinned', folder: 'pinned', label: 'Pinned', icon: <Pin size={14} /> },
];

interface AccountFolder {
  id: string;
  label: string;
  empties?: 'trash' | 'junk';
  icon: ReactNode;
}

const accountFolders: AccountFolder[] = [
  { id: 'inbox', label: 'Inbox', icon: <Inbox size={13} /> },
  { id: 'sent', label: 'Sent', icon: <Send size={13} /> },
  { id: 'trash', label: 'Trash', empties: 'trash', icon: <Trash2 size={13} /> },
  { id: 'drafts', label: 'Drafts', icon: <FileText size={13} /> },
  { id: 'junk', label: 'Junk', empties: 'junk', icon: <OctagonAlert size={13} /> },
  { id: 'archive', label: 'Archive', icon: <Archive size={13} /> },
];

const initialFolding: Record<string, boolean> = {
  'acc-imap': true,
  'acc-google': false,
  'acc-microsoft': false,
  'acc-pop3': false,
  'acc-local': false,
};

const fullModules: Array<{ id: Module; label: string; key: number; icon: ReactNode }> = [
  { id: 'mail', label: 'Mail', key: 1, icon: <Mail size={15} /> },
  { id: 'calendar', label: 'Calendar', key: 2, icon: <Calendar size={15} /> },
  { id: 'contacts', label: 'Contacts', key: 3, icon: <Users size={15} /> },
];
const railModules = [
  ...fullModules,
  { id: 'tasks' as const, label: 'Tasks', key: 4, icon: <SquareCheckBig size={15} /> },
  { id: 'templates' as const, label: 'Templates', key: 5, icon: <LayoutTemplate size={15} /> },
];

export default function Sidebar(p: SidebarProps) {
  const dark = p.darkMode;
  const [favoritesOpen, setFavoritesOpen] = useState(true);
  const [folding, setFolding] = useState<Record<string, boolean>>(initialFolding);

  const emptyFor = (target: 'trash' | 'junk') =>
    target === 'trash' ? p.onEmptyTrash : p.onEmptyJunk;
  const selectAllInbox = () => {
    p.onSelectAccount('all');
    p.onSelectFolder('inbox');
  };

  const rowClass = (active: boolean) =>
    `group flex w-full cursor-pointer items-center gap-2 rounded-lg px-2 py-1.5 text-xs ${
      active
        ? 'bg-blue-600 text-white'
        : dark
          ? 'text-slate-300 hover:bg-slate-800'
          : 'text-slate-700 hover:bg-slate-100'
    }`;
  const chip = (count: number, active: boolean) => (
    <span
      data-testid="count-chip"
      className={`rounded-full px-1.5 text-[10px] font-semibold ${
        active
          ? 'bg-white text-blue-700'
          : dark
            ? 'bg-slate-800 text-slate-300'
            : 'bg-slate-200 text-slate-700'
      }`}
    >
      {count}
    </span>
  );
  const emptyButton = (title: string, action: () => void, active: boolean) => (
    <button
      type="button"
      title={title}
      onClick={(e) => {
        e.stopPropagation();
        action();
      }}
      className={`rounded px-1.5 text-[10px] font-semibold ${
        active ? 'bg-white/20 text-white' : 'bg-red-500/15 text-red-500 hover:bg-red-500/25'
      }`}
    >
      Empty
    </button>
  );
  const column = `flex h-full shrink-0 flex-col border-r ${
    dark
      ? 'border-slate-800 bg-slate-900/60 text-slate-100'
      : 'border-slate-200 bg-slate-50 text-slate-900'
  }`;

  if (p.collapsed) {
    const unified = p.selectedAccountId === 'all' && p.selectedFolder === 'inbox';
    const rail = `relative flex h-10 w-10 items-center justify-center rounded-xl ${
      dark ? 'text-slate-300 hover:bg-slate-800' : 'text-slate-600 hover:bg-slate-200'
    }`;
    return (
      <nav aria-label="Sidebar" className={`${column} w-14 items-center gap-1.5 py-2`}>
        <button
          type="button"
          title={`Unified Inbox (${p.counts.allInboxes} unread)`}
          onClick={selectAllInbox}
          className={`${rail} ${unified ? 'bg-blue-600 text-white hover:bg-blue-600' : ''}`}
        >
          <Inbox size={16} />
          {p.counts.allInboxes > 0 && (
            <span className="absolute -right-0.5 -top-0.5 rounded-full bg-red-500 px-1 text-[9px] font-bold text-white">
              {p.counts.allInboxes}
            </span>
          )}
        </button>
        {p.accounts.map((a) => {
          const selected = p.selectedAccountId === a.id;
          return (
            <button
              key={a.id}
              type="button"
              title={`${a.name} <${a.email}>`}
              onClick={() => {
                p.onSelectAccount(a.id);
                p.onSelectFolder('inbox');
              }}
              style={{
                backgroundColor: a.avatar ? undefined : a.color + '22',
                color: a.color,
                borderColor: selected ? a.color : 'transparent',
              }}
              className="flex h-9 w-9 items-center justify-center overflow-hidden rounded-full border-2 text-sm font-bold"
            >
              {a.avatar ? (
                <img src={a.avatar} alt="" className="h-full w-full object-cover" />
              ) : (
                a.name.charAt(0).toUpperCase()
              )}
            </button>
          );
        })}
        <button type="button" title="New Message (C)" onClick={p.onOpenComposer} className={rail}>
          <PenLine size={16} />
        </button>
        <div className={`my-1 h-px w-8 ${dark ? 'bg-slate-800' : 'bg-slate-200'}`} />
        {railModules.map((m) => (
          <button
            key={m.id}
            type="button"
            title={`${m.label} (${m.key})`}
            onClick={() => p.onSelectModule(m.id)}
            className={`${rail} ${p.activeModule === m.id ? (dark ? 'bg-slate-800 text-blue-400' : 'bg-white text-blue-600') : ''}`}
          >
            {m.icon}
          </button>
        ))}
        <div className="flex-1" />
        <button type="button" title="Expand folders" onClick={p.onToggleCollapse} className={rail}>
          <PanelLeftOpen size={16} />
        </button>
      </nav>
    );
  }

  return (
    <nav aria-label="Sidebar" className={`${column} w-60`}>
      <div className="flex items-center gap-2 px-3 pb-2 pt-3">
        <button
          type="button"
          title="Collapse to icons"
          onClick={p.onToggleCollapse}
          className={`rounded-md p-1 ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-200'}`}
        >
          <PanelLeftClose size={15} />
        </button>
        <h2 className="text-sm font-bold">Mail</h2>
        <span
          className={`ml-auto rounded px-1.5 py-0.5 text-[9px] font-semibold uppercase tracking-wide ${
            dark ? 'bg-slate-800 text-slate-400' : 'bg-slate-200 text-slate-500'
          }`}
        >
          {distributionLabel}
        </span>
      </div>
      <div className="px-3 pb-2">
        <button
          type="button"
          title="Compose New Message (C)"
          onClick={p.onOpenComposer}
          className="flex w-full items-center justify-center gap-2 rounded-lg bg-blue-600 py-2 text-xs font-semibold text-white hover:bg-blue-500"
        >
          <PenLine size={14} /> New Message
        </button>
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
        <button
          type="button"
          onClick={() => setFavoritesOpen((o) => !o)}
          className="flex w-full items-center gap-1 px-1 py-1 text-[11px] font-semibold uppercase tracking-wider opacity-60"
        >
          {favoritesOpen ? <ChevronDown size={12} /> : <ChevronRight size={12} />} Favorites
        </button>
        {favoritesOpen &&
          favorites.map((row) => {
            const active = p.selectedAccountId === 'all' && p.selectedFolder === row.folder;
            const count = row.count ? p.counts[row.count] : 0;
            return (
              <div
                key={row.id}
                role="button"
                tabIndex={0}
                data-testid={'favorite-' + row.id}
                aria-current={active}
                onClick={() => {
                  p.onSelectAccount('all');
                  p.onSelectFolder(row.folder);
                }}
                className={rowClass(active)}
              >
                {row.icon}
                <span className="flex-1 truncate">{row.label}</span>
                {row.empties &&
                  count > 0 &&
                  emptyButton(
                    'Empty all ' + row.label.toLowerCase(),
                    emptyFor(row.empties),
                    active,
                  )}
                {count > 0 && chip(count, active)}
              </div>
            );
          })}

        <div className="mt-3 flex items-center px-1 py-1">
          <span className="flex-1 text-[11px] font-semibold uppercase tracking-wider opacity-60">
            Accounts ({p.accounts.length})
          </span>
          <button
            type="button"
            title="Add IMAP/POP3 or Cloud Account"
            onClick={p.onOpenNewAccountModal}
            className={`rounded p-0.5 ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-200'}`}
          >
            <Plus size={13} />
          </button>
        </div>
        {p.accounts.map((a) => {
          const unfolded = folding[a.id] === true;
          const selected = p.selectedAccountId === a.id;
          return (
            <div key={a.id} data-testid={'account-' + a.id}>
              <div
                role="button"
                tabIndex={0}
                aria-current={selected && p.selectedFolder === 'inbox'}
                onClick={() => {
                  p.onSelectAccount(a.id);
                  p.onSelectFolder('inbox');
                }}
                className={rowClass(selected && p.selectedFolder === 'inbox')}
              >
                <button
                  type="button"
                  aria-label={unfolded ? 'Fold account' : 'Unfold account'}
                  onClick={(e) => {
                    e.stopPropagation();
                    setFolding((f) => ({ ...f, [a.id]: !f[a.id] }));
                  }}
                  className="-ml-0.5 rounded p-0.5 hover:bg-black/10"
                >
                  {unfolded ? <ChevronDown size={12} /> : <ChevronRight size={12} />}
                </button>
                <span
                  className="h-2 w-2 shrink-0 rounded-full"
                  style={{ backgroundColor: a.color }}
                />
                <span className="min-w-0 flex-1 truncate" title={a.email}>
                  {a.email}
                </span>
                <span className="text-[9px] uppercase opacity-60">{a.type}</span>
              </div>
              {unfolded && (
                <div className="ml-5">
                  {accountFolders.map((f) => {
                    const active = selected && p.selectedFolder === f.id;
                    return (
                      <div
                        key={f.id}
                        role="button"
                        tabIndex={0}
                        aria-current={active}
                        onClick={() => {
                          p.onSelectAccount(a.id);
                          p.onSelectFolder(f.id);
                        }}
                        className={rowClass(active)}
                      >
                        {f.icon}
                        <span className="flex-1">{f.label}</span>
                        {f.id === 'inbox' && a.unreadCount > 0 && chip(a.unreadCount, active)}
                        {f.empties &&
                          emptyButton(
                            f.empties === 'trash' ? 'Empty Trash' : 'Empty Junk',
                            emptyFor(f.empties),
                            active,
                          )}
                      </div>
                    );
                  })}
                </div>
              )}
            </div>
          );
        })}
      </div>

      <div
        className={`grid grid-cols-3 gap-1 border-t p-2 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
      >
        {fullModules.map((m) => (
          <button
            key={m.id}
            type="button"
            title={`${m.label} (${m.key})`}
            aria-pressed={p.activeModule === m.id}
            onClick={() => p.onSelectModule(m.id)}
            className={`flex flex-col items-center gap-0.5 rounded-lg py-1.5 text-[10px] font-medium ${
              p.activeModule === m.id
                ? dark
                  ? 'bg-slate-800 text-blue-400'
                  : 'bg-white text-blue-600 shadow-sm'
                : dark
                  ? 'text-slate-400 hover:bg-slate-800'
                  : 'text-slate-500 hover:bg-slate-200'
            }`}
          >
            {m.icon}
            {m.label}
          </button>
        ))}
      </div>
    </nav>
  );
}
