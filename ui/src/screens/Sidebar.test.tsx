import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeAccount } from '../workspace/testFixtures';
import type { Account } from '../workspace/types';
import Sidebar, { type SidebarProps } from './Sidebar';

const account = (id: string, over: Partial<Account> = {}): Account =>
  makeAccount({ id, name: 'Name ' + id, email: id + '@x.test', color: '#F97316', ...over });

function renderSidebar(over: Partial<SidebarProps> = {}) {
  const props: SidebarProps = {
    darkMode: true,
    accounts: [account('acc-imap', { unreadCount: 4 }), account('acc-other')],
    selectedFolder: 'inbox',
    onSelectFolder: vi.fn(),
    selectedAccountId: 'all',
    onSelectAccount: vi.fn(),
    activeModule: 'mail',
    onSelectModule: vi.fn(),
    onOpenNewAccountModal: vi.fn(),
    onEmptyTrash: vi.fn(),
    onEmptyJunk: vi.fn(),
    onOpenComposer: vi.fn(),
    counts: { allInboxes: 3, outbox: 0, trash: 0, drafts: 0, junk: 2, unread: 5, flagged: 0 },
    onToggleCollapse: vi.fn(),
    ...over,
  };
  return { props, ...render(<Sidebar {...props} />) };
}

describe('full column', () => {
  it('Favorites show chips above 0 only; Sent and Pinned never; Empty needs a count', () => {
    renderSidebar();
    const chipOf = (id: string) =>
      within(screen.getByTestId('favorite-' + id)).queryByTestId('count-chip')?.textContent;
    expect(
      [
        'all-inboxes',
        'outbox',
        'sent',
        'trash',
        'drafts',
        'junk',
        'unread',
        'flagged',
        'pinned',
      ].map(chipOf),
    ).toEqual(['3', undefined, undefined, undefined, undefined, '2', '5', undefined, undefined]);
    expect(screen.queryByTitle('Empty all trash')).not.toBeInTheDocument();
    expect(screen.getByTitle('Empty all junk email')).toBeInTheDocument();
  });

  it('a Favorites row selects "all" and its folder; Empty does not select', () => {
    const { props } = renderSidebar();
    fireEvent.click(screen.getByTestId('favorite-flagged'));
    expect(props.onSelectAccount).toHaveBeenCalledWith('all');
    expect(props.onSelectFolder).toHaveBeenCalledWith('flagged');
    vi.mocked(props.onSelectFolder).mockClear();
    fireEvent.click(screen.getByTitle('Empty all junk email'));
    expect(props.onEmptyJunk).toHaveBeenCalledTimes(1);
    expect(props.onSelectFolder).not.toHaveBeenCalled();
  });

  it('highlights the Favorites row only for "all"', () => {
    renderSidebar({ selectedFolder: 'unread' });
    expect(screen.getByTestId('favorite-unread')).toHaveAttribute('aria-current', 'true');
    screen.getByText('Accounts (2)');
  });

  it('"acc-imap" starts unfolded, others folded; account tree Empty buttons always show', () => {
    const { props } = renderSidebar({ selectedAccountId: 'acc-imap', selectedFolder: 'junk' });
    const imap = screen.getByTestId('account-acc-imap');
    expect(within(imap).getByText('Inbox')).toBeInTheDocument();
    expect(within(imap).getByText('4')).toBeInTheDocument();
    expect(within(imap).getByTitle('Empty Trash')).toBeInTheDocument();
    expect(within(imap).getByText('Junk').closest('[role=button]')).toHaveAttribute(
      'aria-current',
      'true',
    );
    const other = screen.getByTestId('account-acc-other');
    expect(within(other).queryByText('Inbox')).not.toBeInTheDocument();
    fireEvent.click(within(other).getByLabelText('Unfold account'));
    expect(within(other).getByText('Archive')).toBeInTheDocument();
    expect(props.onSelectAccount).not.toHaveBeenCalled();
    fireEvent.click(within(other).getByText('Archive'));
    expect(props.onSelectAccount).toHaveBeenCalledWith('acc-other');
    expect(props.onSelectFolder).toHaveBeenLastCalledWith('archive');
    fireEvent.click(within(other).getByTitle('Empty Trash'));
    expect(props.onEmptyTrash).toHaveBeenCalledTimes(1);
  });

  it('offers three module buttons', () => {
    renderSidebar();
    expect(screen.getAllByTitle(/^(Mail|Calendar|Contacts|Tasks|Templates) \(\d\)$/)).toHaveLength(
      3,
    );
  });
});

describe('rail', () => {
  it('five module buttons, unified inbox badge and account initials', () => {
    const { props } = renderSidebar({
      collapsed: true,
      accounts: [account('acc-a', { name: 'zoe' }), account('acc-b', { name: '' })],
      selectedAccountId: 'acc-a',
    });
    expect(screen.getAllByTitle(/^(Mail|Calendar|Contacts|Tasks|Templates) \(\d\)$/)).toHaveLength(
      5,
    );
    expect(screen.getByTitle('Unified Inbox (3 unread)')).toHaveTextContent('3');
    const zoe = screen.getByTitle('zoe <acc-a@x.test>');
    expect(zoe).toHaveTextContent('Z');
    expect(zoe.style.borderColor).not.toBe('transparent');
    const empty = screen.getByTitle(' <acc-b@x.test>', { normalizer: (t) => t });
    expect(empty.textContent).toBe('');
    fireEvent.click(screen.getByTitle('Templates (5)'));
    expect(props.onSelectModule).toHaveBeenCalledWith('templates');
    fireEvent.click(screen.getByTitle('Expand folders'));
    expect(props.onToggleCollapse).toHaveBeenCalledTimes(1);
  });

  it('no badge at 0', () => {
    renderSidebar({
      collapsed: true,
      counts: { allInboxes: 0, outbox: 0, trash: 0, drafts: 0, junk: 0, unread: 0, flagged: 0 },
    });
    expect(screen.getByTitle('Unified Inbox (0 unread)')).toHaveTextContent('');
  });
});
