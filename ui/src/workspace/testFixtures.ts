// Small records for tests: a complete message, account, signature or synchronised message with
// every required field, to be overridden field by field.

import type { SyncedEmail } from '../bridge/types';
import type { Account, Email, Signature, Task } from './types';

export function makeEmail(extra: Partial<Email> = {}): Email {
  return {
    id: 'm1',
    accountId: 'acc-1',
    accountName: 'Work',
    accountColor: '#000000',
    from: { name: 'Ann Lee', email: 'ann@x.test' },
    to: ['me@x.test'],
    subject: 'Subject',
    preview: 'preview',
    bodyHtml: '',
    bodyText: 'body',
    date: '2026-10-14T12:00:00Z',
    isRead: false,
    isStarred: false,
    isFlagged: false,
    category: 'primary',
    folder: 'inbox',
    tags: [],
    hasAttachments: false,
    ...extra,
  };
}

// One of several messages in a list: its sender, sender address and subject carry
// its id, so each row can be told apart on screen and in results.
export function makeNumberedEmail(id: string, extra: Partial<Email> = {}): Email {
  return makeEmail({
    id,
    from: { name: 'Sender ' + id, email: id + '@example.org' },
    to: ['me@example.org'],
    subject: 'Subject ' + id,
    ...extra,
  });
}

export function makeAccount(extra: Partial<Account> = {}): Account {
  return {
    id: 'acc-1',
    name: 'Work',
    email: 'me@x.test',
    type: 'imap',
    color: '#000000',
    unreadCount: 0,
    syncStatus: 'synced',
    lastSynced: 'Ready to sync',
    ...extra,
  };
}

/** A signature named after its id, whose HTML and text name the id too. */
export function makeSignature(id: string, extra: Partial<Signature> = {}): Signature {
  return {
    id,
    name: 'Sig ' + id,
    contentHtml: '<i>' + id + '</i>',
    contentText: 'text ' + id,
    isDefault: false,
    assignedAccountIds: [],
    updatedAt: '2026-10-14T09:00:00Z',
    ...extra,
  };
}

export function makeSyncedEmail(extra: Partial<SyncedEmail> = {}): SyncedEmail {
  return {
    id: 'imap-acc-1-1',
    account_id: 'acc-1',
    from_name: 'Ann Lee',
    from_email: 'ann@x.test',
    to: ['me@x.test'],
    cc: [],
    subject: 'Subject',
    preview: 'preview',
    body_html: '',
    body_text: 'body',
    date: '2026-10-14T12:00:00Z',
    is_read: false,
    folder: '',
    ...extra,
  };
}

export function makeTask(id: string, extra: Partial<Task> = {}): Task {
  return {
    id,
    title: 'Task ' + id,
    dueDate: '2026-10-14',
    completed: false,
    priority: 'medium',
    listName: 'General',
    ...extra,
  };
}
