// Turns a message of the native synchronisation into the page's own record.

import type { Account, Email } from '../workspace/types';
import type { SyncedEmail } from './types';

export function toUiEmail(m: SyncedEmail, account: Account): Email {
  return {
    id: m.id,
    accountId: account.id,
    accountName: account.name,
    accountColor: account.color,
    from: { name: m.from_name ? m.from_name : m.from_email, email: m.from_email },
    to: m.to,
    // Stored records leave optional fields out rather than writing them empty.
    ...(m.cc && m.cc.length > 0 ? { cc: m.cc } : {}),
    subject: m.subject,
    preview: m.preview,
    bodyHtml: m.body_html,
    bodyText: m.body_text,
    date: m.date,
    isRead: m.is_read,
    isStarred: false,
    isFlagged: false,
    category: 'primary',
    folder: m.folder ? m.folder : 'inbox',
    tags: [],
    hasAttachments: false,
  };
}
