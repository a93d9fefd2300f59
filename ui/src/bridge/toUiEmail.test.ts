import { describe, expect, it } from 'vitest';
import { makeAccount } from '../workspace/testFixtures';
import type { Account } from '../workspace/types';
import { toUiEmail } from './toUiEmail';
import type { SyncedEmail } from './types';

const account: Account = makeAccount({ id: 'acc-7', email: 'me@x', color: '#112233' });

const synced: SyncedEmail = {
  id: 'imap-acc-7-12',
  account_id: 'someone-else',
  from_name: 'Ann Lee',
  from_email: 'ann@x',
  to: ['me@x'],
  cc: ['c@x'],
  subject: 'S',
  preview: 'P',
  body_html: '<p>H</p>',
  body_text: 'T',
  date: '2026-10-14T09:00:00Z',
  is_read: true,
  folder: 'INBOX.Sub',
};

describe('toUiEmail', () => {
  it('maps every field and takes the account passed in', () => {
    expect(toUiEmail(synced, account)).toStrictEqual({
      id: 'imap-acc-7-12',
      accountId: 'acc-7',
      accountName: 'Work',
      accountColor: '#112233',
      from: { name: 'Ann Lee', email: 'ann@x' },
      to: ['me@x'],
      cc: ['c@x'],
      subject: 'S',
      preview: 'P',
      bodyHtml: '<p>H</p>',
      bodyText: 'T',
      date: '2026-10-14T09:00:00Z',
      isRead: true,
      isStarred: false,
      isFlagged: false,
      category: 'primary',
      folder: 'INBOX.Sub',
      tags: [],
      hasAttachments: false,
    });
  });

  it('falls back to the address, leaves out an empty cc and files an empty folder in the inbox', () => {
    const e = toUiEmail({ ...synced, from_name: '', cc: [], folder: '' }, account);
    expect(e.from.name).toBe('ann@x');
    expect('cc' in e).toBe(false);
    expect(e.folder).toBe('inbox');
    expect(JSON.stringify(e)).not.toContain('null');
  });
});
