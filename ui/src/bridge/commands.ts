// The page's only way to the native side: one call function and a wrapper per command.
// Outside the desktop shell (a plain browser preview) every wrapper answers from a
// fallback that does no real work and never rejects.

import { hostingSmtpHost } from '../settings';
import type { Account, OAuthToken } from '../workspace/types';
import { guessMailSettings } from './guessMailSettings';
import type {
  ConnectionTestResult,
  MailSettings,
  MeshStatus,
  OAuthResult,
  SavedDownload,
  SendResult,
  ShellBridge,
  SyncResult,
} from './types';

export const workspaceStorageKey = 'kestle_pendrel_workspace_v1';

function shellBridge(): ShellBridge | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.__PENDREL_IPC__ ?? window.__PENDREL_BRIDGE__;
}

/** Asked afresh on every call: the shell may install its bridge after the page loads. */
export function isNativeShell(): boolean {
  if (typeof window === 'undefined') return false;
  return window.__PENDREL_IPC__ !== undefined || window.__PENDREL_BRIDGE__ !== undefined;
}

/** Resolves with the command's JSON answer or rejects with its error text. */
export function invokeCommand<T = unknown>(
  cmd: string,
  args: object = {},
  options?: unknown,
): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return Promise.reject('The desktop command bridge is not available.');
  return bridge.invoke(cmd, args, options) as Promise<T>;
}

/**
 * Hands the shell work to finish before a quit ends the process (the window is hidden
 * meanwhile). Outside the shell nothing ends the page that way, so nothing is kept.
 */
export function whenQuitting(work: () => Promise<unknown>): void {
  shellBridge()?.whenQuitting?.(work);
}

// Secrets of the browser preview live in this map only, so a reload forgets them.
interface MemorySecret {
  secret: string;
  token?: OAuthToken;
}
const memorySecrets = new Map<string, MemorySecret>();

export async function saveAccountSecret(
  accountId: string,
  secret: string,
  oauthToken?: OAuthToken,
): Promise<true> {
  if (!isNativeShell()) {
    const entry = memorySecrets.get(accountId) ?? { secret: '' };
    // Mirrors the native store: a token hand-over with an empty secret keeps the password.
    if (secret.trim() !== '') entry.secret = secret;
    else if (!oauthToken) entry.secret = '';
    if (oauthToken) entry.token = isEmptyToken(oauthToken) ? undefined : oauthToken;
    memorySecrets.set(accountId, entry);
    return true;
  }
  const args: Record<string, unknown> = { accountId, secret };
  if (oauthToken) args.oauthToken = oauthToken;
  return invokeCommand<true>('save_account_secret', args);
}

// A token set that holds nothing: the store removes its entry rather than keep it.
const forgottenToken: OAuthToken = { accessToken: '' };
const isEmptyToken = (t: OAuthToken) =>
  t.accessToken === '' && !t.refreshToken && !t.clientId && !t.clientSecret;

/**
 * Removes every secret the store holds for an account: an empty secret clears its
 * password (and a legacy file entry), a token set that holds nothing removes its
 * sign-in tokens. Either failing rejects with the store's error text.
 */
export async function forgetAccountSecrets(accountId: string): Promise<true> {
  await saveAccountSecret(accountId, '');
  return saveAccountSecret(accountId, '', forgottenToken);
}

export async function hasAccountSecrets(accountIds: string[]): Promise<Record<string, boolean>> {
  if (!isNativeShell()) {
    const presence: Record<string, boolean> = {};
    for (const id of accountIds) {
      const entry = memorySecrets.get(id);
      presence[id] = entry !== undefined && (entry.secret !== '' || entry.token !== undefined);
    }
    return presence;
  }
  return invokeCommand('has_account_secrets', { accountIds });
}

/**
 * A stored document holding very long texts (a huge message's body), as the shell
 * hands it over: `document` is its text with null in each such text's place, and each
 * of `texts` is a path (keys and indices from the document) with the text found there.
 * Parsing the rest and putting the texts back gives what parsing the whole text gives,
 * without one parse of a text the size of the file on the page's main thread.
 */
export interface SplitDocument {
  document: string;
  texts: [path: (string | number)[], text: string][];
}

/** The stored document's text, or the same document with its long texts apart. */
export type StoredText = string | SplitDocument;

export async function loadWorkspace(): Promise<StoredText | null> {
  if (!isNativeShell()) {
    try {
      return window.localStorage.getItem(workspaceStorageKey);
    } catch {
      return null; // storage switched off in this browser: start on the seeds
    }
  }
  return invokeCommand<StoredText | null>('load_workspace_state');
}

const iterable = <T>(it: Iterator<T>): Iterable<T> => ({ [Symbol.iterator]: () => it });

/**
 * What a save may say beside its text: its own id, and the id of the save whose file it
 * builds on with the runs of that file it keeps (offset and length in bytes, each in
 * the place of a NUL in the text). The shell refuses such a save when that file is no
 * longer the one on disk.
 */
export interface SaveReuse {
  saveId: string;
  keptFrom?: string;
  kept?: number[];
}

/**
 * `stateJson` is the document text, or its pieces in order: the shell then takes it in
 * slices as the pieces are made (a large document never holds up the page in one task).
 * The browser preview stores the text whole; it is never given kept runs.
 */
export async function saveWorkspace(
  stateJson: string | Iterator<string>,
  reuse?: SaveReuse,
): Promise<true> {
  if (!isNativeShell()) {
    try {
      const text = typeof stateJson === 'string' ? stateJson : [...iterable(stateJson)].join('');
      window.localStorage.setItem(workspaceStorageKey, text);
    } catch {
      // Storage full or switched off: the preview keeps working in memory.
    }
    return true;
  }
  return invokeCommand<true>('save_workspace_state', { stateJson, ...reuse });
}

export interface ConnectionTestParams {
  accountId: string;
  host: string;
  port: number;
  security: string;
  username: string;
  password?: string | null;
  allowInsecureSsl?: boolean;
  oauthToken?: string | null;
}

function connectionArgs(p: ConnectionTestParams) {
  return {
    accountId: p.accountId,
    host: p.host,
    port: p.port,
    security: p.security,
    username: p.username,
    password: p.password ? p.password : null,
    allowInsecureSsl: p.allowInsecureSsl ?? false,
    oauthToken: p.oauthToken ? p.oauthToken : null,
  };
}

function hasCredential(p: ConnectionTestParams): boolean {
  return Boolean(p.password) || Boolean(p.oauthToken);
}

export async function testImapConnection(p: ConnectionTestParams): Promise<ConnectionTestResult> {
  if (!isNativeShell()) {
    return {
      ok: true,
      latency_ms: 42,
      status_message:
        'Socket ' +
        p.host +
        ':' +
        p.port +
        ' configured (the TLS probe needs the Kestle Pendrel desktop build).',
      authenticated: hasCredential(p),
    };
  }
  return invokeCommand('imap_test_connection', connectionArgs(p));
}

export async function testSmtpConnection(p: ConnectionTestParams): Promise<ConnectionTestResult> {
  if (!isNativeShell()) {
    return {
      ok: true,
      latency_ms: 38,
      status_message: 'SMTP socket ' + p.host + ':' + p.port + ' ready (browser simulation).',
      authenticated: hasCredential(p),
    };
  }
  return invokeCommand('smtp_test_connection', connectionArgs(p));
}

export interface SyncParams {
  accountId: string;
  email: string;
  host: string;
  port: number;
  security: string;
  username: string;
  maxMessages?: number;
  allowInsecureSsl?: boolean;
  oauthToken?: string | null;
}

export async function syncImapAccount(p: SyncParams): Promise<SyncResult> {
  if (!isNativeShell()) {
    return {
      account_id: p.accountId,
      ok: false,
      source: 'web',
      status_message: 'Run inside native Kestle Pendrel desktop app for live IMAPS/Mailpit sync.',
      emails: [],
    };
  }
  return invokeCommand('imap_sync_account', {
    accountId: p.accountId,
    email: p.email,
    host: p.host,
    port: p.port,
    security: p.security,
    username: p.username,
    maxMessages: p.maxMessages ?? 20,
    allowInsecureSsl: p.allowInsecureSsl ?? false,
    oauthToken: p.oauthToken ? p.oauthToken : null,
  });
}

function isAccountRecord(value: object): value is Account {
  return 'incomingServer' in value || 'outgoingServer' in value || 'email' in value;
}

/** The argument object of `smtp_send_email` for a message sent from an account. */
export function buildSendArgs(
  account: Account,
  to?: string[],
  cc?: string[],
  subject?: string,
  bodyHtml?: string,
  requestReadReceipt?: boolean,
): Record<string, unknown> {
  const out = account.outgoingServer;
  return {
    accountId: account.id,
    fromName: account.name ? account.name : account.email,
    fromEmail: account.email,
    to: to ?? [],
    cc: cc ?? [],
    subject: subject ? subject : '(No Subject)',
    bodyHtml: bodyHtml ?? '',
    smtpHost: out?.host ? out.host : hostingSmtpHost,
    smtpPort: out?.port ? out.port : 465,
    smtpSecurity: out?.security ? out.security : 'SSL/TLS',
    smtpUsername: out?.username ? out.username : account.email,
    requestReadReceipt: Boolean(requestReadReceipt),
    allowInsecureSsl: out?.allowInsecureSsl ?? account.allowInsecureSsl ?? false,
    // Account records carry no token; the native side takes the stored one.
    oauthToken: null,
  };
}

export async function sendEmail(
  accountOrArgs: Account | Record<string, unknown>,
  to?: string[],
  cc?: string[],
  subject?: string,
  bodyHtml?: string,
  requestReadReceipt?: boolean,
): Promise<SendResult> {
  if (!isNativeShell()) {
    return {
      ok: true,
      transport: 'browser-preview',
      status_message:
        'Message queued locally. Sending through SMTPS and the Mailpit sandbox needs the Kestle Pendrel desktop build.',
    };
  }
  const args = isAccountRecord(accountOrArgs)
    ? buildSendArgs(accountOrArgs, to, cc, subject, bodyHtml, requestReadReceipt)
    : accountOrArgs;
  return invokeCommand('smtp_send_email', args);
}

export async function detectMailSettings(email: string): Promise<MailSettings> {
  if (!isNativeShell()) return guessMailSettings(email);
  return invokeCommand('autodiscover_mail_settings', { email });
}

export async function openExternalUrl(url: string): Promise<true> {
  if (!isNativeShell()) {
    window.open(url, '_blank', 'noopener,noreferrer');
    return true;
  }
  return invokeCommand<true>('open_external_url', { url });
}

function offerDownload(name: string, text: string, type: string) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

/**
 * Saves a text as a new file in the user's Downloads folder and resolves with the name
 * it was written under (the native side makes the suggestion a plain file name and
 * numbers it when the name is taken), or rejects with why it could not be written.
 * Outside the desktop shell the browser is offered the file as a download.
 */
export async function saveDownload(
  fileName: string,
  text: string,
  type: string,
): Promise<SavedDownload> {
  if (!isNativeShell()) {
    offerDownload(fileName, text, type);
    return { file_name: fileName, path: null };
  }
  return invokeCommand<SavedDownload>('save_download', { fileName, text });
}

export async function startGoogleOAuth(
  clientId?: string | null,
  clientSecret?: string | null,
): Promise<OAuthResult> {
  if (!isNativeShell()) {
    return {
      ok: false,
      access_token: null,
      refresh_token: null,
      email: null,
      error: 'Google OAuth requires the native Kestle Pendrel binary.',
    };
  }
  return invokeCommand('start_google_oauth', {
    clientId: clientId ? clientId : null,
    clientSecret: clientSecret ? clientSecret : null,
  });
}

export async function probeMesh(): Promise<MeshStatus | null> {
  if (!isNativeShell()) return null;
  return invokeCommand('probe_kestle_mesh');
}
