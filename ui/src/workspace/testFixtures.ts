// Small records for tests: a complete message with every required field, to be
// overridden field by field.

import type { Email } from './types';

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
