// The strip across the top of the window: brand, New and Tools menus, Refresh, the
// actions on the selected message, search, model picker, theme and window buttons.

import { useCallback, useRef, useState, type ReactNode } from 'react';
import {
  Archive,
  CalendarPlus,
  ChevronDown,
  Cpu,
  Forward,
  Keyboard,
  ListChecks,
  Mail,
  Menu,
  Moon,
  PenLine,
  Pin,
  RefreshCw,
  Reply,
  ReplyAll,
  Search,
  Sun,
  Trash2,
  UserPlus,
  Wrench,
  type LucideIcon,
} from 'lucide-react';
import type { AiConfig } from '../ai/types';
import { makerWebDomain } from '../settings';
import type { Email } from '../workspace/types';
import logoUrl from './logo';
import ModelPicker from './ModelPicker';
import { nativeCoreLabel, nativeCoreTooltip, nativeMonitorEntry } from './nativeLabels';
import { useOutsidePress } from './useOutsidePress';

export interface TopBarProps {
  darkMode: boolean;
  setDarkMode: (dark: boolean) => void;
  selectedEmail: Email | null;
  onOpenComposer: () => void;
  onOpenNewEvent: () => void;
  onOpenNewContact: () => void;
  onOpenNewTask: () => void;
  onTriggerSync: () => void;
  isSyncing: boolean;
  onReply: (replyAll: boolean) => void;
  onForward: () => void;
  onArchive: () => void;
  onDelete: () => void;
  onTogglePin: () => void;
  onOpenMeshWindow: () => void;
  onOpenSyncModal: () => void;
  onOpenShortcuts: () => void;
  onOpenRulesModal: () => void;
  onOpenSignaturesModal: () => void;
  searchQuery: string;
  setSearchQuery: (text: string) => void;
  ollamaConfig: AiConfig;
  onSelectOllamaModel: (name: string) => void;
  onOpenOllamaSettings: () => void;
  onCloseWindow: () => void;
  onMinimizeWindow: () => void;
  onMaximizeWindow: () => void;
}

// The six actions on the selected message: label, tooltip, icon, what it calls.
const messageActions: Array<[string, string, LucideIcon, (p: TopBarProps) => void]> = [
  ['Reply', 'Reply (R)', Reply, (p) => p.onReply(false)],
  ['Reply All', 'Reply All (Shift+R)', ReplyAll, (p) => p.onReply(true)],
  ['Forward', 'Forward', Forward, (p) => p.onForward()],
  ['Pin', 'Pin to top', Pin, (p) => p.onTogglePin()],
  ['Archive', 'Archive (E)', Archive, (p) => p.onArchive()],
  ['Delete', 'Delete (#)', Trash2, (p) => p.onDelete()],
];

function useMenu() {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(ref, open, close);
  return { open, setOpen, ref, close };
}

export default function TopBar(p: TopBarProps) {
  const dark = p.darkMode;
  const newMenu = useMenu();
  const toolsMenu = useMenu();
  const noSelection = p.selectedEmail === null;

  const button = `flex h-8 shrink-0 items-center gap-1.5 rounded-lg px-1.5 text-xs font-medium transition-colors xl:px-2 disabled:cursor-not-allowed disabled:opacity-40 ${
    dark
      ? 'text-slate-300 hover:bg-slate-800 hover:text-white'
      : 'text-slate-600 hover:bg-slate-100 hover:text-slate-900'
  }`;
  const menuPanel = `absolute left-0 top-10 z-50 rounded-xl border p-1.5 shadow-2xl ${
    dark
      ? 'border-slate-700 bg-slate-900 text-slate-100'
      : 'border-slate-200 bg-white text-slate-800'
  }`;
  const menuItem = `flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-xs ${
    dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'
  }`;
  const heading =
    'px-2.5 pb-1 pt-1.5 text-[10px] font-semibold uppercase tracking-wider opacity-60';
  const divider = (
    <div className={`my-1 border-t ${dark ? 'border-slate-800' : 'border-slate-100'}`} />
  );

  const entry = (
    menu: ReturnType<typeof useMenu>,
    label: ReactNode,
    action: () => void,
    icon?: ReactNode,
  ) => (
    <button
      type="button"
      role="menuitem"
      className={menuItem}
      onClick={() => {
        menu.close();
        action();
      }}
    >
      {icon}
      {label}
    </button>
  );

  return (
    <header
      className={`flex h-12 shrink-0 items-center gap-1 border-b px-2 ${
        dark
          ? 'border-slate-800 bg-slate-900 text-slate-100'
          : 'border-slate-200 bg-white text-slate-900'
      }`}
    >
      <button
        type="button"
        title={`Kestle Pendrel by Kestlesoft (${makerWebDomain})`}
        onClick={p.onOpenMeshWindow}
        className="mr-1 flex shrink-0 items-center gap-2 rounded-lg px-1 py-0.5 text-left"
      >
        <img src={logoUrl} alt="Kestle Pendrel logo" className="h-7 w-7" />
        <span className="leading-tight">
          <span className="flex items-center gap-1 text-sm font-bold">
            Pendrel
            <span className="rounded bg-blue-500/15 px-1 text-[9px] font-semibold uppercase text-blue-400">
              Linux
            </span>
          </span>
          <span className="block text-[10px] opacity-50">{makerWebDomain}</span>
        </span>
      </button>

      <button
        type="button"
        className={button}
        title="Kestle Pendrel Menu & Mail Accounts"
        onClick={p.onOpenSyncModal}
      >
        <Menu size={16} />
      </button>

      <div ref={newMenu.ref} className="relative flex">
        <button
          type="button"
          title="Compose New Email (C)"
          onClick={() => {
            newMenu.close();
            p.onOpenComposer();
          }}
          className="flex h-8 items-center gap-1.5 rounded-l-lg bg-blue-600 px-3 text-xs font-semibold text-white hover:bg-blue-500"
        >
          <PenLine size={14} /> New
        </button>
        <button
          type="button"
          title="More New Options (Email, Event, Contact, Task, Signatures)"
          aria-expanded={newMenu.open}
          onClick={() => newMenu.setOpen((o) => !o)}
          className="flex h-8 items-center rounded-r-lg border-l border-blue-500 bg-blue-600 px-1.5 text-white hover:bg-blue-500"
        >
          <ChevronDown size={14} />
        </button>
        {newMenu.open && (
          <div role="menu" className={`${menuPanel} w-56`}>
            <div className={heading}>Create New</div>
            {entry(newMenu, 'New Email (C)', p.onOpenComposer, <Mail size={13} />)}
            {entry(newMenu, 'New Calendar Event', p.onOpenNewEvent, <CalendarPlus size={13} />)}
            {entry(newMenu, 'New Contact', p.onOpenNewContact, <UserPlus size={13} />)}
            {entry(newMenu, 'New Task', p.onOpenNewTask, <ListChecks size={13} />)}
            {divider}
            {entry(newMenu, 'Email Signatures...', p.onOpenSignaturesModal)}
            {entry(newMenu, 'Mail Rules...', p.onOpenRulesModal)}
          </div>
        )}
      </div>

      <button
        type="button"
        className={button}
        title="Refresh All Inboxes & CalDAV/CardDAV"
        disabled={p.isSyncing}
        onClick={p.onTriggerSync}
      >
        <RefreshCw
          size={14}
          className={p.isSyncing ? 'animate-spin' : ''}
          data-testid="refresh-icon"
        />
        <span className="hidden xl:inline">Refresh</span>
      </button>

      <div ref={toolsMenu.ref} className="relative">
        <button
          type="button"
          title="Tools, Rules, Accounts & Preferences"
          aria-expanded={toolsMenu.open}
          onClick={() => toolsMenu.setOpen((o) => !o)}
          className={`${button} ${toolsMenu.open ? (dark ? 'bg-slate-800 text-white' : 'bg-slate-100 text-slate-900') : ''}`}
        >
          <Wrench size={14} /> <span className="hidden xl:inline">Tools</span>{' '}
          <ChevronDown size={12} />
        </button>
        {toolsMenu.open && (
          <div role="menu" className={`${menuPanel} min-w-[16.5rem]`}>
            <div className={heading}>Tools &amp; Preferences</div>
            {entry(toolsMenu, 'Email Signatures...', p.onOpenSignaturesModal)}
            {entry(toolsMenu, 'Mail Rules Engine...', p.onOpenRulesModal)}
            {entry(toolsMenu, 'Mail Accounts (IMAP/POP)...', p.onOpenSyncModal)}
            {entry(toolsMenu, 'Ollama AI Agent Daemon...', p.onOpenOllamaSettings)}
            {divider}
            {entry(toolsMenu, nativeMonitorEntry, p.onOpenMeshWindow, <Cpu size={13} />)}
            {entry(toolsMenu, 'Keyboard Shortcuts (?)', p.onOpenShortcuts, <Keyboard size={13} />)}
          </div>
        )}
      </div>

      <div className={`mx-1 h-6 w-px ${dark ? 'bg-slate-800' : 'bg-slate-200'}`} />

      {messageActions.map(([label, title, Icon, act]) => (
        <button
          key={label}
          type="button"
          className={button}
          title={title}
          disabled={noSelection}
          onClick={() => act(p)}
        >
          <Icon size={14} /> <span className="hidden 2xl:inline">{label}</span>
        </button>
      ))}

      <label
        className={`mx-1 flex h-8 min-w-16 flex-1 items-center gap-2 rounded-lg border px-2.5 xl:mx-2 xl:min-w-40 ${
          dark
            ? 'border-slate-700 bg-slate-950/60 text-slate-200'
            : 'border-slate-200 bg-slate-50 text-slate-800'
        }`}
      >
        <Search size={14} className="shrink-0 opacity-50" />
        <input
          type="text"
          value={p.searchQuery}
          onChange={(e) => p.setSearchQuery(e.target.value)}
          placeholder="Search (type '?' for help)"
          className="min-w-0 flex-1 bg-transparent text-xs outline-none placeholder:opacity-50"
        />
      </label>

      <ModelPicker
        darkMode={dark}
        config={p.ollamaConfig}
        onSelectModel={p.onSelectOllamaModel}
        onOpenSettings={p.onOpenOllamaSettings}
      />

      <button
        type="button"
        className={button}
        title={nativeCoreTooltip}
        onClick={p.onOpenMeshWindow}
      >
        <Cpu size={14} /> <span className="hidden 2xl:inline">{nativeCoreLabel}</span>
      </button>

      <button
        type="button"
        className={button}
        title={dark ? 'Switch to Light Mode' : 'Switch to Dark Mode'}
        onClick={() => p.setDarkMode(!dark)}
      >
        {dark ? <Sun size={15} /> : <Moon size={15} />}
      </button>
      <button
        type="button"
        className={button}
        title="Keyboard Shortcuts (?)"
        onClick={p.onOpenShortcuts}
      >
        <Keyboard size={15} />
      </button>

      <div className="ml-1 flex shrink-0 items-center gap-1.5 pl-1">
        <button
          type="button"
          title="Close (Minimize to background tray)"
          onClick={p.onCloseWindow}
          className="h-3 w-3 rounded-full bg-red-500 hover:bg-red-400"
        />
        <button
          type="button"
          title="Minimize to panel"
          onClick={p.onMinimizeWindow}
          className="h-3 w-3 rounded-full bg-amber-400 hover:bg-amber-300"
        />
        <button
          type="button"
          title="Toggle Maximize window"
          onClick={p.onMaximizeWindow}
          className="h-3 w-3 rounded-full bg-emerald-500 hover:bg-emerald-400"
        />
      </div>
    </header>
  );
}
