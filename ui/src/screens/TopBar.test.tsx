import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { defaultAiConfig } from '../ai/providers';
import type { Email } from '../workspace/types';
import TopBar, { type TopBarProps } from './TopBar';

function renderBar(over: Partial<TopBarProps> = {}) {
  const fn = () => vi.fn();
  const props: TopBarProps = {
    darkMode: true,
    setDarkMode: fn(),
    selectedEmail: null,
    onOpenComposer: fn(),
    onOpenNewEvent: fn(),
    onOpenNewContact: fn(),
    onOpenNewTask: fn(),
    onTriggerSync: fn(),
    isSyncing: false,
    onReply: fn(),
    onForward: fn(),
    onArchive: fn(),
    onDelete: fn(),
    onTogglePin: fn(),
    onOpenMeshWindow: fn(),
    onOpenSyncModal: fn(),
    onOpenShortcuts: fn(),
    onOpenRulesModal: fn(),
    onOpenSignaturesModal: fn(),
    searchQuery: '',
    setSearchQuery: fn(),
    ollamaConfig: defaultAiConfig,
    onSelectOllamaModel: fn(),
    onOpenOllamaSettings: fn(),
    onCloseWindow: fn(),
    onMinimizeWindow: fn(),
    onMaximizeWindow: fn(),
    ...over,
  };
  return { props, ...render(<TopBar {...props} />) };
}

const actions = [
  'Reply (R)',
  'Reply All (Shift+R)',
  'Forward',
  'Pin to top',
  'Archive (E)',
  'Delete (#)',
];

describe('TopBar', () => {
  it('selecting a message enables the six actions; Reply All still passes true', () => {
    const { props } = renderBar({ selectedEmail: { id: 'x' } as Email });
    for (const t of actions) expect(screen.getByTitle(t)).toBeEnabled();
    fireEvent.click(screen.getByTitle('Reply All (Shift+R)'));
    expect(props.onReply).toHaveBeenCalledWith(true);
    fireEvent.click(screen.getByTitle('Reply (R)'));
    expect(props.onReply).toHaveBeenLastCalledWith(false);
  });

  it('Refresh is disabled and spins while syncing', () => {
    const { props } = renderBar({ isSyncing: true });
    fireEvent.click(screen.getByTitle('Refresh All Inboxes & CalDAV/CardDAV'));
    expect(props.onTriggerSync).not.toHaveBeenCalled();
    expect(screen.getByTestId('refresh-icon')).toHaveClass('animate-spin');
  });

  it('New menu entries close the menu; a press outside or Escape closes it; a press inside does not', () => {
    const { props } = renderBar();
    const arrow = screen.getByTitle('More New Options (Email, Event, Contact, Task, Signatures)');
    fireEvent.click(arrow);
    fireEvent.mouseDown(screen.getByText('Create New'));
    expect(screen.getByText('Create New')).toBeInTheDocument();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByText('Create New')).not.toBeInTheDocument();
    fireEvent.click(arrow);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByText('Create New')).not.toBeInTheDocument();
    fireEvent.click(arrow);
    fireEvent.click(screen.getByText('New Task'));
    expect(props.onOpenNewTask).toHaveBeenCalledTimes(1);
    expect(screen.queryByText('Create New')).not.toBeInTheDocument();
  });

  it('Tools menu entries in order, each closing the menu', () => {
    const { props } = renderBar();
    fireEvent.click(screen.getByTitle('Tools, Rules, Accounts & Preferences'));
    const entries = screen.getAllByRole('menuitem').map((m) => m.textContent);
    expect(entries).toEqual([
      'Email Signatures...',
      'Mail Rules Engine...',
      'Mail Accounts (IMAP/POP)...',
      'Ollama AI Agent Daemon...',
      expect.any(String),
      'Keyboard Shortcuts (?)',
    ]);
    fireEvent.click(screen.getByText('Mail Accounts (IMAP/POP)...'));
    expect(props.onOpenSyncModal).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menuitem')).not.toBeInTheDocument();
  });

  it.each([
    [true, 'Switch to Light Mode', false],
    [false, 'Switch to Dark Mode', true],
  ])('theme switch in dark=%s', (darkMode, title, next) => {
    const { props } = renderBar({ darkMode });
    fireEvent.click(screen.getByTitle(title));
    expect(props.setDarkMode).toHaveBeenCalledWith(next);
  });

  it('search reports the whole text', () => {
    const { props } = renderBar({ searchQuery: 'ab' });
    fireEvent.change(screen.getByPlaceholderText("Search (type '?' for help)"), {
      target: { value: 'abc' },
    });
    expect(props.setSearchQuery).toHaveBeenCalledWith('abc');
  });
});

describe('ModelPicker', () => {
  it('shows the name before ":" and the state; menu lists the three fallbacks with fill-ins', () => {
    const { props } = renderBar({
      ollamaConfig: {
        ...defaultAiConfig,
        selectedModel: 'qwen2.5-coder-7b:q8_0-oc',
        isConnected: true,
      },
    });
    const button = screen.getByTitle('Active Local Agent: qwen2.5-coder-7b:q8_0-oc (Connected)');
    expect(button).toHaveTextContent('qwen2.5-coder-7b');
    expect(button).not.toHaveTextContent('q8_0');
    fireEvent.click(button);
    expect(screen.getByText('Live daemon')).toBeInTheDocument();
    const items = screen.getAllByRole('menuitem');
    expect(items).toHaveLength(4);
    expect(items[2]).toHaveAttribute('aria-current', 'true');
    expect(items[0]).toHaveTextContent('7.5B • 5.0 GB');
    fireEvent.click(items[3]);
    expect(props.onOpenOllamaSettings).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('menuitem')).not.toBeInTheDocument();
  });

  it('a name starting with ":" shows whole; not connected reads Local simulator', () => {
    renderBar({ ollamaConfig: { ...defaultAiConfig, selectedModel: ':tag' } });
    const button = screen.getByTitle('Active Local Agent: :tag (Local Ready)');
    expect(button).toHaveTextContent(':tag');
    fireEvent.click(button);
    expect(screen.getByText('Local simulator')).toBeInTheDocument();
  });
});
