// The root driven through the real command client, with a stand-in for the shell's
// bridge object that records every command call and answers like the native side.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createElement } from 'react';
import App from './App';
import type { SyncedEmail } from './bridge/types';
import { makeNumberedEmail, makeSyncedEmail } from './workspace/testFixtures';
import { storedFileModel } from './workspace/testStoredFile';

// The calendar, made to fault while drawing when a test asks, as a screen given data
// it cannot draw would.
const faults = vi.hoisted(() => ({ calendar: false }));
vi.mock('./screens/calendar/CalendarView', async (importOriginal) => {
  const real = await importOriginal<typeof import('./screens/calendar/CalendarView')>();
  return {
    ...real,
    default: (props: Parameters<typeof real.default>[0]) => {
      if (faults.calendar) throw new Error('an event of the wrong shape');
      return createElement(real.default, props);
    },
  };
});

type Handler = (args: Record<string, unknown>) => unknown;
let calls: Array<{ cmd: string; args: Record<string, unknown> }>;
let handlers: Record<string, Handler>;

const synced = (id: string, accountId: string, over: Partial<SyncedEmail> = {}): SyncedEmail =>
  makeSyncedEmail({
    id,
    account_id: accountId,
    from_name: 'Sender ' + id,
    from_email: id + '@example.org',
    to: ['me@example.org'],
    subject: 'Subject ' + id,
    preview: 'Preview ' + id,
    body_html: '<p>hi</p>',
    body_text: 'hi',
    date: '2026-10-14T09:00:00Z',
    ...over,
  });

function syncAnswer(emails: SyncedEmail[], status = 'Synced') {
  return { account_id: 'x', ok: true, source: 'imap', status_message: status, emails };
}

// The page may hand a large text over as its pieces in order; the shell's script sends
// them on as one text, so the stand-in records that text.
function textsJoined(args: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [name, value] of Object.entries(args)) {
    const pieces = value as Iterator<string> | null;
    out[name] =
      typeof pieces?.next === 'function'
        ? [...{ [Symbol.iterator]: () => pieces }].join('')
        : value;
  }
  return out;
}

beforeEach(() => {
  calls = [];
  handlers = {
    load_workspace_state: () => null,
    save_workspace_state: () => true,
    imap_sync_account: () => syncAnswer([], 'No new mail'),
    probe_kestle_mesh: () => null,
  };
  // A save that keeps runs of the stored file is recorded as the whole document it
  // stands for, as the shell writes it.
  const stored = storedFileModel();
  window.__PENDREL_IPC__ = {
    invoke: async (cmd: string, args: object) => {
      const joined = textsJoined(args as Record<string, unknown>);
      const isSave = cmd === 'save_workspace_state';
      if (isSave)
        joined.stateJson = stored.wholeText(joined.stateJson as string, joined.kept as number[]);
      calls.push({ cmd, args: joined });
      const h = handlers[cmd];
      if (!h) throw 'Command ' + cmd + ' not found';
      const answer = await h(joined);
      if (isSave) stored.written(joined.stateJson as string);
      return answer;
    },
  };
  // No AI server in unit tests: the probe falls back to simulation.
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => Promise.reject(new TypeError('offline'))),
  );
});

afterEach(() => {
  faults.calendar = false;
  delete window.__PENDREL_IPC__;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const names = () => calls.map((c) => c.cmd);
const saves = () => calls.filter((c) => c.cmd === 'save_workspace_state');
const openDialogs = (container: HTMLElement) =>
  (container.firstElementChild as HTMLElement).dataset.openDialogs ?? '';

async function started() {
  const view = render(<App />);
  await waitFor(() => expect(names().filter((n) => n === 'imap_sync_account')).toHaveLength(3));
  await waitFor(() =>
    expect(screen.getByTitle('Refresh All Inboxes & CalDAV/CardDAV')).toBeEnabled(),
  );
  return view;
}

describe('start-up', () => {
  it('first start saves the seeds once, then synchronises every seed account in order', async () => {
    await started();
    await waitFor(() => expect(saves()).toHaveLength(2));
    const order = names().filter((n) => n !== 'probe_kestle_mesh');
    expect(order).toEqual([
      'load_workspace_state',
      'save_workspace_state',
      'imap_sync_account',
      'imap_sync_account',
      'imap_sync_account',
      // The run stamps every account's lastSynced: a change, so one more save.
      'save_workspace_state',
    ]);
    const doc = JSON.parse(saves()[0].args.stateJson as string);
    expect(Object.keys(doc)).toEqual([
      'accounts',
      'emails',
      'events',
      'contacts',
      'tasks',
      'templates',
      'rules',
      'signatures',
      'signatureAssignments',
    ]);
    const syncs = calls.filter((c) => c.cmd === 'imap_sync_account').map((c) => c.args);
    expect(syncs.map((a) => a.accountId)).toEqual([
      'acc-kestle-owner',
      'acc-kestle-info',
      'acc-gmail-owner',
    ]);
    expect(syncs.every((a) => a.maxMessages === 20 && a.oauthToken === null)).toBe(true);
    expect(screen.getByText('No new mail')).toBeInTheDocument();
  });

  it.each([['{not json'], ['[1,2]']])(
    'a stored document %j that cannot be applied is never overwritten',
    async (text) => {
      handlers.load_workspace_state = () => text;
      handlers.imap_sync_account = (a) =>
        syncAnswer([synced('n-' + String(a.accountId), String(a.accountId))]);
      await started();
      await userEvent.click(screen.getAllByTestId('message-row')[0]);
      fireEvent.keyDown(window, { key: 'e' });
      expect(screen.getByText('Email moved to Archive.')).toBeInTheDocument();
      expect(saves()).toHaveLength(0);
      expect(screen.getByText('Accounts (3)')).toBeInTheDocument();
    },
  );

  it('a rejected load also never saves', async () => {
    handlers.load_workspace_state = () => {
      throw 'not UTF-8';
    };
    await started();
    await userEvent.click(screen.getByTitle('Switch to Light Mode'));
    expect(saves()).toHaveLength(0);
  });

  it.each([
    ['Permission denied (os error 13)', 'Permission denied (os error 13)'],
    ['Is a directory (os error 21)', 'Is a directory (os error 21)'],
    ['stream did not contain valid UTF-8', 'stream did not contain valid UTF-8'],
    [null, 'it is not valid JSON'],
  ])('a stored workspace that cannot be read (%s) is told in an alert', async (error, shown) => {
    handlers.load_workspace_state = () => {
      if (error !== null) throw error;
      return '{"emails": [';
    };
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await started();
    const notice = `The stored workspace could not be read (${shown}). It is left untouched, and nothing is saved during this session.`;
    expect(screen.getByRole('alert')).toHaveTextContent(notice);
    expect(saves()).toHaveLength(0);
    // Told for as long as the session lasts, long after a toast or an alert has gone.
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(screen.getByRole('alert')).toHaveTextContent(notice);
    await userEvent.click(screen.getByTitle('Switch to Light Mode'));
    expect(screen.getByRole('alert')).toHaveTextContent(notice);
    expect(saves()).toHaveLength(0);
  });

  it.each([
    ['emails', { a: { id: 'm1' } }],
    ['accounts', 5],
    ['tasks', {}],
  ])(
    'a stored %s that is not a list is told as unreadable and never overwritten',
    async (key, value) => {
      handlers.load_workspace_state = () => JSON.stringify({ [key]: value });
      await started();
      expect(screen.getByRole('alert')).toHaveTextContent(
        `The stored workspace could not be read (its "${key}" is not a list). It is left untouched, and nothing is saved during this session.`,
      );
      await userEvent.click(screen.getByTitle('Switch to Light Mode'));
      expect(saves()).toHaveLength(0);
    },
  );

  it('an empty stored file is told before the starting data is saved in its place', async () => {
    handlers.load_workspace_state = () => '';
    let toldBeforeSaving: boolean | undefined;
    handlers.save_workspace_state = () => {
      toldBeforeSaving ??= screen.queryByRole('alert')?.textContent?.includes('(0 bytes)') ?? false;
      return true;
    };
    await started();
    expect(screen.getByRole('alert')).toHaveTextContent(
      'The stored workspace file was empty (0 bytes). The starting data is used and saved in its place.',
    );
    await waitFor(() => expect(saves().length).toBeGreaterThan(0));
    expect(toldBeforeSaving).toBe(true);
  });

  it('stored records of the wrong shape are repaired, told, shown and saved with the rest', async () => {
    handlers.imap_sync_account = () => syncAnswer([]);
    const stored = (id: string, over: object) => ({
      ...makeNumberedEmail(id, { accountId: 'acc-kestle-owner' }),
      ...over,
    });
    const emails = [
      stored('fine', {}),
      stored('five', { subject: 5 }),
      stored('nobody', { from: null }),
    ];
    handlers.load_workspace_state = () => JSON.stringify({ emails });
    await started();
    expect(screen.getByRole('alert')).toHaveTextContent(
      '2 stored records had fields missing or of the wrong type; those fields now hold their defaults. Everything else loaded as stored.',
    );
    await userEvent.click(screen.getByTestId('favorite-all-inboxes'));
    expect(screen.getAllByText('Subject fine').length).toBeGreaterThan(0);
    expect(screen.getAllByText('Subject nobody').length).toBeGreaterThan(0);
    expect(screen.getAllByTestId('message-row')).toHaveLength(3);
    await waitFor(() => expect(saves().length).toBeGreaterThan(0));
    const saved = JSON.parse(saves()[0].args.stateJson as string).emails;
    expect(saved.map((e: { id: string; subject: string }) => [e.id, e.subject])).toStrictEqual([
      ['fine', 'Subject fine'],
      ['five', '5'],
      ['nobody', 'Subject nobody'],
    ]);
    expect(saved[2].from).toStrictEqual({ name: '', email: '' });
  });

  it('a screen that faults while drawing shows why in its place; the window and the data stay', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const event = {
      id: 'cal-1',
      calendarId: 'cal-work',
      calendarName: 'Work',
      calendarColor: '#000000',
      title: 'Kept',
      start: '2026-10-14T09:00:00Z',
      end: '2026-10-14T10:00:00Z',
      location: '',
      description: '',
      source: 'caldav',
    };
    handlers.load_workspace_state = () => JSON.stringify({ events: [event] });
    await started();
    faults.calendar = true;
    await userEvent.click(screen.getAllByTitle('Calendar (2)')[0]);
    const fault = screen.getByRole('alert');
    expect(fault).toHaveTextContent('The calendar could not be drawn.');
    expect(fault).toHaveTextContent('an event of the wrong shape');
    expect(fault.closest('main')).not.toBeNull();
    // The rest of the window works, and the record is there once the screen can draw.
    await userEvent.click(screen.getByTitle('Switch to Light Mode'));
    expect(document.documentElement).toHaveClass('light');
    await userEvent.click(screen.getAllByTitle('Mail (1)')[0]);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    faults.calendar = false;
    await userEvent.click(screen.getAllByTitle('Calendar (2)')[0]);
    expect(screen.queryByRole('alert')).not.toBeInTheDocument();
    expect(screen.getByTestId('calendar-view')).toBeInTheDocument();
    await waitFor(() => expect(saves().length).toBeGreaterThan(0));
    const last = JSON.parse(saves()[saves().length - 1].args.stateJson as string);
    expect(last.events).toStrictEqual([event]);
  });

  it('a stored message without a date loads as undated instead of failing the load', async () => {
    handlers.imap_sync_account = () => syncAnswer([]);
    const { date: _dropped, ...undated } = makeNumberedEmail('undated', {
      accountId: 'acc-kestle-owner',
      subject: 'No date on me',
      isRead: true,
    });
    handlers.load_workspace_state = () => JSON.stringify({ emails: [undated] });
    await started();
    expect(screen.getByRole('alert')).toHaveTextContent(
      '1 stored record had a field missing or of the wrong type; that field now holds its default. Everything else loaded as stored.',
    );
    await userEvent.click(screen.getByTestId('favorite-all-inboxes'));
    expect(screen.getAllByText('No date on me').length).toBeGreaterThan(0);
    await waitFor(() => expect(saves().length).toBeGreaterThan(0));
    expect(JSON.parse(saves()[0].args.stateJson as string).emails[0].date).toBe('');
  });

  it('every failing save is told, also after its alert has gone', async () => {
    handlers.imap_sync_account = (a) =>
      a.accountId === 'acc-kestle-owner'
        ? syncAnswer(['m1', 'm2', 'm3', 'm4'].map((id) => synced(id, 'acc-kestle-owner')))
        : syncAnswer([]);
    let disk = 'full';
    handlers.save_workspace_state = () => {
      if (disk === 'full') throw 'No space left on device (os error 28)';
      return true;
    };
    await started();
    const notice =
      'Your changes could not be saved: No space left on device (os error 28). They stay in this window, and the next change tries again.';
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent(notice));
    await waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument(), {
      timeout: 11_000,
    });
    // The disk is still full: the next change fails again, and says so again.
    const failedSoFar = saves().length;
    await userEvent.click(screen.getAllByTestId('message-row')[0]);
    fireEvent.keyDown(window, { key: 'e' });
    await waitFor(() => expect(saves().length).toBeGreaterThan(failedSoFar));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent(notice));
    expect(screen.getAllByRole('alert')).toHaveLength(1);

    disk = 'free';
    await userEvent.click(screen.getAllByTestId('message-row')[0]);
    fireEvent.keyDown(window, { key: 'e' });
    await waitFor(() => expect(saves().length).toBeGreaterThan(failedSoFar + 1));
    await waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument(), {
      timeout: 11_000,
    });
  }, 30_000);

  it('an error text ending in a full stop is told with one', async () => {
    handlers.save_workspace_state = () => {
      throw 'The storage quota was exceeded.';
    };
    await started();
    await waitFor(() =>
      expect(screen.getByRole('alert')).toHaveTextContent(
        'Your changes could not be saved: The storage quota was exceeded. They stay in this window',
      ),
    );
  });

  it('a quit saves the last change when its save has not started yet, and waits for it', async () => {
    let quitting: (() => Promise<unknown>) | undefined;
    window.__PENDREL_IPC__!.whenQuitting = (work) => (quitting = work);
    handlers.imap_sync_account = (a) =>
      a.accountId === 'acc-kestle-owner'
        ? syncAnswer([synced('m1', 'acc-kestle-owner')])
        : syncAnswer([]);
    await started();
    await waitFor(() => expect(saves()).toHaveLength(2));
    await act(() => new Promise((r) => setTimeout(r, 50)));
    let answer: (() => void) | undefined;
    handlers.save_workspace_state = () => new Promise((resolve) => (answer = () => resolve(true)));
    // The change's own save waits for a task that never comes.
    vi.useFakeTimers();
    fireEvent.click(screen.getAllByTestId('message-row')[0]);
    fireEvent.keyDown(window, { key: 'e' });
    expect(saves()).toHaveLength(2);
    let settled = false;
    const quit = quitting!().then(() => (settled = true));
    expect(saves()).toHaveLength(3);
    const doc = JSON.parse(saves()[2].args.stateJson as string);
    expect(doc.emails.map((e: { id: string; folder: string }) => [e.id, e.folder])).toEqual([
      ['m1', 'archive'],
    ]);
    await act(async () => undefined);
    expect(settled).toBe(false);
    answer!();
    await quit;
    expect(settled).toBe(true);
  });

  it('the footer shows the probe figures', async () => {
    handlers.probe_kestle_mesh = () => ({
      rss_mb: 61.25,
      online_count: 6,
      total_count: 22,
      nodes: [],
    });
    await started();
    expect(screen.getByText('Kestle Mesh: 6/22 Online')).toBeInTheDocument();
    expect(screen.getByText('(61.3 MB RAM)')).toBeInTheDocument();
    // The sync at start replaced "Ready" with the time it finished.
    expect(screen.getByText(/^IMAP\/SMTP: \d\d.\d\d/)).toBeInTheDocument();
  });

  it('a failing service probe keeps the footer defaults', async () => {
    handlers.probe_kestle_mesh = () => {
      throw 'probe failed';
    };
    await started();
    expect(screen.getByText('Kestle Mesh Active')).toBeInTheDocument();
    expect(screen.getByText('(28.4 MB RAM)')).toBeInTheDocument();
  });
});

describe('keyboard', () => {
  it('"c" typed into the search box is text, on the page it opens the composer', async () => {
    const { container } = await started();
    const search = screen.getByPlaceholderText("Search (type '?' for help)");
    await userEvent.type(search, 'c');
    expect(search).toHaveValue('c');
    expect(openDialogs(container)).not.toContain('composer');
    search.blur();
    await userEvent.keyboard('c');
    expect(openDialogs(container)).toContain('composer');
  });

  it('"m" and "o" toggle their windows, one at a time; Ctrl+C is left to the browser', async () => {
    const { container } = await started();
    fireEvent.keyDown(window, { key: 'm' });
    fireEvent.keyDown(window, { key: 'O' });
    expect(openDialogs(container)).toBe('monitor');
    fireEvent.keyDown(window, { key: 'M' });
    expect(openDialogs(container)).toBe('');
    fireEvent.keyDown(window, { key: 'O' });
    expect(openDialogs(container)).toBe('aiSettings');
    fireEvent.keyDown(window, { key: 'c', ctrlKey: true });
    expect(openDialogs(container)).toBe('aiSettings');
  });

  it('"e" right after a sync added messages archives the selection and keeps the new ones', async () => {
    let release: (v: unknown) => void = () => {};
    handlers.imap_sync_account = (a) =>
      a.accountId === 'acc-kestle-owner'
        ? syncAnswer([synced('first', 'acc-kestle-owner')])
        : a.accountId === 'acc-kestle-info'
          ? new Promise((r) => (release = r))
          : syncAnswer([]);
    render(<App />);
    await waitFor(() => expect(names().filter((n) => n === 'imap_sync_account')).toHaveLength(2));
    // The run is still waiting on the second account; nothing is merged yet.
    expect(screen.queryAllByTestId('message-row')).toHaveLength(0);
    release(syncAnswer([synced('second', 'acc-kestle-info')]));
    await waitFor(() => expect(names().filter((n) => n === 'imap_sync_account')).toHaveLength(3));
    await waitFor(() => expect(screen.getAllByTestId('message-row')).toHaveLength(2));
    // The first merged message is selected automatically.
    expect(screen.getAllByTestId('message-row')[0]).toHaveAttribute('data-email-id', 'first');
    fireEvent.keyDown(window, { key: 'e' });
    const rows = screen.getAllByTestId('message-row').map((r) => r.dataset.emailId);
    expect(rows).toEqual(['second']);
    await waitFor(() => {
      const lastDoc = JSON.parse(saves().at(-1)!.args.stateJson as string);
      expect(lastDoc.emails.map((e: { id: string; folder: string }) => [e.id, e.folder])).toEqual([
        ['first', 'archive'],
        ['second', 'inbox'],
      ]);
    });
  });

  it('changes made while a slow save is on its way: the last one is the one saved', async () => {
    handlers.imap_sync_account = (a) =>
      a.accountId === 'acc-kestle-owner'
        ? syncAnswer(['a', 'b', 'c'].map((id) => synced(id, 'acc-kestle-owner')))
        : syncAnswer([]);
    await started();
    await waitFor(() => expect(saves().length).toBeGreaterThan(0));
    // From now on each save takes until the test lets it answer.
    const pending: (() => void)[] = [];
    handlers.save_workspace_state = () => new Promise((r) => pending.push(() => r(true)));
    const before = saves().length;
    for (const id of ['b', 'c']) {
      fireEvent.click(screen.getByText('Subject ' + id));
      await new Promise((r) => setTimeout(r, 0));
    }
    fireEvent.keyDown(window, { key: 'e' });
    await waitFor(() => expect(saves().length).toBe(before + 1));
    // Until the first answers, no further save goes out; then the newest state does.
    await new Promise((r) => setTimeout(r, 20));
    expect(saves().length).toBe(before + 1);
    pending.shift()!();
    await waitFor(() => expect(saves().length).toBe(before + 2));
    const last = JSON.parse(saves().at(-1)!.args.stateJson as string);
    const byId = Object.fromEntries(
      last.emails.map((e: { id: string; isRead: boolean; folder: string }) => [e.id, e]),
    );
    expect([byId.b.isRead, byId.c.isRead, byId.c.folder]).toEqual([true, true, 'archive']);
    pending.shift()!();
  });

  it("each module's sidebar starts with its own folding flags", async () => {
    await started();
    const account = () => within(screen.getByTestId('account-acc-kestle-info'));
    await userEvent.click(account().getByLabelText('Unfold account'));
    await userEvent.click(screen.getByText('Favorites'));
    expect(account().getByLabelText('Fold account')).toBeInTheDocument();
    expect(screen.queryByTestId('favorite-trash')).not.toBeInTheDocument();
    for (const key of ['2', '3', '1']) {
      fireEvent.keyDown(window, { key });
      expect(account().getByLabelText('Unfold account')).toBeInTheDocument();
      expect(screen.getByTestId('favorite-trash')).toBeInTheDocument();
      await userEvent.click(account().getByLabelText('Unfold account'));
    }
  });

  it('"1", "2", "3" switch modules', async () => {
    const { container } = await started();
    const moduleOf = () => (container.firstElementChild as HTMLElement).dataset.module;
    for (const [key, module] of [
      ['2', 'calendar'],
      ['3', 'contacts'],
      ['1', 'mail'],
    ]) {
      fireEvent.keyDown(window, { key });
      expect(moduleOf()).toBe(module);
    }
  });
});

describe('messages through the screens', () => {
  beforeEach(() => {
    handlers.imap_sync_account = (a) =>
      a.accountId === 'acc-kestle-owner'
        ? syncAnswer([synced('m1', 'acc-kestle-owner'), synced('m2', 'acc-kestle-owner')])
        : syncAnswer([]);
  });

  it('delete from the archive, then Undo, files the message in the inbox', async () => {
    handlers.imap_sync_account = () => syncAnswer([]);
    handlers.load_workspace_state = () =>
      JSON.stringify({
        emails: [
          {
            ...synced('x', ''),
            id: 'arch',
            from: { name: 'A', email: 'a@x.test' },
            folder: 'archive',
            isRead: true,
            tags: [],
            category: 'primary',
          },
        ],
      });
    await started();
    await userEvent.click(screen.getByTestId('favorite-all-inboxes'));
    // The stored message is selected at load; deleting works from any folder.
    // The Undo toast lasts 4 s: the clicks are dispatched at once, so that a
    // loaded machine cannot spend that time between the delete and its Undo.
    fireEvent.click(screen.getByTitle('Delete (#)'));
    expect(screen.getByText('Email moved to Trash.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Undo/ }));
    expect(screen.queryByText('Email moved to Trash.')).not.toBeInTheDocument();

    // Undo is saved too: the message is back in the inbox (it was filed under archive).
    await waitFor(
      () =>
        expect(JSON.parse(saves().at(-1)!.args.stateJson as string).emails[0].folder).toBe('inbox'),
      { timeout: 5000 },
    );
    // Undo rides on no other toast, even while a trashed message is remembered.
    fireEvent.click(screen.getByTitle('Delete (#)'));
    expect(screen.getByRole('button', { name: /Undo/ })).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Close (Minimize to background tray)'));
    expect(
      screen.getByText('Application minimized to Linux tray. Daemon active.'),
    ).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: /Undo/ })).not.toBeInTheDocument();
  });

  it("an Undo toast keeps its own 4 s when an earlier toast's timer ends", async () => {
    handlers.imap_sync_account = () =>
      syncAnswer([synced('m1', 'acc-kestle-owner'), synced('m2', 'acc-kestle-owner')]);
    await started();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    fireEvent.click(screen.getByTitle('Close (Minimize to background tray)'));
    act(() => vi.advanceTimersByTime(3000));
    fireEvent.click(screen.getAllByTestId('message-row')[0]);
    fireEvent.keyDown(window, { key: 'Delete' });
    expect(screen.getByRole('button', { name: /Undo/ })).toBeInTheDocument();
    // The close toast's timer ends 1 s after the delete: the Undo toast stays.
    act(() => vi.advanceTimersByTime(1500));
    expect(screen.getByText('Email moved to Trash.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Undo/ })).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(2500));
    expect(screen.queryByText('Email moved to Trash.')).not.toBeInTheDocument();
  });

  it('top bar actions need a selection', async () => {
    handlers.imap_sync_account = () => syncAnswer([]);
    await started();
    for (const title of [
      'Reply (R)',
      'Reply All (Shift+R)',
      'Forward',
      'Pin to top',
      'Archive (E)',
      'Delete (#)',
    ]) {
      expect(screen.getByTitle(title)).toBeDisabled();
    }
  });

  it('emptying the trash asks first, then purges and reports the count', async () => {
    await started();
    await userEvent.click(screen.getAllByTestId('message-row')[0]);
    fireEvent.keyDown(window, { key: 'Delete' });
    await userEvent.click(screen.getByTestId('favorite-trash'));
    await userEvent.click(screen.getByTitle('Empty all trash'));
    const dialog = screen.getByRole('alertdialog');
    expect(within(dialog).getByText('Empty Trash?')).toBeInTheDocument();
    expect(dialog).toHaveTextContent('permanently delete all messages in TRASH?');
    await userEvent.click(within(dialog).getByText('Empty Folder Now'));
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(
      screen.getByText('Trash emptied: permanently purged 1 conversation(s).'),
    ).toBeInTheDocument();
    // Undo belongs to the delete's own toast; it would restore nothing here.
    expect(screen.queryByRole('button', { name: /Undo/ })).not.toBeInTheDocument();
    await userEvent.click(screen.getByTestId('favorite-all-inboxes'));
    // The trashed message was selected: the first inbox message takes its place.
    expect(screen.getAllByTestId('message-row')[0]).toHaveAttribute('aria-selected', 'true');
  });

  it('emptying an empty junk folder only says so', async () => {
    await started();
    await userEvent.click(
      within(screen.getByTestId('account-acc-kestle-info')).getByLabelText('Unfold account'),
    );
    await userEvent.click(screen.getByTitle('Empty Junk'));
    expect(screen.getByText('Junk folder is already empty.')).toBeInTheDocument();
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
  });

  it('AI Categorize waits 750 ms, then files and reports', async () => {
    await started();
    // The clock moves only when the test moves it: a slow render must not count
    // towards the 750 ms.
    vi.useFakeTimers();
    fireEvent.click(screen.getByText('AI Categorize'));
    expect(screen.getByText('Categorizing...')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(749));
    expect(screen.getByText('Categorizing...')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    expect(screen.getByText(/^AI Classification Complete/)).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTime(1));
    const doc = JSON.parse(saves().at(-1)!.args.stateJson as string);
    expect(doc.emails.every((e: { autoCategorized?: unknown }) => e.autoCategorized)).toBe(true);
  });

  it('window buttons only toast', async () => {
    await started();
    await userEvent.click(screen.getByTitle('Close (Minimize to background tray)'));
    expect(
      screen.getByText('Application minimized to Linux tray. Daemon active.'),
    ).toBeInTheDocument();
    await userEvent.click(screen.getByTitle('Toggle Maximize window'));
    expect(screen.getByText('Window maximized to desktop view.')).toBeInTheDocument();
  });

  it('arming a model from the picker', async () => {
    await started();
    await userEvent.click(screen.getByTitle(/^Active Local Agent/));
    await userEvent.click(screen.getByRole('menuitem', { name: /qwen2.5-coder-7b:q8_0-oc/ }));
    expect(
      screen.getByText('Armed model: qwen2.5-coder-7b:q8_0-oc as active email agent.'),
    ).toBeInTheDocument();
    expect(
      screen.getByTitle('Active Local Agent: qwen2.5-coder-7b:q8_0-oc (Local Ready)'),
    ).toBeInTheDocument();
  });

  it('a sync that rejects shows its text and loses nothing', async () => {
    await started();
    const before = screen.getAllByTestId('message-row').length;
    handlers.imap_sync_account = () => {
      throw 'IMAP login refused';
    };
    await userEvent.click(screen.getByTitle('Refresh All Inboxes & CalDAV/CardDAV'));
    await waitFor(() =>
      expect(screen.getByText('Sync error: IMAP login refused')).toBeInTheDocument(),
    );
    expect(screen.getAllByTestId('message-row')).toHaveLength(before);
  });
});

describe('dialogs', () => {
  const storedMessage = () =>
    JSON.stringify({
      emails: [
        {
          ...synced('x', 'acc-kestle-owner'),
          id: 'fwd',
          from: { name: 'Ada', email: 'ada@x.test' },
          subject: 'Figures',
          bodyText: 'The original text.',
          folder: 'inbox',
          tags: [],
          category: 'primary',
        },
      ],
    });
  const tools = async (entry: string) => {
    await userEvent.click(screen.getByTitle('Tools, Rules, Accounts & Preferences'));
    await userEvent.click(screen.getByRole('menuitem', { name: entry }));
  };

  it.each<[string, () => Promise<unknown> | void]>([
    ['shortcuts', () => void fireEvent.keyDown(window, { key: '?' })],
    ['monitor', () => void fireEvent.keyDown(window, { key: 'm' })],
    ['aiSettings', () => void fireEvent.keyDown(window, { key: 'o' })],
    ['rules', () => tools('Mail Rules Engine...')],
    ['signatures', () => tools('Email Signatures...')],
    ['accountManager', () => tools('Mail Accounts (IMAP/POP)...')],
    ['accountWizard', () => userEvent.click(screen.getByTitle('Add IMAP/POP3 or Cloud Account'))],
  ])('Escape closes the %s dialog as its close button does', async (name, open) => {
    const { container } = await started();
    await open();
    expect(openDialogs(container)).toBe(name);
    // The focus is inside the dialog, and the key reaches it there.
    expect(document.querySelector('[data-modal-layer]')).toContainElement(
      document.activeElement as HTMLElement,
    );
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(openDialogs(container)).toBe('');
    expect(document.querySelector('[inert]')).toBeNull();
  });

  it('Escape cancels emptying the trash, and leaves the composer open', async () => {
    handlers.load_workspace_state = storedMessage;
    const { container } = await started();
    fireEvent.keyDown(window, { key: 'Delete' });
    await userEvent.click(screen.getByTestId('favorite-trash'));
    await userEvent.click(screen.getByTitle('Empty all trash'));
    fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(screen.getAllByTestId('message-row')).toHaveLength(1);

    fireEvent.keyDown(window, { key: 'c' });
    expect(openDialogs(container)).toBe('composer');
    fireEvent.keyDown(screen.getByLabelText('Message body'), { key: 'Escape' });
    expect(openDialogs(container)).toBe('composer');
  });

  it('an opening behind an open composer asks before it replaces what was written', async () => {
    handlers.load_workspace_state = storedMessage;
    const { container } = await started();
    await userEvent.click(screen.getByTitle('Forward'));
    const body = screen.getByLabelText('Message body') as HTMLTextAreaElement;
    const forwarded = body.value;
    expect(forwarded).toContain('---------- Forwarded message ---------');

    // Untouched, the forward gives way to a reply without a question.
    fireEvent.click(screen.getByTitle('Reply (R)'));
    expect(screen.getByLabelText('Message body')).toHaveValue(body.value);
    expect(body.value).toContain('--- Original Message ---');
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();

    // jsdom does not honour inert, so presses behind the composer still reach the
    // openers here: the question is what keeps the text.
    await userEvent.type(body, 'Typed by me. ');
    const written = body.value;
    fireEvent.click(screen.getByTitle('Forward'));
    const question = screen.getByRole('alertdialog', {
      name: 'Replace the message you are writing?',
    });
    expect(within(question).getByText('Keep Writing')).toHaveFocus();
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('alertdialog')).not.toBeInTheDocument();
    expect(body).toHaveValue(written);
    expect(openDialogs(container)).toBe('composer');

    fireEvent.click(screen.getByTitle('Forward'));
    await userEvent.click(screen.getByText('Replace Message'));
    await waitFor(() => expect(screen.getByLabelText('Message body')).toHaveValue(forwarded));
    expect(screen.getByLabelText('Subject:')).toHaveValue('Fwd: Figures');
  });

  it('"CC" reveals the CC field and puts the focus in it', async () => {
    await started();
    fireEvent.keyDown(window, { key: 'c' });
    await userEvent.click(screen.getByRole('button', { name: 'CC' }));
    await waitFor(() => expect(screen.getByLabelText('CC:')).toHaveFocus());
  });
});
