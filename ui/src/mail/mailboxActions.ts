// The mailbox operations of the application root, as pure functions over its state.
// Every change returns a new state built from the state it is given, so App can apply
// it as a functional update and answers that arrive late never undo newer changes.

import { googleImapHost, googleWebmailDomain, hostingImapHost } from '../settings';
import type { SyncParams } from '../bridge/commands';
import { escapeHtmlText } from './htmlText';
import { includesLowered } from './caseless';
import type { SendResult, SyncResult } from '../bridge/types';
import type { Account, Attachment, Email, Rule, WorkspaceState } from '../workspace/types';

/** The nine persisted lists plus the two pieces of mailbox state that change with them. */
export interface RootState extends WorkspaceState {
  selectedEmailId: string | null;
  lastTrashed: Email | null;
}

export interface FolderCounts {
  allInboxes: number;
  outbox: number;
  trash: number;
  drafts: number;
  junk: number;
  unread: number;
  flagged: number;
}

/** What the composer hands to App on Send. */
export interface OutgoingMessage {
  accountId: string;
  to: string[];
  cc: string[];
  subject: string;
  bodyHtml: string;
  /** The Body as typed, line breaks kept: the Sent record's text and preview. */
  bodyText: string;
  attachments: Attachment[];
  requestReadReceipt: boolean;
}

const exactFolders = new Set(['inbox', 'sent', 'drafts', 'archive', 'trash', 'junk', 'outbox']);

export function visibleEmails(
  emails: readonly Email[],
  selectedAccountId: string,
  selectedFolder: string,
  searchQuery: string,
): Email[] {
  let list =
    selectedAccountId === 'all'
      ? [...emails]
      : emails.filter((e) => e.accountId === selectedAccountId);
  if (selectedFolder === 'unread') list = list.filter((e) => !e.isRead);
  else if (selectedFolder === 'flagged') list = list.filter((e) => e.isFlagged);
  else if (selectedFolder === 'pinned') list = list.filter((e) => e.isPinned === true);
  else if (exactFolders.has(selectedFolder)) list = list.filter((e) => e.folder === selectedFolder);
  if (searchQuery.trim() !== '') {
    const needle = searchQuery.toLowerCase();
    list = list.filter((e) =>
      [e.subject, e.from?.name, e.from?.email, e.bodyText].some((field) =>
        includesLowered(field ?? '', needle),
      ),
    );
  }
  return list;
}

export function folderCounts(emails: readonly Email[]): FolderCounts {
  const counts: FolderCounts = {
    allInboxes: 0,
    outbox: 0,
    trash: 0,
    drafts: 0,
    junk: 0,
    unread: 0,
    flagged: 0,
  };
  for (const e of emails) {
    if (e.folder === 'inbox' && !e.isRead) counts.allInboxes++;
    if (e.folder === 'trash') counts.trash++;
    if (e.folder === 'drafts') counts.drafts++;
    if (e.folder === 'junk') counts.junk++;
    if (!e.isRead) counts.unread++;
    if (e.isFlagged) counts.flagged++;
  }
  return counts;
}

export function findEmail(state: RootState, id: string | null): Email | null {
  if (id === null) return null;
  return state.emails.find((e) => e.id === id) ?? null;
}

function updateEmail(state: RootState, id: string, change: (e: Email) => Email): RootState {
  if (!state.emails.some((e) => e.id === id)) return state;
  return { ...state, emails: state.emails.map((e) => (e.id === id ? change(e) : e)) };
}

/** New ids go in front in the order received; messages already held stay exactly as they are. */
export function mergeSyncedEmails(state: RootState, incoming: readonly Email[]): RootState {
  const held = new Set(state.emails.map((e) => e.id));
  const fresh: Email[] = [];
  for (const e of incoming) {
    if (held.has(e.id)) continue;
    held.add(e.id);
    fresh.push(e);
  }
  // An answer whose messages are all held still selects the first one when none is.
  if (fresh.length === 0) {
    if (incoming.length === 0 || state.selectedEmailId !== null || state.emails.length === 0)
      return state;
    return { ...state, selectedEmailId: state.emails[0].id };
  }
  const emails = [...fresh, ...state.emails];
  return { ...state, emails, selectedEmailId: state.selectedEmailId ?? emails[0].id };
}

export function selectEmail(state: RootState, id: string): RootState {
  const next = { ...state, selectedEmailId: id };
  const email = findEmail(state, id);
  // Re-selecting a read message changes no list, so it costs no save.
  if (!email || email.isRead) return next;
  return updateEmail(next, id, (e) => ({ ...e, isRead: true }));
}

export function toggleStar(state: RootState, id: string): RootState {
  return updateEmail(state, id, (e) => ({ ...e, isStarred: !e.isStarred }));
}

export function togglePin(state: RootState): RootState {
  if (state.selectedEmailId === null) return state;
  return updateEmail(state, state.selectedEmailId, (e) => ({ ...e, isPinned: !e.isPinned }));
}

export function moveEmail(state: RootState, id: string, folder: string): RootState {
  return updateEmail(state, id, (e) => ({ ...e, folder }));
}

export function trashEmail(state: RootState, id: string): RootState {
  const email = findEmail(state, id);
  if (!email) return state;
  return { ...moveEmail(state, id, 'trash'), lastTrashed: email };
}

/** Undo always files the message in the inbox, wherever it was deleted from. */
export function undoTrash(state: RootState): RootState {
  if (!state.lastTrashed) return state;
  return { ...moveEmail(state, state.lastTrashed.id, 'inbox'), lastTrashed: null };
}

export function makeBlockRule(
  sender: { name: string; email: string },
  now: number = Date.now(),
): Rule {
  const address = sender.email.toLowerCase().trim();
  return {
    id: 'rule-block-' + String(Math.floor(now)),
    name: 'Block ' + (sender.name ? sender.name : address),
    enabled: true,
    matchType: 'all',
    conditions: { senderContains: address },
    actions: { moveToFolder: 'junk', markAsRead: true },
  };
}

export function moveToJunk(
  state: RootState,
  id: string,
  block: boolean,
  now: number = Date.now(),
): RootState {
  const email = findEmail(state, id);
  if (!email) return state;
  const moved = moveEmail(state, id, 'junk');
  return block ? { ...moved, rules: [makeBlockRule(email.from, now), ...moved.rules] } : moved;
}

export function reclassifyEmail(state: RootState, id: string, category: string): RootState {
  return updateEmail(state, id, (e) => ({
    ...e,
    category,
    autoCategorized: { category, confidence: 1, reason: 'Manually categorized by user' },
  }));
}

export function confirmReadReceipt(
  state: RootState,
  id: string,
  now: Date = new Date(),
): RootState {
  return updateEmail(state, id, (e) => ({
    ...e,
    readReceipt: {
      requested: true,
      status: 'read',
      readAt: now.toISOString(),
      recipientEmail: e.readReceipt?.recipientEmail || e.to[0] || '',
    },
  }));
}

export type EmptyableFolder = 'trash' | 'junk';

export function countInFolder(emails: readonly Email[], folder: string): number {
  return emails.reduce((n, e) => n + (e.folder === folder ? 1 : 0), 0);
}

export function emptyFolder(
  state: RootState,
  folder: EmptyableFolder,
): { state: RootState; purged: number } {
  const kept = state.emails.filter((e) => e.folder !== folder);
  const purged = state.emails.length - kept.length;
  const selected = findEmail(state, state.selectedEmailId);
  let selectedEmailId = state.selectedEmailId;
  if (selected && selected.folder === folder) {
    selectedEmailId = kept.find((e) => e.folder === 'inbox')?.id ?? null;
  }
  return { state: { ...state, emails: kept, selectedEmailId }, purged };
}

export const emptyFolderTexts = {
  trash: { title: 'Trash', already: 'Trash is already empty.' },
  junk: { title: 'Junk Email', already: 'Junk folder is already empty.' },
} as const;

export function emptiedToast(folder: EmptyableFolder, purged: number): string {
  return (
    (folder === 'trash' ? 'Trash' : 'Junk') +
    ' emptied: permanently purged ' +
    purged +
    ' conversation(s).'
  );
}

/**
 * The second received message of the inbox, or the only one: a card for the user's
 * own message would offer to answer the user. Received: no own account sent it.
 */
export function testNotificationEmail(
  emails: readonly Email[],
  accounts: readonly Account[],
): Email | null {
  const own = new Set(accounts.map((a) => a.email.trim().toLowerCase()));
  const received = emails.filter(
    (e) => e.folder === 'inbox' && !own.has((e.from?.email ?? '').trim().toLowerCase()),
  );
  return received[1] ?? received[0] ?? null;
}

export const noNotificationToast = 'No received message in the inbox to show as a notification.';

export function fallbackImapHost(address: string): string {
  return address.endsWith('@' + googleWebmailDomain) ? googleImapHost : hostingImapHost;
}

export function syncArgs(account: Account, maxMessages: number): SyncParams {
  const incoming = account.incomingServer;
  return {
    accountId: account.id,
    email: account.email,
    host: incoming?.host || fallbackImapHost(account.email),
    port: incoming?.port || 993,
    security: incoming?.security || 'SSL/TLS',
    username: incoming?.username || account.email,
    allowInsecureSsl: incoming?.allowInsecureSsl ?? account.allowInsecureSsl ?? false,
    maxMessages,
  };
}

/** The message of a rejection: the error's own message, else the rejected value. */
export function errorText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === 'object' && 'message' in reason)
    return String((reason as { message: unknown }).message);
  return String(reason);
}

/** Local time of day, two-digit hours and minutes, in the user's locale. */
export function clockText(now: Date): string {
  return now.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
}

/** How the asynchronous operations reach App's state and the command client. */
export interface MailboxEffects {
  update: (change: (state: RootState) => RootState) => void;
  setSyncing: (syncing: boolean) => void;
  setLastSyncText: (text: string) => void;
  toast: (text: string) => void;
  syncImapAccount: (params: SyncParams) => Promise<SyncResult>;
  sendEmail: (
    account: Account,
    to: string[],
    cc: string[],
    subject: string,
    bodyHtml: string,
    requestReadReceipt?: boolean,
  ) => Promise<SendResult>;
  toUiEmail: (message: SyncResult['emails'][number], account: Account) => Email;
  now?: () => Date;
}

/** Accounts one after another; a rejection drops the whole run's messages. */
export async function syncAllAccounts(
  fx: MailboxEffects,
  accounts: readonly Account[],
): Promise<void> {
  const now = fx.now ?? (() => new Date());
  fx.setSyncing(true);
  try {
    const collected: Email[] = [];
    let lastStatus = '';
    // A partial synchronisation is said even when other messages came: the
    // messages it brought would otherwise pass for all there is.
    const partial: string[] = [];
    for (const account of accounts) {
      const result = await fx.syncImapAccount(syncArgs(account, 20));
      lastStatus = result.status_message ?? '';
      if ((result.missing ?? 0) > 0) partial.push(account.email + ': ' + lastStatus);
      for (const m of result.emails ?? []) collected.push(fx.toUiEmail(m, account));
    }
    const time = clockText(now());
    fx.update((s) => {
      const merged = collected.length > 0 ? mergeSyncedEmails(s, collected) : s;
      return { ...merged, accounts: merged.accounts.map((a) => ({ ...a, lastSynced: time })) };
    });
    fx.setLastSyncText(time);
    if (partial.length > 0) fx.toast(partial.join(' '));
    else if (collected.length === 0 && lastStatus !== '') fx.toast(lastStatus);
  } catch (reason) {
    fx.toast('Sync error: ' + errorText(reason));
  } finally {
    fx.setSyncing(false);
  }
}

export async function syncAccount(fx: MailboxEffects, account: Account): Promise<void> {
  const now = fx.now ?? (() => new Date());
  fx.setSyncing(true);
  try {
    const result = await fx.syncImapAccount(syncArgs(account, 25));
    const incoming = (result.emails ?? []).map((m) => fx.toUiEmail(m, account));
    const time = clockText(now());
    fx.update((s) => {
      const merged = mergeSyncedEmails(s, incoming);
      return {
        ...merged,
        accounts: merged.accounts.map((a) =>
          a.id === account.id
            ? { ...a, lastSynced: time, ...(result.ok ? { syncStatus: 'synced' } : {}) }
            : a,
        ),
      };
    });
    fx.setLastSyncText(time);
    fx.toast(result.status_message);
  } catch (reason) {
    fx.toast('Sync error for ' + account.email + ': ' + errorText(reason));
  } finally {
    fx.setSyncing(false);
  }
}

function sendingAccount(accounts: readonly Account[], accountId: string): Account | undefined {
  return accounts.find((a) => a.id === accountId) ?? accounts[0];
}

export function sentRecord(message: OutgoingMessage, account: Account, now: Date): Email {
  // The typed text, not the HTML with its tags cut out: that would show the
  // escapes ("&lt;", "&amp;") and run the lines together.
  const text = message.bodyText;
  const record: Email = {
    id: 'msg-' + String(now.getTime()),
    accountId: account.id,
    accountName: account.name,
    accountColor: account.color,
    from: { name: account.name, email: account.email },
    to: message.to,
    cc: message.cc,
    subject: message.subject,
    preview: text.slice(0, 100),
    bodyHtml: message.bodyHtml,
    bodyText: text,
    date: now.toISOString(),
    isRead: true,
    isStarred: false,
    isFlagged: false,
    category: 'primary',
    folder: 'sent',
    tags: [{ name: 'Outbox', color: '#10B981' }],
    hasAttachments: message.attachments.length > 0,
    attachments: message.attachments,
    requestReadReceipt: message.requestReadReceipt,
  };
  if (message.requestReadReceipt) {
    record.readReceipt = {
      requested: true,
      status: 'pending',
      recipientEmail: message.to[0] || account.email,
    };
  }
  return record;
}

/** The record goes in first and stays, whatever the send answers. */
export async function sendComposedEmail(
  fx: MailboxEffects,
  accounts: readonly Account[],
  message: OutgoingMessage,
): Promise<void> {
  const account = sendingAccount(accounts, message.accountId);
  if (!account) return;
  const record = sentRecord(message, account, (fx.now ?? (() => new Date()))());
  fx.update((s) => ({ ...s, emails: [record, ...s.emails] }));
  try {
    const result = await fx.sendEmail(
      account,
      message.to,
      message.cc,
      message.subject,
      message.bodyHtml,
      message.requestReadReceipt,
    );
    fx.toast(result.status_message);
  } catch (reason) {
    fx.toast('SMTP notice: ' + errorText(reason));
  }
}

export function replySubject(subject: string): string {
  return subject.startsWith('Re:') ? subject : 'Re: ' + subject;
}

export function forwardSubject(subject: string): string {
  return subject.startsWith('Fwd:') ? subject : 'Fwd: ' + subject;
}

export function quickReplyRecord(
  original: Email,
  text: string,
  account: Account,
  now: Date,
): Email {
  return {
    id: 'reply-' + String(now.getTime()),
    accountId: account.id,
    accountName: account.name,
    accountColor: account.color,
    from: { name: account.name, email: account.email },
    to: [original.from.email],
    subject: replySubject(original.subject),
    preview: text.slice(0, 80),
    bodyHtml: quickReplyHtml(text),
    bodyText: text,
    date: now.toISOString(),
    isRead: true,
    isStarred: false,
    isFlagged: false,
    category: 'primary',
    folder: 'sent',
    tags: [],
    hasAttachments: false,
  };
}

// The typed reply is text: "2 < 3" or a quoted "Name <address>" must reach the reader
// whole, so it is escaped before its line breaks become markup.
export function quickReplyHtml(text: string): string {
  return '<p>' + escapeHtmlText(text).replace(/\r\n|\r|\n/g, '<br/>') + '</p>';
}

export async function sendQuickReply(
  fx: MailboxEffects,
  accounts: readonly Account[],
  original: Email,
  text: string,
): Promise<void> {
  const account = sendingAccount(accounts, original.accountId);
  if (!account) return;
  const record = quickReplyRecord(original, text, account, (fx.now ?? (() => new Date()))());
  fx.update((s) => ({ ...s, emails: [record, ...s.emails] }));
  try {
    const result = await fx.sendEmail(account, record.to, [], record.subject, record.bodyHtml);
    fx.toast(result.status_message);
  } catch (reason) {
    fx.toast('Quick reply queued locally (' + errorText(reason) + ')');
  }
}
