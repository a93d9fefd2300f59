import { describe, expect, it } from 'vitest';
import type { SaveReuse } from '../bridge/commands';
import { createWorkspaceSender, longTextLength, serializeWorkspace, utf8Length } from './save';
import { seedWorkspace } from './seeds';
import { storedFileModel } from './testStoredFile';
import { makeEmail, makeNumberedEmail } from './testFixtures';
import { workspaceKeys, type WorkspaceState } from './types';

const encoder = new TextEncoder();

/**
 * The shell's side of a save as it treats the file: a save that keeps runs builds on
 * the file the save it names wrote, and is refused when that is not the file on disk.
 */
function storedFile() {
  const model = storedFileModel();
  let writtenBy: string | null = null;
  const sends: { text: string; kept: number }[] = [];
  const store = {
    refuseNext: false,
    failAll: false,
    get text() {
      return model.text;
    },
    sends,
    /** Another program puts a file of its own in place. */
    replaceByHand(text: string) {
      model.written(text);
      writtenBy = null;
    },
    async send(stateJson: string | Iterator<string>, reuse?: SaveReuse): Promise<true> {
      const text =
        typeof stateJson === 'string'
          ? stateJson
          : [...{ [Symbol.iterator]: () => stateJson }].join('');
      sends.push({ text, kept: (reuse?.kept?.length ?? 0) / 2 });
      if (store.failAll) throw 'No space left on device (os error 28)';
      if (reuse?.kept && (store.refuseNext || reuse.keptFrom !== writtenBy)) {
        store.refuseNext = false;
        throw 'The stored workspace is not the file the previous save wrote; nothing was written.';
      }
      model.written(model.wholeText(text, reuse?.kept));
      writtenBy = reuse?.saveId ?? null;
      return true;
    },
  };
  return store;
}

const native = () => true;

function mailbox(count: number): WorkspaceState {
  const emails = Array.from({ length: count }, (_, i) =>
    makeNumberedEmail('m' + i, {
      bodyText: 'Line of text for message ' + i + '. '.repeat(40),
      // Text beyond ASCII in some, so byte and character counts part.
      subject: i % 7 === 0 ? 'Réunion ✉ 🗓 ' + i : 'Subject ' + i,
    }),
  );
  return { ...seedWorkspace(), emails };
}

describe('saving only what changed', () => {
  // Each change is made to the state the previous one left.
  const changes: [string, (s: WorkspaceState) => WorkspaceState][] = [
    [
      'one message in the middle marked read',
      (s) => ({
        ...s,
        emails: s.emails.map((e, i) => (i === 1234 ? { ...e, isRead: true } : e)),
      }),
    ],
    [
      'ten messages synchronised in front',
      (s) => ({
        ...s,
        emails: [
          ...Array.from({ length: 10 }, (_, i) => makeNumberedEmail('new' + i)),
          ...s.emails,
        ],
      }),
    ],
    ['a message deleted', (s) => ({ ...s, emails: s.emails.filter((e) => e.id !== 'm900') })],
    [
      'the first and last messages changed',
      (s) => ({
        ...s,
        emails: s.emails.map((e, i, all) =>
          i === 0 || i === all.length - 1 ? { ...e, subject: 'é' + e.subject } : e,
        ),
      }),
    ],
    [
      'a task added beside the mail',
      (s) => ({
        ...s,
        tasks: [
          ...s.tasks,
          { id: 'task-1', title: 'Call 📞', completed: false, priority: 'high' } as never,
        ],
      }),
    ],
    ['the list emptied', (s) => ({ ...s, emails: [] })],
  ];

  it('writes the same file as a whole save after each change, sending a fraction of it', async () => {
    const store = storedFile();
    const send = createWorkspaceSender(store.send, native);
    let state = mailbox(3000);
    await send(state);
    expect(store.text).toBe(serializeWorkspace(state));
    expect(store.sends[0].kept).toBe(0);
    const whole = store.text.length;
    for (const [what, change] of changes) {
      state = change(state);
      await send(state);
      expect(store.text, what).toBe(serializeWorkspace(state));
      const last = store.sends[store.sends.length - 1];
      if (state.emails.length > 0) {
        expect(last.kept, what).toBeGreaterThan(0);
        expect(last.text.length, what).toBeLessThan(whole / 8);
      }
      if (what.includes('marked read')) {
        // One run a list, but for the list the change falls in, which has two: the
        // runs either side of it, each copied in one go.
        const lists = workspaceKeys.filter((k) => state[k].length > 0).length;
        expect(last.kept).toBe(lists + 1);
      }
    }
    // The same state again keeps everything and encodes no record.
    await send({ ...state });
    expect(store.text).toBe(serializeWorkspace(state));
  });

  it('keeps a huge message unchanged and cuts it in pieces when it changes', async () => {
    const store = storedFile();
    const send = createWorkspaceSender(store.send, native);
    const body = 'é'.repeat(longTextLength) + '\u{1F600}' + 'x'.repeat(longTextLength);
    const huge = makeEmail({ id: 'huge', bodyText: body });
    let state: WorkspaceState = {
      ...seedWorkspace(),
      emails: [makeEmail({ id: 'a' }), huge, makeEmail({ id: 'b' })],
    };
    await send(state);
    state = { ...state, emails: [makeEmail({ id: 'c' }), ...state.emails] };
    await send(state);
    expect(store.text).toBe(serializeWorkspace(state));
    expect(store.sends[1].text.length).toBeLessThan(longTextLength);
    state = {
      ...state,
      emails: state.emails.map((e) => (e.id === 'huge' ? { ...e, bodyText: body + '!' } : e)),
    };
    await send(state);
    expect(store.text).toBe(serializeWorkspace(state));
  });

  it('sends the whole text when the file was replaced meanwhile, or the kept save was refused', async () => {
    const store = storedFile();
    const send = createWorkspaceSender(store.send, native);
    let state = mailbox(500);
    await send(state);
    store.replaceByHand('{"emails":[]}');
    state = { ...state, emails: state.emails.slice(1) };
    await expect(send(state)).resolves.toBeUndefined();
    expect(store.text).toBe(serializeWorkspace(state));
    expect(store.sends.slice(-2).map((s) => s.kept > 0)).toEqual([true, false]);

    store.refuseNext = true;
    state = { ...state, emails: state.emails.slice(1) };
    await send(state);
    expect(store.text).toBe(serializeWorkspace(state));
    // And the next change builds on that whole save.
    state = { ...state, emails: state.emails.slice(1) };
    await send(state);
    expect(store.sends[store.sends.length - 1].kept).toBeGreaterThan(0);
    expect(store.text).toBe(serializeWorkspace(state));
  });

  it('fails when the whole text fails too, and starts whole after a failure', async () => {
    const store = storedFile();
    const send = createWorkspaceSender(store.send, native);
    let state = mailbox(200);
    await send(state);
    store.failAll = true;
    state = { ...state, emails: state.emails.slice(1) };
    await expect(send(state)).rejects.toContain('os error 28');
    store.failAll = false;
    await send(state);
    expect(store.sends[store.sends.length - 1].kept).toBe(0);
    expect(store.text).toBe(serializeWorkspace(state));
  });

  it('always sends the whole text outside the desktop shell', async () => {
    const store = storedFile();
    const send = createWorkspaceSender(store.send, () => false);
    let state = mailbox(50);
    await send(state);
    state = { ...state, emails: state.emails.slice(1) };
    await send(state);
    expect(store.sends.map((s) => s.kept)).toEqual([0, 0]);
    expect(store.text).toBe(serializeWorkspace(state));
  });
});

describe('utf8Length', () => {
  it.each([
    ['', 0],
    ['plain', 5],
    ['é', 2],
    ['✉', 3],
    ['\u{1F600}', 4],
    ['a\ud800b', 5],
    ['\udc00', 3],
  ])('%j takes %i bytes, as the encoder writes it', (text, bytes) => {
    expect(utf8Length(text)).toBe(bytes);
    expect(encoder.encode(text).length).toBe(bytes);
  });
});
