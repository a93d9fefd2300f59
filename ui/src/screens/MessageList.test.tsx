import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { makeNumberedEmail } from '../workspace/testFixtures';
import type { Email } from '../workspace/types';
import MessageList, { type MessageListProps } from './MessageList';
import { dateLabel, isTodayGroup } from './messageDates';

const email = (id: string, over: Partial<Email> = {}): Email =>
  makeNumberedEmail(id, {
    accountId: 'a',
    accountName: 'A',
    accountColor: '#111111',
    preview: 'Preview ' + id,
    bodyText: '',
    date: '2026-10-14T09:30:00',
    isRead: true,
    ...over,
  });

function renderList(over: Partial<MessageListProps> = {}) {
  const props: MessageListProps = {
    darkMode: true,
    emails: [],
    selectedEmailId: null,
    onSelectEmail: vi.fn(),
    onToggleStar: vi.fn(),
    activeCategory: 'all',
    setActiveCategory: vi.fn(),
    onReclassifyEmail: vi.fn(),
    onRunAutoCategorize: vi.fn(),
    isCategorizing: false,
    selectedFolder: 'inbox',
    onEmptyTrash: vi.fn(),
    onEmptyJunk: vi.fn(),
    contacts: [],
    now: () => new Date(2026, 9, 14, 12, 0),
    ...over,
  };
  return { props, ...render(<MessageList {...props} />) };
}

describe('Today and Older', () => {
  afterEach(() => vi.useRealTimers());

  it('an open list moves on at local midnight: the day gone by becomes Older', () => {
    vi.useFakeTimers({
      now: new Date(2026, 10, 2, 23, 59, 40),
      toFake: ['setTimeout', 'clearTimeout', 'Date'],
    });
    renderList({
      now: undefined,
      emails: [
        email('m1', { date: new Date(2026, 10, 2, 8, 15).toISOString() }),
        email('m2', { date: new Date(2026, 10, 1, 20, 0).toISOString() }),
      ],
    });
    expect(screen.getByText('Today (1)')).toBeInTheDocument();
    expect(screen.getByText('Older (1)')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(15_000));
    expect(screen.getByText('Today (1)')).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(10_000));
    expect(screen.queryByText('Today (1)')).toBeNull();
    expect(screen.getByText('Older (2)')).toBeInTheDocument();
  });

  it.each([
    // [date text, clock day, in Today]
    ['2026-10-14T09:30:00', new Date(2031, 0, 5), false],
    ['2026-10-14T09:30:00', new Date(2026, 9, 14, 18), true],
    ['2026-12-15T11:00:00', new Date(2026, 11, 15, 7), true],
    ['Wed, 14 Oct 2026 09:30', new Date(2026, 9, 20), false],
    ['not a date 2026-10-14', new Date(2026, 9, 20), false],
    ['not a date 2026-10-20', new Date(2026, 9, 20, 9), true],
    ['garbage', new Date(2026, 9, 20), false],
    ['2026-10-20T08:00:00', new Date(2026, 9, 20, 23), true],
    ['2026-10-19T23:59:00', new Date(2026, 9, 20, 0, 1), false],
  ])('%j on %s → today %s', (date, now, today) => {
    expect(isTodayGroup(date, now)).toBe(today);
  });

  it('the reference day shows a time only when the clock is on that day', () => {
    const ref = '2026-10-14T09:30:00';
    expect(dateLabel(ref, new Date(2026, 9, 14, 18))).toMatch(/09.30/);
    expect(dateLabel(ref, new Date(2026, 9, 20))).toMatch(/Oct\s*14|14\s*Oct/);
    // A date that cannot be read is no date.
    expect(dateLabel('garbage', new Date())).toBe('');
  });

  it.each([
    ['2026-10-14T09:30:00', new Date(2026, 9, 14, 18)],
    ['2026-10-14T23:05:00', new Date(2026, 9, 14)],
    ['2026-01-02T10:00:00', new Date(2026, 9, 14)],
    ['2025-12-31T00:00:00Z', new Date(2026, 0, 1)],
  ])('the shared formatters label %s as each date would itself', (date, now) => {
    const d = new Date(date);
    const own =
      d.toDateString() === now.toDateString()
        ? d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })
        : d.toLocaleDateString([], { month: 'short', day: 'numeric' });
    expect(dateLabel(date, now)).toBe(own);
  });

  it('groups keep the list order and an empty group has no header', () => {
    renderList({
      emails: [email('old1', { date: '2025-01-02T10:00:00' }), email('t1'), email('t2')],
    });
    expect(screen.getByText('Today (2)')).toBeInTheDocument();
    expect(screen.getByText('Older (1)')).toBeInTheDocument();
    const rows = screen.getAllByTestId('message-row').map((r) => r.dataset.emailId);
    expect(rows).toEqual(['t1', 't2', 'old1']);
    fireEvent.click(screen.getByText('Today (2)'));
    expect(screen.getAllByTestId('message-row').map((r) => r.dataset.emailId)).toEqual(['old1']);
  });
});

describe('tabs', () => {
  const emails = [
    email('p'),
    email('s', { category: 'social' }),
    email('o', { category: 'other' }),
    email('u', { category: 'updates' }),
  ];

  it('count the whole list whatever tab is active; "other" only under All', () => {
    renderList({ emails, activeCategory: 'social' });
    const chips = screen.getAllByRole('tab').map((t) => t.textContent);
    expect(chips).toEqual(['All4', 'Primary1', 'Updates1', 'Social1', 'Promotions']);
    expect(screen.getAllByTestId('message-row').map((r) => r.dataset.emailId)).toEqual(['s']);
  });

  it('counts and rows follow a changed list at once', () => {
    const { props, rerender } = renderList({ emails, activeCategory: 'social' });
    const moved = emails.map((e) => (e.id === 'p' ? { ...e, category: 'social' } : e));
    rerender(<MessageList {...props} emails={[...moved, email('n', { category: 'updates' })]} />);
    const chips = screen.getAllByRole('tab').map((t) => t.textContent);
    expect(chips).toEqual(['All5', 'Primary', 'Updates2', 'Social2', 'Promotions']);
    expect(screen.getAllByTestId('message-row').map((r) => r.dataset.emailId)).toEqual(['p', 's']);
  });

  it('with no match the notice names the tab, and the trash banner still shows', () => {
    renderList({
      emails: [email('p', { folder: 'trash' })],
      activeCategory: 'social',
      selectedFolder: 'trash',
    });
    expect(screen.getByText('No emails in SOCIAL')).toBeInTheDocument();
    expect(screen.getByText('Trash contains 1 message(s)')).toBeInTheDocument();
  });

  it.each([
    ['junk', 'Junk folder contains 2 item(s)', 'Empty Junk', 'onEmptyJunk'],
    ['trash', 'Trash contains 2 message(s)', 'Empty Trash', 'onEmptyTrash'],
  ] as const)('%s banner', (folder, text, button, callback) => {
    const { props } = renderList({ emails: [email('a'), email('b')], selectedFolder: folder });
    expect(screen.getByText(text)).toBeInTheDocument();
    fireEvent.click(screen.getByText(button));
    expect(props[callback]).toHaveBeenCalledTimes(1);
  });

  it('no banner for an empty folder', () => {
    renderList({ emails: [], selectedFolder: 'trash' });
    expect(screen.queryByText(/Trash contains/)).not.toBeInTheDocument();
  });

  it('AI Categorize reads Categorizing... and is disabled while running', () => {
    renderList({ isCategorizing: true });
    expect(screen.getByTitle('Auto-categorize emails using heuristic NLP rules')).toBeDisabled();
    expect(screen.getByText('Categorizing...')).toBeInTheDocument();
  });
});

describe('rows', () => {
  it('category menu: current ticked, choosing the current again still reclassifies, clicks do not select', () => {
    const { props } = renderList({
      emails: [
        email('a', {
          category: 'updates',
          autoCategorized: { category: 'updates', confidence: 0.956, reason: 'Detected stuff' },
        }),
        email('b'),
      ],
    });
    const chip = screen.getByTitle(
      'Auto-categorized as Updates (96%): Detected stuff. Click to reclassify.',
    );
    fireEvent.click(chip);
    const menu = screen.getByRole('menu');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((m) => m.textContent),
    ).toEqual(['Primary', 'Updates✓', 'Social', 'Promotions', 'Other']);
    // Opening another row's menu closes this one.
    fireEvent.click(screen.getAllByTitle('Change Category')[0]);
    expect(screen.getAllByRole('menu')).toHaveLength(1);
    fireEvent.click(screen.getAllByTitle(/Auto-categorized/)[0]);
    fireEvent.click(within(screen.getByRole('menu')).getByText('Updates'));
    expect(props.onReclassifyEmail).toHaveBeenCalledWith('a', 'updates');
    expect(props.onSelectEmail).not.toHaveBeenCalled();
    expect(screen.queryByRole('menu')).not.toBeInTheDocument();
  });

  it('an unknown category shows as Other', () => {
    renderList({ emails: [email('a', { category: 'weird' })] });
    expect(screen.getByTitle('Change Category')).toHaveTextContent('Other');
  });

  it.each([
    [
      { requested: true, status: 'read', readAt: '2026-10-14T07:05:00', recipientEmail: 'x' },
      'Read',
      'Read Receipt Confirmed (Opened 07:05)',
    ],
    [
      { requested: true, status: 'read', recipientEmail: 'x' },
      'Read',
      'Read Receipt Confirmed (Opened )',
    ],
    [
      { requested: true, status: 'declined', recipientEmail: 'x' },
      'Sent',
      'Read Receipt Requested (Awaiting confirmation)',
    ],
    [
      { requested: true, status: 'pending', recipientEmail: 'x' },
      'Sent',
      'Read Receipt Requested (Awaiting confirmation)',
    ],
  ])('read receipt %j shows %s', (readReceipt, label, title) => {
    renderList({ emails: [email('a', { readReceipt })] });
    expect(screen.getByTitle(title)).toHaveTextContent(label);
  });

  it('no receipt chip when none was requested', () => {
    renderList({
      emails: [
        email('a', { readReceipt: { requested: false, status: 'read', recipientEmail: 'x' } }),
      ],
    });
    expect(screen.queryByTitle(/Read Receipt/)).not.toBeInTheDocument();
  });

  it('unread dot, selection bar, marks and first tag', () => {
    renderList({
      selectedEmailId: 'a',
      emails: [
        email('a', {
          isRead: false,
          isFlagged: true,
          hasAttachments: true,
          tags: [
            { name: 'First', color: '#ff0000' },
            { name: 'Second', color: '#00ff00' },
          ],
        }),
        email('b'),
      ],
    });
    const [a, b] = screen.getAllByTestId('message-row');
    expect(within(a).getByTitle('Unread')).toBeInTheDocument();
    expect(within(b).queryByTitle('Unread')).not.toBeInTheDocument();
    expect(within(a).getByTestId('selected-bar')).toBeInTheDocument();
    expect(within(b).queryByTestId('selected-bar')).not.toBeInTheDocument();
    expect(within(a).getByText('First')).toBeInTheDocument();
    expect(within(a).queryByText('Second')).not.toBeInTheDocument();
    expect(within(a).getByLabelText('Flagged')).toBeInTheDocument();
    expect(within(a).getByLabelText('Has attachments')).toBeInTheDocument();
  });

  it('thread button only above 1; unfolding shows lines that select the parent', () => {
    const thread = {
      id: 't1',
      from: { name: 'Tess', email: 'tess@x.test' },
      snippet: 'earlier note',
      date: '2026-10-13 08:00',
      bodyHtml: '',
    };
    const { props } = renderList({
      emails: [
        email('one', { threadCount: 1 }),
        email('none', { threadCount: 3 }),
        email('many', { threadCount: 2, threadMessages: [thread] }),
      ],
    });
    const buttons = screen.getAllByTitle('Expand thread messages');
    expect(buttons).toHaveLength(2);
    fireEvent.click(buttons[0]);
    expect(screen.queryAllByTestId('thread-line')).toHaveLength(0);
    fireEvent.click(buttons[1]);
    const line = screen.getByTestId('thread-line');
    expect(line).toHaveTextContent('Tess');
    expect(line).toHaveTextContent('2026-10-13');
    expect(line).not.toHaveTextContent('08:00');
    expect(props.onSelectEmail).not.toHaveBeenCalled();
    fireEvent.click(line);
    expect(props.onSelectEmail).toHaveBeenCalledWith('many');
  });
});
