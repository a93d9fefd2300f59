import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ownerName } from '../../settings';
import type { RootState } from '../../mail/mailboxActions';
import { makeAccount, makeEmail } from '../../workspace/testFixtures';
import type { Email, Template } from '../../workspace/types';
import {
  aiDraftFields,
  forwardFields,
  notificationFields,
  replyFields,
  templateFields,
} from './composerOpeners';
import { makeRecordCallbacks } from './recordCallbacks';
import { modalDialogShown, shortcutFor } from './shortcuts';
import { useToast } from './useToast';

afterEach(() => vi.useRealTimers());

describe('toasts', () => {
  it("two toasts 1 s apart: the earlier one's timer leaves the later one its full 4 s", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useToast());
    act(() => result.current.showToast('one'));
    act(() => vi.advanceTimersByTime(1000));
    act(() => result.current.showToast('two'));
    expect(result.current.toast).toBe('two');
    act(() => vi.advanceTimersByTime(3000));
    expect(result.current.toast).toBe('two');
    act(() => vi.advanceTimersByTime(999));
    expect(result.current.toast).toBe('two');
    act(() => vi.advanceTimersByTime(1));
    expect(result.current.toast).toBeNull();
  });

  it('offers Undo only on the toast that asked for it', () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useToast());
    act(() => result.current.showToast('Email moved to Trash.', { undo: true }));
    expect(result.current.toastOffersUndo).toBe(true);
    act(() => result.current.showToast('Trash emptied: permanently purged 1 conversation(s).'));
    expect(result.current.toastOffersUndo).toBe(false);
    act(() => vi.advanceTimersByTime(4000));
    expect(result.current.toast).toBeNull();
    expect(result.current.toastOffersUndo).toBe(false);
  });

  it('alerts and toasts neither displace nor clear each other', () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => useToast());
    act(() => result.current.showToast('Email moved to Trash.', { undo: true }));
    act(() => result.current.showAlert('not saved'));
    expect(result.current.toast).toBe('Email moved to Trash.');
    expect(result.current.toastOffersUndo).toBe(true);
    expect(result.current.alert).toBe('not saved');
    act(() => vi.advanceTimersByTime(4000));
    expect(result.current.toast).toBeNull();
    expect(result.current.alert).toBe('not saved');
    act(() => vi.advanceTimersByTime(6000));
    expect(result.current.alert).toBeNull();
  });
});

const mail: Email = makeEmail({
  id: 'm',
  accountId: 'a',
  accountName: 'A',
  from: { name: 'Ada Lovelace', email: 'ada@x.test' },
  to: ['b@x.test', 'c@x.test'],
  subject: 'Plans',
  preview: '',
  bodyText: 'the text',
  date: '2026-10-14T09:00:00Z',
  isRead: true,
});
const when = new Date(mail.date).toLocaleString();

describe('composer openers', () => {
  it('reply and forward bodies', () => {
    expect(replyFields(mail)).toEqual({
      to: 'ada@x.test',
      subject: 'Re: Plans',
      body: `\n\n--- Original Message ---\nFrom: Ada Lovelace <ada@x.test>\nDate: ${when}\nSubject: Plans\n\nthe text`,
    });
    expect(forwardFields({ ...mail, subject: 'Fwd: Plans' })).toEqual({
      to: '',
      subject: 'Fwd: Plans',
      body: `\n\n---------- Forwarded message ---------\nFrom: Ada Lovelace <ada@x.test>\nDate: ${when}\nSubject: Fwd: Plans\nTo: b@x.test, c@x.test\n\nthe text`,
    });
    expect(notificationFields({ ...mail, subject: 'Re: Plans' }).body).toBe(
      '\n\n--- Original Message ---\nFrom: Ada Lovelace <ada@x.test>\nSubject: Re: Plans\n\nthe text',
    );
    expect(notificationFields({ ...mail, subject: 'Re: Plans' }).subject).toBe('Re: Plans');
  });

  it.each([
    [mail, { to: 'ada@x.test', subject: 'Re: Plans', body: 'draft' }],
    [null, { to: '', subject: 'Response', body: 'draft' }],
  ])('AI draft %#', (selected, fields) => {
    expect(aiDraftFields(selected, 'draft')).toEqual(fields);
  });

  it('templates fill the variables, leaving {{sender_first_name}}', () => {
    const t: Template = {
      id: 't',
      title: 'T',
      category: 'General',
      shortcut: '',
      subject: 'On {{subject}}',
      body: 'Hi {{name}} / {{sender_first_name}} / {{subject}} / {{my_name}} / {{name}}',
    };
    expect(templateFields(t, mail)).toEqual({
      to: 'ada@x.test',
      subject: 'On Plans',
      body: `Hi Ada / {{sender_first_name}} / Plans / ${ownerName} / Ada`,
    });
    expect(templateFields(t, null).subject).toBe('On ');
  });
});

describe('shortcuts', () => {
  const on = (tagName: string) => ({ tagName }) as unknown as EventTarget;
  it.each([
    ['c', 'DIV', 'compose'],
    ['C', 'BODY', 'compose'],
    ['c', 'INPUT', null],
    ['e', 'TEXTAREA', null],
    ['#', 'DIV', 'trash'],
    ['Delete', 'DIV', 'trash'],
    ['?', 'DIV', 'shortcuts'],
    ['4', 'DIV', null],
    ['x', 'DIV', null],
  ])('%s on %s → %s', (key, tag, action) => {
    expect(shortcutFor({ key, target: on(tag) })).toBe(action);
  });

  it.each([
    ['a select', '<select><option>x</option></select>', 'select'],
    ['an editable region', '<div contenteditable="true"><p>x</p></div>', 'p'],
    ['a plain-text editable region', '<div contenteditable="plaintext-only">x</div>', 'div'],
  ])('keys typed into %s stay there', (_, html, selector) => {
    document.body.innerHTML = html;
    const target = document.body.querySelector(selector)!;
    expect(shortcutFor({ key: 'c', target })).toBeNull();
    expect(shortcutFor({ key: 'e', target })).toBeNull();
  });

  it('a region marked not editable keeps the shortcuts', () => {
    document.body.innerHTML = '<div contenteditable="false"><span>x</span></div>';
    expect(shortcutFor({ key: 'e', target: document.body.querySelector('span') })).toBe('archive');
  });

  it('nothing acts behind an open modal dialog but the key that closes it', () => {
    document.body.innerHTML = '<div id="row"></div>';
    const target = document.getElementById('row');
    expect(modalDialogShown()).toBe(false);
    expect(shortcutFor({ key: '#', target })).toBe('trash');
    document.body.insertAdjacentHTML('beforeend', '<div role="dialog" aria-modal="true"></div>');
    expect(modalDialogShown()).toBe(true);
    for (const key of ['e', '#', 'Delete', 'c', '?', '1', 'm', 'o'])
      expect(shortcutFor({ key, target }, ['page'])).toBeNull();
    expect(shortcutFor({ key: 'M', target }, ['monitor'])).toBe('toggleMonitor');
    expect(shortcutFor({ key: 'o', target }, ['monitor'])).toBeNull();
    expect(shortcutFor({ key: 'e', target }, ['shortcuts'])).toBeNull();
  });
});

describe('record callbacks', () => {
  function harness(state: Partial<RootState>) {
    let s = {
      accounts: [],
      contacts: [],
      events: [],
      tasks: [],
      signatures: [],
      signatureAssignments: [],
      ...state,
    } as unknown as RootState;
    const toasts: string[] = [];
    const tones: (string | undefined)[] = [];
    const removed: string[] = [];
    const forgotten: string[] = [];
    let refusal: string | null = null;
    const cb = makeRecordCallbacks({
      update: (f) => (s = f(s)),
      current: () => s,
      toast: (t, tone) => {
        toasts.push(t);
        tones.push(tone);
      },
      onAccountRemoved: (id) => removed.push(id),
      forgetSecrets: async (id) => {
        if (refusal !== null) throw refusal;
        forgotten.push(id);
      },
    });
    const refuse = (text: string) => (refusal = text);
    return { cb, toasts, tones, removed, forgotten, refuse, get: () => s };
  }
  const acc = (id: string) => makeAccount({ id, name: 'N' + id, email: id + '@x.test' });

  it('an account whose test failed is added with a warning that carries the server text', () => {
    const h = harness({ accounts: [acc('a')] });
    h.cb.onAddAccount(acc('b'), 'IMAP auth failed: Login denied');
    h.cb.onAddAccount(acc('c'));
    expect(h.get().accounts.map((a) => a.id)).toEqual(['a', 'b', 'c']);
    expect(h.toasts).toEqual([
      'Account "Nb" added, but its connection test failed: IMAP auth failed: Login denied',
      'Account "Nc" added with unified inbox synchronization.',
    ]);
    expect(h.tones).toEqual(['warning', undefined]);
  });

  it('the last account cannot be deleted, and keeps its secrets', async () => {
    const h = harness({ accounts: [acc('only')] });
    await h.cb.onDeleteAccount('only');
    expect(h.get().accounts).toHaveLength(1);
    expect(h.toasts).toEqual(['Cannot delete the last remaining account.']);
    expect(h.removed).toEqual([]);
    expect(h.forgotten).toEqual([]);
  });

  it('deleting another account forgets its secrets, names its address and resets a selection on it', async () => {
    const h = harness({ accounts: [acc('a'), acc('b')] });
    await h.cb.onDeleteAccount('b');
    expect(h.forgotten).toEqual(['b']);
    expect(h.get().accounts.map((a) => a.id)).toEqual(['a']);
    expect(h.toasts).toEqual(['Account "b@x.test" removed from sync.']);
    expect(h.removed).toEqual(['b']);
  });

  it('an account whose secrets cannot be removed stays, and the toast says why', async () => {
    const h = harness({ accounts: [acc('a'), acc('b')] });
    h.refuse('Cannot prompt: the keyring is locked');
    await h.cb.onDeleteAccount('b');
    expect(h.get().accounts.map((a) => a.id)).toEqual(['a', 'b']);
    expect(h.removed).toEqual([]);
    expect(h.toasts).toEqual([
      'Account "b@x.test" was kept: its stored password could not be removed: Cannot prompt: the keyring is locked',
    ]);
    expect(h.tones).toEqual(['warning']);
  });

  it('an imported file goes in front in file order with one toast; no toast claims a sync', () => {
    const con = (id: string) =>
      ({ id, name: 'P' + id, email: id + '@x.test', category: 'Work', source: 'local' }) as const;
    const h = harness({ contacts: [con('old')] });
    h.cb.onImportContacts([con('i1'), con('i2'), con('i3')], 2);
    h.cb.onImportContacts([con('j1')]);
    h.cb.onImportContacts([]);
    h.cb.onAddContact(con('n'));
    h.cb.onUpdateContact({ ...con('n'), name: 'Renamed' });
    h.cb.onAddEvent({ id: 'e', title: 'Review' } as RootState['events'][number]);
    expect(h.get().contacts.map((c) => c.id)).toEqual(['n', 'j1', 'i1', 'i2', 'i3', 'old']);
    expect(h.toasts).toEqual([
      '3 contacts imported; 2 cards without a name or an address skipped.',
      'Contact "Pj1" imported.',
      'Contact "Pn" saved.',
      'Contact "Renamed" saved.',
      'Calendar event "Review" saved.',
    ]);
  });

  it('deleting a signature clears it from the assignments', () => {
    const h = harness({
      signatures: [{ id: 's1', name: 'Sig' } as RootState['signatures'][number]],
      signatureAssignments: [
        { accountId: 'a', newEmailSignatureId: 's1', replyEmailSignatureId: 's2' },
        { accountId: 'b', replyEmailSignatureId: 's1' },
      ],
    });
    h.cb.onDeleteSignature('s1');
    expect(h.get().signatureAssignments).toEqual([
      { accountId: 'a', replyEmailSignatureId: 's2' },
      { accountId: 'b' },
    ]);
    expect(h.toasts).toEqual(['Signature "Sig" deleted.']);
  });

  it('a missing record is named by its id; tasks from a message have their own text', () => {
    const h = harness({});
    h.cb.onDeleteTask('task-9');
    h.cb.onAddTaskFromMessage({
      id: 't',
      title: 'Call',
      dueDate: '2026-10-15',
      completed: false,
      priority: 'low',
      listName: 'x',
    });
    expect(h.toasts).toEqual(['Task "task-9" deleted.', 'Action item "Call" added to Tasks.']);
    expect(h.get().tasks.map((t) => t.id)).toEqual(['t']);
  });
});
