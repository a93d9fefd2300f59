import { describe, expect, it, vi } from 'vitest';
import type { SyncResult, SyncedEmail } from '../bridge/types';
import { toUiEmail } from '../bridge/toUiEmail';
import { makeAccount, makeNumberedEmail, makeSyncedEmail } from '../workspace/testFixtures';
import type { Account, Email } from '../workspace/types';
import {
  confirmReadReceipt,
  emptyFolder,
  errorText,
  folderCounts,
  makeBlockRule,
  mergeSyncedEmails,
  moveEmail,
  moveToJunk,
  reclassifyEmail,
  selectEmail,
  sendComposedEmail,
  quickReplyHtml,
  sendQuickReply,
  syncAccount,
  syncAllAccounts,
  syncArgs,
  testNotificationEmail,
  togglePin,
  trashEmail,
  undoTrash,
  visibleEmails,
  type MailboxEffects,
  type RootState,
} from './mailboxActions';

const email = (id: string, over: Partial<Email> = {}): Email =>
  makeNumberedEmail(id, {
    accountId: 'acc-a',
    accountName: 'A',
    accountColor: '#111111',
    preview: '',
    bodyText: 'body of ' + id,
    date: '2026-10-14T09:00:00Z',
    ...over,
  });

const account = (id: string, over: Partial<Account> = {}): Account =>
  makeAccount({
    id,
    name: 'Account ' + id,
    email: id + '@kestleworks.com',
    color: '#F97316',
    syncStatus: 'error',
    ...over,
  });

function state(emails: Email[], over: Partial<RootState> = {}): RootState {
  return {
    accounts: [account('acc-a'), account('acc-b')],
    emails,
    events: [],
    contacts: [],
    tasks: [],
    templates: [],
    rules: [],
    signatures: [],
    signatureAssignments: [],
    selectedEmailId: null,
    lastTrashed: null,
    ...over,
  };
}

const mailbox = [
  email('1', { subject: 'Quarterly report', isRead: true }),
  email('2', { accountId: 'acc-b', folder: 'archive' }),
  email('3', { folder: 'trash', isFlagged: true }),
  email('4', { folder: 'junk', isPinned: true, isRead: true }),
  email('5', { folder: 'sent', isRead: true, from: { name: 'Zed', email: 'zed@corp.test' } }),
  email('6', { accountId: 'acc-b', folder: 'inbox', bodyText: 'see the REPORT attached' }),
];
const ids = (list: Email[]) => list.map((e) => e.id);

describe('visibleEmails', () => {
  it.each([
    ['all', 'inbox', '', ['1', '6']],
    ['acc-b', 'inbox', '', ['6']],
    ['all', 'unread', '', ['2', '3', '6']],
    ['all', 'flagged', '', ['3']],
    ['all', 'pinned', '', ['4']],
    ['all', 'archive', '', ['2']],
    ['all', 'outbox', '', []],
    ['all', 'something-else', '', ['1', '2', '3', '4', '5', '6']],
    ['all', 'inbox', 'REPORT', ['1', '6']],
    ['all', 'sent', 'zed@', ['5']],
    ['all', 'inbox', '   ', ['1', '6']],
    ['all', 'inbox', 'report ', ['6']],
  ])('account %s, folder %s, search %j', (accountId, folder, search, expected) => {
    expect(ids(visibleEmails(mailbox, accountId, folder, search))).toEqual(expected);
  });
});

it('counts folders over all accounts, outbox always 0', () => {
  expect(folderCounts(mailbox)).toEqual({
    allInboxes: 1,
    outbox: 0,
    trash: 1,
    drafts: 0,
    junk: 1,
    unread: 3,
    flagged: 1,
  });
});

describe('merge', () => {
  it('adds only new ids in front, in the order received, and leaves held ones alone', () => {
    const held = email('1', { subject: 'edited locally' });
    const s = mergeSyncedEmails(state([held]), [email('9'), email('1'), email('8'), email('9')]);
    expect(ids(s.emails)).toEqual(['9', '8', '1']);
    expect(s.emails[2]).toBe(held);
    expect(s.selectedEmailId).toBe('9');
  });
  it('keeps an existing selection and the same state when nothing is new', () => {
    const s0 = state([email('1')], { selectedEmailId: '1' });
    expect(mergeSyncedEmails(s0, [email('1')])).toBe(s0);
    expect(mergeSyncedEmails(s0, [email('2')]).selectedEmailId).toBe('1');
  });
  it.each([
    ['only held messages', ['1'], '2'],
    ['no messages', [], null],
  ])('with nothing selected, an answer with %s selects %j', (_, incoming, selected) => {
    const s0 = state([email('2'), email('1')]);
    const s = mergeSyncedEmails(
      s0,
      incoming.map((id) => email(id)),
    );
    expect(s.selectedEmailId).toBe(selected);
    expect(s.emails).toBe(s0.emails);
  });
});

describe('message actions', () => {
  it('selecting in "unread" marks read and drops it from that view', () => {
    const s = selectEmail(state(mailbox), '2');
    expect(s.selectedEmailId).toBe('2');
    expect(ids(visibleEmails(s.emails, 'all', 'unread', ''))).toEqual(['3', '6']);
  });

  it('undo after deleting from archive puts the message in the inbox', () => {
    const trashed = trashEmail(state(mailbox), '2');
    expect(trashed.lastTrashed?.id).toBe('2');
    expect(trashed.emails.find((e) => e.id === '2')?.folder).toBe('trash');
    const undone = undoTrash(trashed);
    expect(undone.emails.find((e) => e.id === '2')?.folder).toBe('inbox');
    expect(undone.lastTrashed).toBeNull();
  });

  it('a missing message changes nothing', () => {
    const s0 = state(mailbox);
    expect(trashEmail(s0, 'nope')).toBe(s0);
    expect(moveToJunk(s0, 'nope', true)).toBe(s0);
    expect(togglePin(s0)).toBe(s0);
  });

  it('pin flips the selected message only', () => {
    const s = togglePin(state(mailbox, { selectedEmailId: '1' }));
    expect(s.emails.map((e) => Boolean(e.isPinned))).toEqual([
      true,
      false,
      false,
      true,
      false,
      false,
    ]);
  });

  it.each([
    [{ name: 'Promo Bot', email: '  Deals@Shop.Test ' }, 'Block Promo Bot'],
    [{ name: '', email: 'Deals@Shop.Test' }, 'Block deals@shop.test'],
  ])('block rule for %j', (sender, name) => {
    const rule = makeBlockRule(sender, 1700000000123);
    expect(rule).toEqual({
      id: 'rule-block-1700000000123',
      name,
      enabled: true,
      matchType: 'all',
      conditions: { senderContains: 'deals@shop.test' },
      actions: { moveToFolder: 'junk', markAsRead: true },
    });
    expect('matchCount' in rule).toBe(false);
  });

  it('junk with block puts the rule first and moves the message', () => {
    const s0 = state(mailbox, { rules: [makeBlockRule({ name: 'x', email: 'x@y' }, 1)] });
    const s = moveToJunk(s0, '1', true, 2);
    expect(s.rules.map((r) => r.id)).toEqual(['rule-block-2', 'rule-block-1']);
    expect(s.emails[0].folder).toBe('junk');
  });

  it('reclassify sets the manual verdict even for the current category', () => {
    const s = reclassifyEmail(state(mailbox), '1', 'primary');
    expect(s.emails[0].autoCategorized).toEqual({
      category: 'primary',
      confidence: 1,
      reason: 'Manually categorized by user',
    });
  });

  it.each([
    [undefined, 'me@example.org'],
    [{ requested: true, status: 'pending', recipientEmail: 'kept@x.test' }, 'kept@x.test'],
  ])('confirming a receipt (stored %j) names %s', (readReceipt, recipient) => {
    const now = new Date('2026-10-14T10:11:12.000Z');
    const s = confirmReadReceipt(state([email('1', { readReceipt })]), '1', now);
    expect(s.emails[0].readReceipt).toEqual({
      requested: true,
      status: 'read',
      readAt: '2026-10-14T10:11:12.000Z',
      recipientEmail: recipient,
    });
  });
});

describe('emptying a folder', () => {
  it('with the selected message in the trash selects the first inbox message', () => {
    const s0 = state(mailbox, { selectedEmailId: '3' });
    const { state: s, purged } = emptyFolder(moveEmail(s0, '5', 'trash'), 'trash');
    expect(purged).toBe(2);
    expect(ids(s.emails)).toEqual(['1', '2', '4', '6']);
    expect(s.selectedEmailId).toBe('1');
  });
  it('keeps a selection outside the folder, and selects none when no inbox is left', () => {
    expect(
      emptyFolder(state(mailbox, { selectedEmailId: '5' }), 'junk').state.selectedEmailId,
    ).toBe('5');
    const onlyJunk = state([email('j', { folder: 'junk' })], { selectedEmailId: 'j' });
    expect(emptyFolder(onlyJunk, 'junk').state.selectedEmailId).toBeNull();
  });
});

// Each entry: id, then "own" for a message an own account sent, or the folder.
it.each([
  [[], null],
  [['a'], 'a'],
  [['a', 'b', 'c'], 'b'],
  // Just sent: the user's own message leads the list, and the inbox holds it too.
  [['s:own', 'a', 'm:own', 'b'], 'b'],
  [['s:sent', 'a', 'j:junk'], 'a'],
  [['m:own', 'n:own'], null],
])('test notification over %j shows %s', (list, expected) => {
  const emails = list.map((entry) => {
    const [id, kind] = entry.split(':');
    if (kind === 'own') return email(id, { from: { name: 'Me', email: ' ACC-A@kestleworks.com' } });
    return email(id, kind ? { folder: kind } : {});
  });
  expect(testNotificationEmail(emails, state([]).accounts)?.id ?? null).toBe(expected);
});

describe('synchronisation arguments', () => {
  it.each([
    [
      account('x', { email: 'me@gmail.com' }),
      'imap.gmail.com',
      993,
      'SSL/TLS',
      'me@gmail.com',
      false,
    ],
    [
      account('x', { email: 'me@other.test', allowInsecureSsl: true }),
      'imap.hostinger.com',
      993,
      'SSL/TLS',
      'me@other.test',
      true,
    ],
    [
      account('x', {
        allowInsecureSsl: true,
        incomingServer: {
          protocol: 'imap',
          host: 'h',
          port: 143,
          security: 'STARTTLS',
          username: 'u',
          allowInsecureSsl: false,
        },
      }),
      'h',
      143,
      'STARTTLS',
      'u',
      false,
    ],
  ])('%#', (acc, host, port, security, username, insecure) => {
    expect(syncArgs(acc, 20)).toEqual({
      accountId: 'x',
      email: acc.email,
      host,
      port,
      security,
      username,
      allowInsecureSsl: insecure,
      maxMessages: 20,
    });
  });
});

const synced = (id: string): SyncedEmail =>
  makeSyncedEmail({ id, account_id: 'ignored', date: '2026-10-14T08:00:00Z' });

function harness(initial: RootState, answers: Array<SyncResult | Error | string>) {
  let current = initial;
  const toasts: string[] = [];
  const syncing: boolean[] = [];
  const fx: MailboxEffects = {
    update: (change) => {
      current = change(current);
    },
    setSyncing: (b) => syncing.push(b),
    setLastSyncText: vi.fn(),
    toast: (t) => toasts.push(t),
    syncImapAccount: vi.fn(async () => {
      const next = answers.shift();
      if (next instanceof Error || typeof next === 'string') throw next;
      return next!;
    }),
    sendEmail: vi.fn(async () => ({ ok: true, transport: 'smtp', status_message: 'sent ok' })),
    toUiEmail,
    now: () => new Date(2026, 9, 14, 9, 5),
  };
  return { fx, toasts, syncing, get: () => current, set: (s: RootState) => (current = s) };
}

const result = (emails: SyncedEmail[], status = 'st', ok = true): SyncResult => ({
  account_id: 'x',
  ok,
  source: 'imap',
  status_message: status,
  emails,
});

describe('syncAllAccounts', () => {
  it('runs accounts one after another, merges, stamps lastSynced and shows no toast', async () => {
    const h = harness(state([email('old')]), [result([synced('n1')]), result([synced('n2')])]);
    await syncAllAccounts(h.fx, h.get().accounts);
    expect(ids(h.get().emails)).toEqual(['n1', 'n2', 'old']);
    expect(h.get().emails[1].accountId).toBe('acc-b');
    expect(h.get().accounts.map((a) => a.lastSynced)).toEqual([
      expect.stringMatching(/09.05/),
      expect.stringMatching(/09.05/),
    ]);
    expect(h.get().accounts[0].syncStatus).toBe('error');
    expect(h.toasts).toEqual([]);
    expect(h.syncing).toEqual([true, false]);
    expect(vi.mocked(h.fx.syncImapAccount).mock.calls.map((c) => c[0].maxMessages)).toEqual([
      20, 20,
    ]);
  });

  it('with no messages anywhere shows the last account status', async () => {
    const h = harness(state([]), [result([], 'first'), result([], 'last one')]);
    await syncAllAccounts(h.fx, h.get().accounts);
    expect(h.toasts).toEqual(['last one']);
  });

  it('says which accounts came in part, though messages came', async () => {
    const part =
      '18 of 20 messages synchronized; 2 could not be fetched: the server did not send them (via IMAPS).';
    const h = harness(state([]), [
      { ...result([synced('n1')], part), missing: 2 },
      { ...result([synced('n2')], 'Synchronized 1 message(s) via IMAPS.'), missing: 0 },
    ]);
    await syncAllAccounts(h.fx, h.get().accounts);
    expect(ids(h.get().emails)).toEqual(['n1', 'n2']);
    expect(h.toasts).toEqual([h.get().accounts[0].email + ': ' + part]);
  });

  it('a rejection drops the run and leaves lastSynced alone', async () => {
    const h = harness(state([]), [result([synced('n1')]), 'IMAP refused']);
    await syncAllAccounts(h.fx, h.get().accounts);
    expect(h.get().emails).toEqual([]);
    expect(h.get().accounts[0].lastSynced).toBe('Ready to sync');
    expect(h.toasts).toEqual(['Sync error: IMAP refused']);
    expect(h.syncing).toEqual([true, false]);
  });

  it('keeps changes made while it ran (archive during the sync)', async () => {
    let release: (r: SyncResult) => void = () => {};
    const h = harness(state([email('sel')], { selectedEmailId: 'sel' }), []);
    h.fx.syncImapAccount = () => new Promise((r) => (release = r));
    const run = syncAllAccounts(h.fx, [account('acc-a')]);
    h.set(moveEmail(h.get(), 'sel', 'archive'));
    release(result([synced('new')]));
    await run;
    expect(h.get().emails.map((e) => [e.id, e.folder])).toEqual([
      ['new', 'inbox'],
      ['sel', 'archive'],
    ]);
  });

  it('a second run with the same messages adds nothing', async () => {
    const h = harness(state([]), [result([synced('n1')]), result([synced('n1')])]);
    await syncAllAccounts(h.fx, [account('acc-a')]);
    const after = h.get().emails;
    await syncAllAccounts(h.fx, [account('acc-a')]);
    expect(h.get().emails).toEqual(after);
  });
});

describe('syncAccount', () => {
  it.each([
    [true, 'synced'],
    [false, 'error'],
  ])('ok %s leaves syncStatus %s and toasts the status', async (ok, status) => {
    const h = harness(state([]), [result([synced('n1')], 'done', ok)]);
    await syncAccount(h.fx, h.get().accounts[1]);
    expect(h.get().accounts[1].syncStatus).toBe(status);
    expect(h.get().accounts[1].lastSynced).toMatch(/09.05/);
    expect(h.get().accounts[0].lastSynced).toBe('Ready to sync');
    expect(h.toasts).toEqual(['done']);
    expect(vi.mocked(h.fx.syncImapAccount).mock.calls[0][0].maxMessages).toBe(25);
  });
  it('a rejection names the address', async () => {
    const h = harness(state([]), [new Error('boom')]);
    await syncAccount(h.fx, h.get().accounts[0]);
    expect(h.toasts).toEqual(['Sync error for acc-a@kestleworks.com: boom']);
    expect(h.syncing).toEqual([true, false]);
  });
});

describe('sending', () => {
  const outgoing = {
    accountId: 'missing',
    to: ['r1@x.test', 'r2@x.test'],
    cc: [],
    subject: 'Hello',
    bodyHtml: '<p>Hi &lt;b&gt;there&lt;/b&gt; &amp; more<br/>' + 'x'.repeat(120) + '</p>',
    bodyText: 'Hi <b>there</b> & more\n' + 'x'.repeat(120),
    attachments: [],
    requestReadReceipt: true,
  };

  it('records the sent message first, with a pending receipt, then sends', async () => {
    const h = harness(state([email('old')]), []);
    await sendComposedEmail(h.fx, h.get().accounts, outgoing);
    const [sent] = h.get().emails;
    expect(sent).toMatchObject({
      id: 'msg-' + new Date(2026, 9, 14, 9, 5).getTime(),
      accountId: 'acc-a',
      from: { name: 'Account acc-a', email: 'acc-a@kestleworks.com' },
      cc: [],
      // The text as typed, line breaks kept; the HTML as sent.
      preview: ('Hi <b>there</b> & more\n' + 'x'.repeat(120)).slice(0, 100),
      bodyText: outgoing.bodyText,
      bodyHtml: outgoing.bodyHtml,
      folder: 'sent',
      isRead: true,
      tags: [{ name: 'Outbox', color: '#10B981' }],
      hasAttachments: false,
      readReceipt: { requested: true, status: 'pending', recipientEmail: 'r1@x.test' },
    });
    expect(h.fx.sendEmail).toHaveBeenCalledWith(
      h.get().accounts[0],
      outgoing.to,
      [],
      'Hello',
      outgoing.bodyHtml,
      true,
    );
    expect(h.toasts).toEqual(['sent ok']);
  });

  it('a rejected send keeps the record and says so', async () => {
    const h = harness(state([]), []);
    h.fx.sendEmail = async () => {
      throw 'no route';
    };
    await sendComposedEmail(h.fx, h.get().accounts, { ...outgoing, requestReadReceipt: false });
    expect(h.get().emails).toHaveLength(1);
    expect(h.get().emails[0].readReceipt).toBeUndefined();
    expect(h.toasts).toEqual(['SMTP notice: no route']);
  });

  it('a quick reply goes to the sender only, with line breaks as <br/>', async () => {
    const h = harness(state([]), []);
    h.fx.sendEmail = vi.fn(async () => {
      throw new Error('offline');
    });
    const original = email('o', { accountId: 'acc-b', subject: 'Re: Plans' });
    await sendQuickReply(h.fx, h.get().accounts, original, 'Yes\nsure');
    expect(h.get().emails[0]).toMatchObject({
      accountId: 'acc-b',
      to: ['o@example.org'],
      subject: 'Re: Plans',
      bodyHtml: '<p>Yes<br/>sure</p>',
      bodyText: 'Yes\nsure',
      folder: 'sent',
    });
    expect(h.fx.sendEmail).toHaveBeenCalledWith(
      h.get().accounts[1],
      ['o@example.org'],
      [],
      'Re: Plans',
      '<p>Yes<br/>sure</p>',
    );
    expect(h.toasts).toEqual(['Quick reply queued locally (offline)']);
  });

  it.each([
    ['2 < 3 & 4 > 1', '<p>2 &lt; 3 &amp; 4 &gt; 1</p>'],
    [
      '> Ada <ada@example.org> wrote:\r\nok',
      '<p>&gt; Ada &lt;ada@example.org&gt; wrote:<br/>ok</p>',
    ],
    ['<b>not bold</b>', '<p>&lt;b&gt;not bold&lt;/b&gt;</p>'],
    ['already &amp; once', '<p>already &amp;amp; once</p>'],
  ])('quick-reply text %j is sent as text, not markup', (text, html) => {
    expect(quickReplyHtml(text)).toBe(html);
  });
});

it.each([
  [new Error('msg'), 'msg'],
  ['plain', 'plain'],
  [{ message: 'obj' }, 'obj'],
])('errorText(%j)', (reason, text) => {
  expect(errorText(reason)).toBe(text);
});
