import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hostingSmtpHost } from '../settings';
import { makeAccount } from '../workspace/testFixtures';
import type { Account } from '../workspace/types';
import {
  detectMailSettings,
  forgetAccountSecrets,
  hasAccountSecrets,
  invokeCommand,
  isNativeShell,
  loadWorkspace,
  openExternalUrl,
  saveDownload,
  probeMesh,
  saveAccountSecret,
  saveWorkspace,
  sendEmail,
  startGoogleOAuth,
  syncImapAccount,
  testImapConnection,
  testSmtpConnection,
  workspaceStorageKey,
} from './commands';

type Invoke = (cmd: string, args: object, options?: unknown) => Promise<unknown>;

function installShell(name: '__PENDREL_IPC__' | '__PENDREL_BRIDGE__', answer: unknown = true) {
  const invoke = vi.fn<Invoke>(async () => answer);
  window[name] = { invoke };
  return invoke;
}

function removeShell() {
  delete window.__PENDREL_IPC__;
  delete window.__PENDREL_BRIDGE__;
}

const plainAccount: Account = makeAccount({ name: '', email: 'me@example.org' });

beforeEach(removeShell);
afterEach(() => {
  removeShell();
  window.localStorage.clear();
});

describe('shell detection', () => {
  it.each(['__PENDREL_IPC__', '__PENDREL_BRIDGE__'] as const)(
    'finds the bridge under %s and asks afresh on every call',
    async (name) => {
      expect(isNativeShell()).toBe(false);
      const invoke = installShell(name, 'stored');
      expect(isNativeShell()).toBe(true);
      await expect(loadWorkspace()).resolves.toBe('stored');
      expect(invoke).toHaveBeenCalledWith('load_workspace_state', {}, undefined);
      removeShell();
      expect(isNativeShell()).toBe(false);
      await expect(loadWorkspace()).resolves.toBeNull();
    },
  );

  it('passes the options value through and sends an empty object when none is given', async () => {
    const invoke = installShell('__PENDREL_IPC__');
    await invokeCommand('probe_kestle_mesh', undefined, { id: 7 });
    expect(invoke).toHaveBeenCalledWith('probe_kestle_mesh', {}, { id: 7 });
  });

  it('rejects with the native error text unchanged', async () => {
    const text = 'invalid args `url` for command `open_external_url`: missing';
    window.__PENDREL_BRIDGE__ = { invoke: () => Promise.reject(text) };
    await expect(openExternalUrl('x')).rejects.toBe(text);
  });
});

describe('argument objects sent inside the shell', () => {
  const conn = { accountId: 'a', host: 'h', port: 993, security: 'SSL/TLS', username: 'u' };
  const sync = { ...conn, email: 'e@x' };
  const sent = (extra: object) => ({ ...conn, ...extra });

  it.each<[string, () => Promise<unknown>, string, object]>([
    ['secret without token', () => saveAccountSecret('a', 's'), 'save_account_secret', { accountId: 'a', secret: 's' }],
    [
      'secret with token',
      () => saveAccountSecret('a', '', { accessToken: 't' }),
      'save_account_secret',
      { accountId: 'a', secret: '', oauthToken: { accessToken: 't' } },
    ],
    ['presence', () => hasAccountSecrets(['a', 'b']), 'has_account_secrets', { accountIds: ['a', 'b'] }],
    ['save workspace', () => saveWorkspace('{}'), 'save_workspace_state', { stateJson: '{}' }],
    [
      'imap test, empty password and no flag',
      () => testImapConnection({ ...conn, password: '' }),
      'imap_test_connection',
      sent({ password: null, allowInsecureSsl: false, oauthToken: null }),
    ],
    [
      'smtp test with password, flag and token',
      () => testSmtpConnection({ ...conn, password: 'pw', allowInsecureSsl: true, oauthToken: 'tok' }),
      'smtp_test_connection',
      sent({ password: 'pw', allowInsecureSsl: true, oauthToken: 'tok' }),
    ],
    [
      'sync without limit',
      () => syncImapAccount(sync),
      'imap_sync_account',
      { ...sync, maxMessages: 20, allowInsecureSsl: false, oauthToken: null },
    ],
    [
      'sync with limit',
      () => syncImapAccount({ ...sync, maxMessages: 5, allowInsecureSsl: true }),
      'imap_sync_account',
      { ...sync, maxMessages: 5, allowInsecureSsl: true, oauthToken: null },
    ],
    ['detect', () => detectMailSettings('a@b.c'), 'autodiscover_mail_settings', { email: 'a@b.c' }],
    ['open link', () => openExternalUrl('https://x.test/'), 'open_external_url', { url: 'https://x.test/' }],
    ['oauth, empty texts', () => startGoogleOAuth('', undefined), 'start_google_oauth', { clientId: null, clientSecret: null }],
    ['oauth, given texts', () => startGoogleOAuth('id', 'sec'), 'start_google_oauth', { clientId: 'id', clientSecret: 'sec' }],
    ['mesh', () => probeMesh(), 'probe_kestle_mesh', {}],
    ['save a file', () => saveDownload('Ann_Lee.vcf', 'BEGIN:VCARD', 'text/vcard'), 'save_download', { fileName: 'Ann_Lee.vcf', text: 'BEGIN:VCARD' }],
  ])('%s', async (_name, call, cmd, args) => {
    const invoke = installShell('__PENDREL_BRIDGE__');
    await call();
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke.mock.calls[0][0]).toBe(cmd);
    expect(invoke.mock.calls[0][1]).toStrictEqual(args);
  });

  it('builds the send arguments from an account without an outgoing server', async () => {
    const invoke = installShell('__PENDREL_BRIDGE__', { ok: true });
    await sendEmail(plainAccount, ['to@x'], undefined, '', '<p>x</p>');
    expect(invoke.mock.calls[0][0]).toBe('smtp_send_email');
    expect(invoke.mock.calls[0][1]).toStrictEqual({
      accountId: 'acc-1',
      fromName: 'me@example.org',
      fromEmail: 'me@example.org',
      to: ['to@x'],
      cc: [],
      subject: '(No Subject)',
      bodyHtml: '<p>x</p>',
      smtpHost: hostingSmtpHost,
      smtpPort: 465,
      smtpSecurity: 'SSL/TLS',
      smtpUsername: 'me@example.org',
      requestReadReceipt: false,
      allowInsecureSsl: false,
      oauthToken: null,
    });
  });

  it('takes the outgoing server and the flags in their order of precedence', async () => {
    const invoke = installShell('__PENDREL_BRIDGE__', { ok: true });
    const account: Account = {
      ...plainAccount,
      name: 'Me',
      allowInsecureSsl: true,
      outgoingServer: { protocol: 'smtp', host: 'smtp.x', port: 587, security: 'STARTTLS', username: 'me', allowInsecureSsl: false },
    };
    await sendEmail(account, [], ['cc@x'], 'Hi', undefined, true);
    expect(invoke.mock.calls[0][1]).toMatchObject({
      fromName: 'Me',
      cc: ['cc@x'],
      subject: 'Hi',
      bodyHtml: '',
      smtpHost: 'smtp.x',
      smtpPort: 587,
      smtpSecurity: 'STARTTLS',
      smtpUsername: 'me',
      requestReadReceipt: true,
      allowInsecureSsl: false,
    });
    await sendEmail({ ...account, outgoingServer: { ...account.outgoingServer!, allowInsecureSsl: undefined } });
    expect(invoke.mock.calls[1][1]).toMatchObject({ allowInsecureSsl: true });
  });

  it('sends a ready argument object unchanged', async () => {
    const invoke = installShell('__PENDREL_BRIDGE__', { ok: true });
    const ready = { accountId: 'x', smtpHost: 'h', subject: '' };
    await sendEmail(ready, ['ignored']);
    expect(invoke.mock.calls[0][1]).toBe(ready);
  });
});

describe('browser fallbacks', () => {
  it('keeps the workspace text in local storage', async () => {
    await expect(loadWorkspace()).resolves.toBeNull();
    await expect(saveWorkspace('{"a":1}')).resolves.toBe(true);
    expect(window.localStorage.getItem(workspaceStorageKey)).toBe('{"a":1}');
    await expect(loadWorkspace()).resolves.toBe('{"a":1}');
    // A document given in pieces is stored as one text.
    await expect(saveWorkspace(['{"b":', '[1,', '2]}'][Symbol.iterator]())).resolves.toBe(true);
    await expect(loadWorkspace()).resolves.toBe('{"b":[1,2]}');
  });

  it('forgets an account with two saves: the password, then a token set holding nothing', async () => {
    const invoke = installShell('__PENDREL_IPC__');
    await expect(forgetAccountSecrets('acc-1')).resolves.toBe(true);
    expect(invoke.mock.calls.map((c) => [c[0], c[1]])).toStrictEqual([
      ['save_account_secret', { accountId: 'acc-1', secret: '' }],
      ['save_account_secret', { accountId: 'acc-1', secret: '', oauthToken: { accessToken: '' } }],
    ]);
    // The first refusal is the answer; nothing more is tried.
    invoke.mockReset();
    invoke.mockRejectedValueOnce('The desktop secret service refused the operation');
    await expect(forgetAccountSecrets('acc-1')).rejects.toBe(
      'The desktop secret service refused the operation',
    );
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('keeps secrets in page memory only', async () => {
    const before = { ...window.localStorage };
    await saveAccountSecret('pw', 'secret');
    await saveAccountSecret('tok', '', { accessToken: 'a' });
    await saveAccountSecret('blank', '   ');
    await saveAccountSecret('cleared', 'x');
    await saveAccountSecret('cleared', '');
    await saveAccountSecret('forgotten', 'pw', { accessToken: 'a' });
    await forgetAccountSecrets('forgotten');
    await expect(
      hasAccountSecrets(['pw', 'tok', 'blank', 'cleared', 'forgotten', 'none']),
    ).resolves.toStrictEqual({
      pw: true,
      tok: true,
      blank: false,
      cleared: false,
      forgotten: false,
      none: false,
    });
    expect({ ...window.localStorage }).toStrictEqual(before);
  });

  it('answers the connection tests, sync, send, sign-in and probe without real work', async () => {
    const conn = { accountId: 'a', host: 'mail.x', port: 993, security: 'SSL/TLS', username: 'u' };
    const imap = await testImapConnection(conn);
    expect(imap).toMatchObject({ ok: true, latency_ms: 42, authenticated: false });
    expect(imap.status_message.startsWith('Socket mail.x:993 configured')).toBe(true);
    await expect(testSmtpConnection({ ...conn, port: 465, password: 'p' })).resolves.toStrictEqual({
      ok: true,
      latency_ms: 38,
      status_message: 'SMTP socket mail.x:465 ready (browser simulation).',
      authenticated: true,
    });
    await expect(syncImapAccount({ ...conn, email: 'e' })).resolves.toStrictEqual({
      account_id: 'a',
      ok: false,
      source: 'web',
      status_message: 'Run inside native Kestle Pendrel desktop app for live IMAPS/Mailpit sync.',
      emails: [],
    });
    await expect(sendEmail(plainAccount)).resolves.toMatchObject({ ok: true, transport: 'browser-preview' });
    await expect(startGoogleOAuth('id')).resolves.toStrictEqual({
      ok: false,
      access_token: null,
      refresh_token: null,
      email: null,
      error: 'Google OAuth requires the native Kestle Pendrel binary.',
    });
    await expect(probeMesh()).resolves.toBeNull();
  });

  it('opens links in a new tab', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(openExternalUrl('https://x.test/')).resolves.toBe(true);
    expect(open).toHaveBeenCalledWith('https://x.test/', '_blank', 'noopener,noreferrer');
    open.mockRestore();
  });
});
