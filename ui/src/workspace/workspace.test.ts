import { describe, expect, it, vi } from 'vitest';
import { retiredSampleAccountEmails, retiredSampleSenderEmail } from '../settings';
import { maxDocumentDepth, nestsDeeperThan } from './depth';
import { makeId, uniqueMadeIds } from './ids';
import {
  applyStoredWorkspace,
  loadStartupWorkspace,
  readStoredWorkspaceEarly,
  type TokenHandOver,
} from './load';
import {
  createWorkspaceSaver,
  longTextLength,
  recordsPieceLength,
  serializeWorkspace,
  workspaceTextPieces,
} from './save';
import { repairedNotice } from './notices';
import { seedWorkspace } from './seeds';
import { makeAccount, makeEmail } from './testFixtures';
import { workspaceKeys } from './types';

const seeds = seedWorkspace();
const okHandOver: TokenHandOver = async () => true;

// Stored documents may carry fields the page does not know, so extra is untyped.
function account(id: string, email: string, extra: object = {}) {
  return { ...makeAccount({ id, name: id, email }), ...extra };
}
function email(id: string, from = 'a@x.test') {
  return { id, from: { name: 'A', email: from }, subject: id, date: '2026-10-14T09:00:00', tags: [] };
}
const apply = (doc: unknown, handOver = okHandOver) =>
  applyStoredWorkspace(typeof doc === 'string' ? doc : JSON.stringify(doc), seedWorkspace(), handOver);

describe('seeds', () => {
  it('hold the three accounts, contacts, templates, the after-hours rule and the signatures', () => {
    expect(seeds.accounts.map((a) => a.id)).toStrictEqual(['acc-kestle-owner', 'acc-kestle-info', 'acc-gmail-owner']);
    expect(seeds.contacts.map((c) => c.id)).toStrictEqual(['con-owner-kestle', 'con-info-kestle', 'con-owner-gmail']);
    expect(seeds.templates.map((t) => t.shortcut)).toStrictEqual(['/followup', '/received', '/onboard']);
    expect(seeds.rules).toHaveLength(1);
    expect(seeds.rules[0].conditions).toStrictEqual({ timeCondition: { type: 'after-hours', afterHour: 18, beforeHour: 8 } });
    expect(seeds.signatureAssignments).toStrictEqual(
      seeds.accounts.map((a, i) => ({ accountId: a.id, newEmailSignatureId: seeds.signatures[i].id, replyEmailSignatureId: seeds.signatures[i].id })),
    );
    expect(seeds.signatures.map((s) => s.assignedAccountIds[0])).toStrictEqual(seeds.accounts.map((a) => a.id));
    expect(seeds.signatures[0].contentHtml).toContain('Founder &amp; Systems Architect · Kestleworks');
    expect(seeds.signatures[0].contentHtml).toContain('border-left:3px solid #F97316');
    for (const s of seeds.signatures) expect(s.contentText.split('\n').length).toBeGreaterThanOrEqual(2);
    expect(seeds.emails).toStrictEqual([]);
    for (const a of seeds.accounts) {
      expect(a.incomingServer?.username).toBe(a.email);
      expect(a.outgoingServer?.username).toBe(a.email);
    }
  });

  it('are a fresh copy on every call', () => {
    const a = seedWorkspace();
    a.accounts[0].name = 'changed';
    expect(seedWorkspace().accounts[0].name).not.toBe('changed');
  });

  it('make identifiers from a prefix and whole milliseconds', () => {
    expect(makeId('msg', 1760000000123.7)).toBe('msg-1760000000123');
  });
});

describe('applying a stored document', () => {
  it.each([
    ['null text', null],
    ['empty text', ''],
  ])('%s keeps the seeds and succeeds', async (_n, text) => {
    const out = await applyStoredWorkspace(text, seedWorkspace(), okHandOver);
    expect(out.ok).toBe(true);
    expect(out.state).toStrictEqual(seeds);
  });

  it.each([
    ['not JSON', '{accounts:'],
    ['an array', '[]'],
    ['a number', '42'],
    ['JSON null', 'null'],
  ])('%s fails and keeps the seeds', async (_n, text) => {
    const out = await apply(text);
    expect(out.ok).toBe(false);
    expect(out.state).toStrictEqual(seeds);
  });

  it.each([
    ['empty accounts', { accounts: [] }],
    ['only retired accounts', { accounts: retiredSampleAccountEmails.map((e, i) => account('r' + i, e)) }],
  ])('%s keeps the seed accounts', async (_n, doc) => {
    const out = await apply(doc);
    expect(out.ok).toBe(true);
    expect(out.state.accounts).toStrictEqual(seeds.accounts);
  });

  it('drops retired accounts and keeps the rest whole, unknown fields included', async () => {
    const keep = account('acc-1', 'me@x.test', { extra: { deep: 1 } });
    const out = await apply({ accounts: [account('r', retiredSampleAccountEmails[0]), keep] });
    expect(out.state.accounts).toStrictEqual([keep]);
  });

  it('empties the message list for an empty list and selects the first stored message', async () => {
    expect((await apply({ emails: [] })).state.emails).toStrictEqual([]);
    expect((await apply({ emails: [] })).selectedEmailId).toBeUndefined();
    const out = await apply({
      emails: [email('msg-marketing-1'), email('retired', retiredSampleSenderEmail), email('imap-a-1'), email('msg-2')],
    });
    expect(out.state.emails.map((e) => e.id)).toStrictEqual(['imap-a-1', 'msg-2']);
    expect(out.selectedEmailId).toBe('imap-a-1');
  });

  it.each([
    ['templates', seeds.templates],
    ['signatures', seeds.signatures],
    ['signatureAssignments', seeds.signatureAssignments],
  ] as const)('an empty %s list keeps the seeds', async (key, seed) => {
    expect((await apply({ [key]: [] })).state[key]).toStrictEqual(seed);
    const stored = [{ id: 'x' }];
    expect((await apply({ [key]: stored })).state[key]).toMatchObject(stored);
  });

  it.each(['events', 'contacts', 'tasks', 'rules'] as const)('an empty %s list replaces the seeds', async (key) => {
    expect((await apply({ [key]: [] })).state[key]).toStrictEqual([]);
    expect((await apply({ [key]: 'nope' })).state[key]).toStrictEqual(seeds[key]);
  });

  // Read as empty, such a list would be saved as empty over the records it holds.
  const sixMessages = Object.fromEntries(['1', '2', '3', '4', '5', '6'].map((n) => [n, email('m' + n)]));
  it.each([
    ['emails', sixMessages],
    ['accounts', 5],
    ['tasks', {}],
    ['events', 'nope'],
    ['contacts', true],
    ['templates', { 0: { id: 't' } }],
    ['rules', null],
    ['signatures', 0],
    ['signatureAssignments', {}],
  ] as const)('%s stored as %j makes the document unreadable', async (key, value) => {
    const out = await apply({ accounts: [account('acc-1', 'me@x.test')], [key]: value });
    expect(out.ok).toBe(false);
    expect(out.error).toBe(`its "${key}" is not a list`);
    expect(out.repaired).toBeUndefined();
    expect(out.state[key]).toStrictEqual(key === 'accounts' ? seeds.accounts : seeds[key]);
  });

  it('tells an empty stored text from no stored document', async () => {
    expect(await applyStoredWorkspace('', seedWorkspace(), okHandOver)).toStrictEqual({ ok: true, state: seeds, storedEmpty: true });
    expect(await applyStoredWorkspace(null, seedWorkspace(), okHandOver)).toStrictEqual({ ok: true, state: seeds });
  });

  it.each([
    ['mesh', 'mesh'],
    ['ollama', 'ollama'],
    ['other', undefined],
    [7, undefined],
  ])('openModal %s', async (value, expected) => {
    const out = await apply({ openModal: value });
    expect(out.ok).toBe(true);
    expect(out.openModal).toBe(expected);
  });

  // Each entry that is no record is left out and counted; the other records load.
  it.each([
    ['accounts', [null, 'acc', 5]],
    ['emails', [[email('m-in-a-list')], 'text', true]],
    ['events', [7]],
    ['tasks', [null]],
    ['signatures', [[]]],
  ] as const)('%s entries that are no record (%j) are left out, the rest kept', async (key, entries) => {
    const kept = { emails: email('m'), accounts: account('acc-1', 'me@x.test'), events: { id: 'cal-1' }, tasks: { id: 'task-1' }, signatures: { id: 'sig-1' } }[key];
    const out = await apply({ [key]: [entries[0], kept, ...entries.slice(1)], contacts: [] });
    expect(out.ok).toBe(true);
    expect(out.dropped).toBe(entries.length);
    expect(out.state[key]).toHaveLength(1);
    expect(out.state[key][0]).toMatchObject(kept);
    expect(out.state.contacts).toStrictEqual([]);
  });

  it('a document nested deeper than the bound fails as unreadable, without recursing', async () => {
    const deep = (levels: number) => '{"emails":[{"id":"m","x":' + '['.repeat(levels) + ']'.repeat(levels) + '}]}';
    // The document's own object, its list and its record are three levels.
    expect((await apply(deep(maxDocumentDepth - 3))).ok).toBe(true);
    const out = await apply(deep(maxDocumentDepth - 2));
    expect(out).toStrictEqual({ ok: false, state: seeds, error: `it is nested more than ${maxDocumentDepth} levels deep` });
    expect((await apply(deep(100_000))).error).toBe(out.error);
    // Apart, the long texts go back in before the depth is judged.
    const split = { document: JSON.stringify({ tasks: [{ id: 't', notes: null }] }), texts: [[['tasks', 0, 'notes'], 'x']] as [string[], string][] };
    expect((await applyStoredWorkspace(split, seedWorkspace(), okHandOver)).ok).toBe(true);
    expect(nestsDeeperThan(JSON.parse(deep(100_000)), 100_000)).toBe(true);
    expect(nestsDeeperThan(JSON.parse(deep(100_000)), 100_003)).toBe(false);
  });

  // Ids stored as texts stay; an id the load had to make never takes one a record holds.
  it.each([
    ['numbers above 2^53 that read as one', '9007199254740993', '9007199254740992', ['9007199254740992', '9007199254740992-2']],
    ['a number equal to a text id', '7', '"7"', ['7-2', '7']],
    ['two missing ids', null, null, ['msg-stored', 'msg-stored-2']],
  ])('ids made from %s stay unique', async (_n, first, second, ids) => {
    const record = (id: string | null) => JSON.stringify(id === null ? { ...email('x'), id: undefined } : email('x')).replace('"id":"x"', '"id":' + id);
    const text = `{"emails":[${record(first)},${record(second)}],"tasks":[{"id":null},{"id":"task-1"}]}`;
    const out = await apply(text);
    expect(out.ok).toBe(true);
    expect(out.state.emails.map((e) => e.id)).toStrictEqual(ids);
    expect(out.state.tasks.map((t) => t.id)).toStrictEqual(['task-stored', 'task-1']);
    // Saved and loaded again, the ids are texts and stay as they are.
    const again = await applyStoredWorkspace(serializeWorkspace(out.state), seedWorkspace(), okHandOver);
    expect(again.state.emails.map((e) => e.id)).toStrictEqual(ids);
    expect(again.repaired).toBeUndefined();
  });

  it('ids stored as texts that two records share are left as stored', () => {
    expect(uniqueMadeIds(['a', 'a', '', 'a'], [false, false, false, true], 'p')).toStrictEqual(['a', 'a', '', 'a-2']);
  });

  it('hands a stored token set over once and drops it from the record', async () => {
    const handOver = vi.fn<TokenHandOver>(async () => true);
    const token = { accessToken: 'at', refreshToken: 'rt' };
    const out = await apply(
      { accounts: [account('acc-g', 'g@x.test', { oauthToken: token }), account('acc-n', 'n@x.test', { oauthToken: null })] },
      handOver,
    );
    expect(out.ok).toBe(true);
    expect(handOver).toHaveBeenCalledTimes(1);
    expect(handOver).toHaveBeenCalledWith('acc-g', token);
    for (const a of out.state.accounts) expect('oauthToken' in a).toBe(false);
    expect(serializeWorkspace(out.state)).not.toContain('oauthToken');
  });

  it('fails the load when a hand-over rejects, after every hand-over settled', async () => {
    let settledSecond = false;
    const handOver: TokenHandOver = (id) =>
      id === 'a'
        ? Promise.reject('secret service locked')
        : new Promise((resolve) => setTimeout(() => resolve((settledSecond = true)), 20));
    const out = await apply(
      { accounts: [account('a', 'a@x', { oauthToken: { accessToken: '1' } }), account('b', 'b@x', { oauthToken: { accessToken: '2' } })], emails: [email('m')] },
      handOver,
    );
    expect(out.ok).toBe(false);
    expect(settledSecond).toBe(true);
    expect(out.state.emails.map((e) => e.id)).toStrictEqual(['m']);
  });

  it.each([
    ['no date', {}],
    ['a date that is not text', { date: 7 }],
  ])('a message with %s loads as undated', async (_n, over) => {
    const out = await apply({ emails: [{ id: 'm', from: { email: 'a@x' }, subject: 's', ...over }], tasks: [] });
    expect(out.ok).toBe(true);
    expect(out.state.emails).toMatchObject([{ id: 'm', from: { name: '', email: 'a@x' }, subject: 's', date: '' }]);
    expect(out.state.tasks).toStrictEqual([]);
  });

  it.each([
    ['{"emails": [', 'it is not valid JSON'],
    ['[1,2]', 'it is not a workspace document'],
  ])('a document %j that cannot be applied says why', async (text, error) => {
    const out = await applyStoredWorkspace(text, seedWorkspace(), okHandOver);
    expect(out).toStrictEqual({ ok: false, state: seeds, error });
  });

  it('a document with its long texts apart applies as the whole text does', async () => {
    const body = 'é\n'.repeat(40);
    const doc = {
      emails: [{ ...email('m1'), bodyText: body, bodyHtml: '<p>' + body + '</p>' }, email('m2')],
      tasks: [{ id: 't', notes: [body] }],
    };
    const apart = {
      document: JSON.stringify({
        emails: [{ ...email('m1'), bodyText: null, bodyHtml: null }, email('m2')],
        tasks: [{ id: 't', notes: [null] }],
      }),
      texts: [
        [['emails', 0, 'bodyText'], body],
        [['emails', 0, 'bodyHtml'], '<p>' + body + '</p>'],
        [['tasks', 0, 'notes', 0], body],
      ] as [(string | number)[], string][],
    };
    const out = await applyStoredWorkspace(apart, seedWorkspace(), okHandOver);
    expect(out.ok).toBe(true);
    expect(out).toStrictEqual(await apply(doc));
  });

  it.each([
    ['a path the document lacks', [[['emails', 3, 'bodyText'], 'x']]],
    ['a place that holds something else', [[['emails', 0, 'subject'], 'x']]],
    ['a key only the prototype has', [[['emails', 0, 'constructor'], 'x']]],
    ['an entry that is no pair', [['emails']]],
  ])('a split document with %s fails as malformed', async (_n, texts) => {
    const split = { document: JSON.stringify({ emails: [email('m1')] }), texts };
    const out = await applyStoredWorkspace(split as never, seedWorkspace(), okHandOver);
    expect(out).toStrictEqual({ ok: false, state: seeds, error: 'it is not a workspace document' });
  });

  it('counts a rejected load command as failed', async () => {
    const out = await loadStartupWorkspace(seedWorkspace(), okHandOver, () => Promise.reject('disk error'));
    expect(out).toStrictEqual({ ok: false, state: seeds, error: 'disk error' });
    const stored = await loadStartupWorkspace(seedWorkspace(), okHandOver, async () => '{"tasks":[{"id":"task-1"}]}');
    expect(stored.ok).toBe(true);
    expect(stored.state.tasks).toMatchObject([{ id: 'task-1' }]);
  });

  it('takes the text asked for before the first render once, then asks again', async () => {
    window.localStorage.clear();
    const early = vi.fn(async () => '{"tasks":[{"id":"task-early"}]}');
    readStoredWorkspaceEarly(early);
    const first = await loadStartupWorkspace(seedWorkspace(), okHandOver);
    expect(first.ok).toBe(true);
    expect(first.state.tasks).toMatchObject([{ id: 'task-early' }]);
    // Without a desktop shell a fresh request reads the browser's storage, empty here.
    const again = await loadStartupWorkspace(seedWorkspace(), okHandOver);
    expect(again).toStrictEqual({ ok: true, state: seeds });
    expect(early).toHaveBeenCalledTimes(1);
  });

  it('an early read that fails makes the start-up load fail', async () => {
    readStoredWorkspaceEarly(() => Promise.reject('disk error'));
    await new Promise((r) => setTimeout(r, 0)); // the rejection lands before anyone waits
    const out = await loadStartupWorkspace(seedWorkspace(), okHandOver);
    expect(out).toStrictEqual({ ok: false, state: seeds, error: 'disk error' });
  });
});

describe('saving', () => {
  it('writes exactly the nine keys in order, compactly, and drops unknown top-level keys', async () => {
    const out = await apply({ openModal: 'mesh', unknown: 1, emails: [email('msg-marketing-9'), email('keep')] });
    const text = serializeWorkspace(out.state);
    expect(Object.keys(JSON.parse(text))).toStrictEqual([...workspaceKeys]);
    expect(workspaceKeys).toStrictEqual(['accounts', 'emails', 'events', 'contacts', 'tasks', 'templates', 'rules', 'signatures', 'signatureAssignments']);
    expect(text).toBe(JSON.stringify(JSON.parse(text)));
    expect(text).not.toContain('openModal');
    expect(text).not.toContain('msg-marketing');
    expect(text).not.toContain(':null');
  });

  it('is the text of JSON.stringify, and a replaced record is written anew', () => {
    const quoted = makeEmail({ id: 'c', tags: [{ name: 'q"\\\u2028\u00e9', color: '#fff' }] });
    const state = {
      ...seedWorkspace(),
      emails: [makeEmail({ id: 'a' }), makeEmail({ id: 'b' }), quoted],
    };
    const whole = () => JSON.stringify(Object.fromEntries(workspaceKeys.map((k) => [k, state[k]])));
    expect(serializeWorkspace(state)).toBe(whole());
    // A change copies the record; the unchanged ones keep their text.
    state.emails = [state.emails[0], { ...state.emails[1], subject: 'changed' }, state.emails[2]];
    expect(serializeWorkspace(state)).toBe(whole());
    expect(serializeWorkspace(state)).toContain('"subject":"changed"');
  });

  it('hands the shell the text in pieces made as they are asked for', () => {
    // Each message's texts are a tenth of a piece: ten messages to a piece.
    const body = 'b'.repeat(recordsPieceLength / 20);
    const emails = Array.from({ length: 25 }, (_, i) =>
      makeEmail({ id: 'm' + i, bodyText: body, bodyHtml: body }),
    );
    const state = { ...seedWorkspace(), emails };
    const pieces = workspaceTextPieces(state);
    expect(pieces.next()).toStrictEqual({ value: '{', done: false });
    const rest = [...{ [Symbol.iterator]: () => pieces }];
    const whole = JSON.stringify(Object.fromEntries(workspaceKeys.map((k) => [k, state[k]])));
    expect('{' + rest.join('')).toBe(whole);
    // Many records to a piece, and no piece holds the whole list.
    const json = (list: unknown[]) => JSON.stringify(list).slice(1, -1);
    expect(rest).toContain(json(emails.slice(0, 10)));
    expect(rest).toContain(json(emails.slice(10, 20)));
    expect(rest).toContain(json(emails.slice(20)));
  });

  it('encodes each save from the records as they are, keeping no text between saves', () => {
    // No record's text outlives its save: each save makes it from the record then.
    const email = makeEmail({ id: 'a', subject: 'first' });
    const state = { ...seedWorkspace(), emails: [email] };
    expect(serializeWorkspace(state)).toContain('"subject":"first"');
    (email as { subject: string }).subject = 'second';
    expect(serializeWorkspace(state)).toContain('"subject":"second"');
  });

  it('encodes a huge message in pieces, escaped as JSON.stringify escapes it whole', () => {
    const n = longTextLength;
    // A pair across the first cut, a lone surrogate, quotes, controls and separators.
    const body = 'a'.repeat(n - 1) + '\u{1F600}' + '"\\\n\u2028\ud800x'.repeat(n / 4) + '\u00e9'.repeat(n);
    const huge = makeEmail({ id: 'huge', bodyText: body, bodyHtml: '<p>' + body + '</p>' });
    const state = { ...seedWorkspace(), emails: [makeEmail({ id: 'a' }), huge] };
    const whole = JSON.stringify(Object.fromEntries(workspaceKeys.map((k) => [k, state[k]])));
    for (let round = 0; round < 2; round++) {
      const pieces = [...workspaceTextPieces(state)];
      expect(pieces.join('')).toBe(whole);
      expect(Math.max(...pieces.map((p) => p.length))).toBeLessThanOrEqual(6 * n);
      expect(pieces.length).toBeGreaterThan(8);
    }
  });

  it('round-trips: a saved document applied again gives the same lists', async () => {
    const text = serializeWorkspace(seedWorkspace());
    const out = await apply(text);
    expect(out.ok).toBe(true);
    expect(out.state).toStrictEqual(seeds);
  });
});

describe('saving one change after another', () => {
  const state = (subject: string) => ({ ...seeds, emails: [makeEmail({ subject })] });
  function recordingSaver() {
    const sent: { subject: string; settle: (ok: boolean) => void }[] = [];
    const saver = createWorkspaceSaver(
      (s) =>
        new Promise((resolve, reject) =>
          sent.push({ subject: s.emails[0].subject, settle: (ok) => (ok ? resolve(true) : reject('disk full')) }),
        ),
    );
    const settle = async (i: number, ok = true) => {
      sent[i].settle(ok);
      await new Promise((r) => setTimeout(r, 0));
    };
    return { saver, sent, settle, subjects: () => sent.map((x) => x.subject) };
  }

  it('starts each save at once while none is on its way, and always sends the last change', async () => {
    const { saver, settle, subjects } = recordingSaver();
    saver.save(state('a'));
    expect(subjects()).toEqual(['a']);
    // Three changes while "a" is written: only the newest is sent, right after "a" answers.
    saver.save(state('b'));
    saver.save(state('c'));
    saver.save(state('d'));
    expect(subjects()).toEqual(['a']);
    await settle(0);
    expect(subjects()).toEqual(['a', 'd']);
    await settle(1);
    saver.save(state('e'));
    expect(subjects()).toEqual(['a', 'd', 'e']);
  });

  it('a failed save does not stop the next one', async () => {
    const { saver, settle, subjects } = recordingSaver();
    saver.save(state('a'));
    saver.save(state('b'));
    await settle(0, false);
    expect(subjects()).toEqual(['a', 'b']);
    const throwing = createWorkspaceSaver(() => {
      throw new Error('no bridge');
    });
    expect(() => throwing.save(state('x'))).not.toThrow();
  });

  it('a flush saves what was not asked for yet and settles once every save has answered', async () => {
    const { saver, settle, subjects } = recordingSaver();
    let flushed = false;
    saver.save(state('a'));
    const first = saver.flush(state('b')).then(() => (flushed = true));
    expect(subjects()).toEqual(['a']);
    await settle(0);
    expect(subjects()).toEqual(['a', 'b']);
    expect(flushed).toBe(false);
    await settle(1);
    await first;
    // Lists already saved are not sent again, by the change's own turn or by a flush.
    const c = state('c');
    saver.save(c);
    await settle(2);
    saver.save({ ...c });
    await saver.flush({ ...c });
    expect(subjects()).toEqual(['a', 'b', 'c']);
  });

  it('a flush tries again the save that failed', async () => {
    const { saver, settle, subjects } = recordingSaver();
    const s = state('a');
    saver.save(s);
    await settle(0, false);
    const flushed = saver.flush(s);
    expect(subjects()).toEqual(['a', 'a']);
    await settle(1);
    await flushed;
  });
});

describe('repairing stored records of the wrong shape', () => {
  const goodEmail = makeEmail({ id: 'good', subject: 'Fine' });
  const badEmail = makeEmail({ id: 'bad', subject: 'Broken', to: ['a@x.test'] });
  const goodAccount = makeAccount({ id: 'acc-good', email: 'good@x.test' });
  const badAccount = makeAccount({ id: 'acc-bad', email: 'bad@x.test', name: 'Bad' });
  const goodEvent = { id: 'cal-1', calendarId: 'cal-work', calendarName: 'Work', calendarColor: '#000000', title: 'Fine', start: '2026-10-14T09:00:00Z', end: '2026-10-14T10:00:00Z', location: '', description: '', source: 'caldav' };
  const badEvent = { ...goodEvent, id: 'cal-2', title: 'Broken' };
  const noSender = { name: '', email: '' };

  // One field of one record, as stored and as adopted.
  const table: [string, 'emails' | 'accounts' | 'events', string, unknown, unknown][] = [
    ['subject', 'emails', 'subject', 5, '5'],
    ['subject', 'emails', 'subject', null, ''],
    ['subject', 'emails', 'subject', { text: 'x' }, ''],
    ['subject', 'emails', 'subject', ['x'], ''],
    ['from', 'emails', 'from', 5, noSender],
    ['from', 'emails', 'from', null, noSender],
    ['from', 'emails', 'from', { name: { first: 'A' }, email: 7 }, { name: '', email: '7' }],
    ['from', 'emails', 'from', ['a@x.test'], noSender],
    ['to', 'emails', 'to', 5, []],
    ['to', 'emails', 'to', null, []],
    ['to', 'emails', 'to', { 0: 'a@x.test' }, []],
    ['to', 'emails', 'to', [5, null, 'a@x.test', {}], ['5', 'a@x.test']],
    ['date', 'emails', 'date', 1760000000000, ''],
    ['date', 'emails', 'date', null, ''],
    ['date', 'emails', 'date', {}, ''],
    ['date', 'emails', 'date', ['2026-10-14'], ''],
    ["an account's name", 'accounts', 'name', 5, '5'],
    ["an account's name", 'accounts', 'name', null, ''],
    ["an account's name", 'accounts', 'name', { n: 1 }, ''],
    ["an account's name", 'accounts', 'name', ['Bad'], ''],
    ["an event's start", 'events', 'start', 5, ''],
    ["an event's start", 'events', 'start', null, ''],
    ["an event's start", 'events', 'start', {}, ''],
    ["an event's start", 'events', 'start', [2026], ''],
  ];

  it.each(table)('%s stored in %s as %j', async (_what, list, field, stored, adopted) => {
    const [good, bad] = { emails: [goodEmail, badEmail], accounts: [goodAccount, badAccount], events: [goodEvent, badEvent] }[list];
    const out = await apply({ [list]: [good, { ...bad, [field]: stored }], tasks: [] });
    expect(out.ok).toBe(true);
    expect(out.repaired).toBe(1);
    // The other record untouched, the broken one with only that field changed.
    expect(out.state[list]).toStrictEqual([good, { ...bad, [field]: adopted }]);
    expect(out.state.tasks).toStrictEqual([]);
    // What is saved then loads again as it is, with nothing left to repair.
    const again = await applyStoredWorkspace(serializeWorkspace(out.state), seedWorkspace(), okHandOver);
    expect(again.ok).toBe(true);
    expect(again.repaired).toBeUndefined();
    expect(again.state[list]).toStrictEqual(out.state[list]);
  });

  // A missing field is repaired as one of the wrong type is; a missing optional one stays missing.
  it.each([
    ['emails', 'from', noSender],
    ['emails', 'subject', ''],
    ['emails', 'to', []],
    ['emails', 'tags', []],
    ['emails', 'isRead', false],
    ['emails', 'folder', 'inbox'],
    ['accounts', 'type', 'imap'],
    ['accounts', 'unreadCount', 0],
    ['events', 'start', ''],
  ] as const)('a record of %s without its %s gets the default', async (list, field, adopted) => {
    const [good, bad] = { emails: [goodEmail, badEmail], accounts: [goodAccount, badAccount], events: [goodEvent, badEvent] }[list];
    const without: Record<string, unknown> = { ...bad };
    delete without[field];
    const out = await apply({ [list]: [good, without] });
    expect(out.ok).toBe(true);
    expect(out.repaired).toBe(1);
    expect(out.state[list]).toStrictEqual([good, { ...without, [field]: adopted }]);
  });

  it.each([
    [1, 0, '1 stored record had a field missing or of the wrong type; that field now holds its default. Everything else loaded as stored.'],
    [2, 1, '2 stored records had fields missing or of the wrong type; those fields now hold their defaults. 1 stored entry was not a record and was left out. Everything else loaded as stored.'],
    [0, 3, '3 stored entries were not records and were left out. Everything else loaded as stored.'],
  ])('%i repaired and %i left out are told', (repaired, dropped, text) => {
    expect(repairedNotice(repaired, dropped)).toBe(text);
  });

  it('leaves out an optional field of the wrong type and fits nested records', async () => {
    const stored = {
      ...badEmail,
      cc: 5,
      isPinned: 'yes',
      tags: [null, { name: 1, color: '#FFFFFF' }],
      readReceipt: 'sent',
      threadMessages: [{ id: 't1', from: null, snippet: 's', date: 'd', bodyHtml: '' }],
      unknownField: { kept: true },
    };
    const rule = { id: 'rule-1', name: 'R', enabled: 'yes', matchType: 'all', conditions: null, actions: { star: true, addTag: 'x' } };
    const out = await apply({ emails: [stored], rules: [rule], accounts: [{ ...goodAccount, incomingServer: { ...goodAccount.incomingServer, port: '993' } }] });
    expect(out.ok).toBe(true);
    expect(out.repaired).toBe(3);
    const { cc: _cc, isPinned: _p, readReceipt: _r, ...kept } = stored;
    expect(out.state.emails).toStrictEqual([
      { ...kept, tags: [{ name: '1', color: '#FFFFFF' }], threadMessages: [{ id: 't1', from: noSender, snippet: 's', date: 'd', bodyHtml: '' }] },
    ]);
    expect(out.state.rules).toStrictEqual([{ ...rule, enabled: false, conditions: {}, actions: { star: true } }]);
    expect(out.state.accounts[0].incomingServer?.port).toBe(0);
  });

  it('counts each repaired record once and keeps whole records as the same objects', async () => {
    const doc = {
      accounts: [goodAccount, { ...badAccount, unreadCount: '3', color: 1 }],
      emails: [goodEmail, { ...badEmail, subject: 5, isRead: 'no' }, { ...badEmail, id: 'bad-2', from: null, date: undefined }],
      tasks: [{ id: 'task-1', title: 7, dueDate: '2026-10-14', completed: false, priority: 'low', listName: 'General' }],
    };
    const out = await applyStoredWorkspace(JSON.stringify(doc), seedWorkspace(), okHandOver);
    expect(out.repaired).toBe(4);
    expect(out.state.accounts[1]).toMatchObject({ unreadCount: 0, color: '1' });
    expect(out.state.emails.map((e) => [e.id, e.subject, e.isRead, e.from.email, e.date])).toStrictEqual([
      ['good', 'Fine', false, 'ann@x.test', '2026-10-14T12:00:00Z'],
      ['bad', '5', false, 'ann@x.test', '2026-10-14T12:00:00Z'],
      ['bad-2', 'Broken', false, '', ''],
    ]);
    expect(out.state.tasks[0].title).toBe('7');
  });

  it('a repaired stored account still hands its token over, and the repair is counted', async () => {
    const handOver = vi.fn<TokenHandOver>(async () => true);
    const out = await apply({ accounts: [account('acc-g', 'g@x.test', { name: 9, oauthToken: { accessToken: 'at' } })] }, handOver);
    expect(out.ok).toBe(true);
    expect(out.repaired).toBe(1);
    expect(handOver).toHaveBeenCalledWith('acc-g', { accessToken: 'at' });
    expect(out.state.accounts[0]).not.toHaveProperty('oauthToken');
    expect(out.state.accounts[0].name).toBe('9');
  });
});
