import { describe, expect, it } from 'vitest';
import { googleImapHost, hostingImapHost, presetHosts, sandboxPresetAddress } from '../../settings';
import { makeAccount } from '../../workspace/testFixtures';
import type { Account } from '../../workspace/types';
import { formFromAccount, savedRecord, testArgs, typedPassword } from './managerForm';
import {
  corporateAccount,
  existingAccount,
  initialWizardForm,
  presets,
  withDetection,
  withGoogleAddress,
  withGoogleName,
  withPreset,
  withProtocol,
  type WizardForm,
} from './wizardForm';

const typeIn = (form: WizardForm, text: string) =>
  [...text].reduce((f, _, i) => withGoogleAddress(f, text.slice(0, i + 1)), form);

describe('the Google display name', () => {
  it('follows the address typed letter by letter until a name is typed', () => {
    const f = typeIn(initialWizardForm, 'ada@gmail.com');
    expect(f.googleName).toBe('ada');
    const named = withGoogleName(f, 'Work');
    expect(withGoogleAddress(named, 'bob@gmail.com').googleName).toBe('Work');
  });

  it('falls back to "Gmail" for an address without a local part', () => {
    expect(withGoogleAddress(initialWizardForm, '@gmail.com').googleName).toBe('Gmail');
  });

  it('follows the address again once the typed name is emptied', () => {
    const emptied = withGoogleName(withGoogleName(initialWizardForm, 'Work'), '');
    expect(withGoogleAddress(emptied, 'eve@x.org').googleName).toBe('eve');
  });
});

describe('presets and detection', () => {
  it('a preset fills servers, name and colour and keeps the protocol, usernames and password', () => {
    const typed: WizardForm = {
      ...withProtocol(initialWizardForm, 'pop3'),
      corpName: 'Mine',
      corpEmail: 'me@corp.test',
      corpPassword: 'pw',
      inUsername: 'me',
    };
    const ms = withPreset(
      typed,
      presets.find((p) => p.id === 'microsoft')!,
    );
    expect(ms).toMatchObject({
      tab: 'corporate',
      corpName: 'Microsoft 365',
      corpEmail: 'me@corp.test',
      protocol: 'pop3',
      inPort: 993, // the preset's port, not POP3's 995
      inHost: presetHosts.microsoft.imap,
      outHost: presetHosts.microsoft.smtp,
      outPort: 587,
      outSecurity: 'STARTTLS',
      corpPassword: 'pw',
      inUsername: 'me',
      color: '#0284C7',
    });
  });

  it('the sandbox preset sets its address and a record with loopback servers and no security', () => {
    const f = withPreset(
      initialWizardForm,
      presets.find((p) => p.id === 'mailpit')!,
    );
    const a = corporateAccount(f, 'acc-1', {
      ok: true,
      authenticated: false,
      latency_ms: 1,
      status_message: '',
    });
    expect(a.email).toBe(sandboxPresetAddress);
    expect(a.incomingServer).toMatchObject({ host: '127.0.0.1', port: 8025, security: 'None' });
    expect(a.outgoingServer).toMatchObject({ host: '127.0.0.1', port: 1025, security: 'None' });
    expect(a.syncStatus).toBe('synced');
  });

  it('detection names the account only when no name is there and fills both usernames', () => {
    const settings = {
      domain: 'corp.test',
      provider: 'corporate',
      provider_name: 'Corporate IMAP/SMTP (corp.test)',
      incoming_host: 'mail.corp.test',
      incoming_port: 143,
      incoming_security: 'STARTTLS',
      outgoing_host: 'smtp.corp.test',
      outgoing_port: 587,
      outgoing_security: 'STARTTLS',
      suggested_username: '',
      auth_type: 'password',
      detected_mx: [],
    };
    const f = withDetection({ ...initialWizardForm, corpEmail: ' me@corp.test ' }, settings);
    expect(f).toMatchObject({
      corpName: 'Corporate IMAP/SMTP',
      inHost: 'mail.corp.test',
      inPort: 143,
      inSecurity: 'STARTTLS',
      inUsername: 'me@corp.test',
      smtpUsername: 'me@corp.test',
    });
    expect(withDetection({ ...f, corpName: 'Kept' }, settings).corpName).toBe('Kept');
  });

  it('finds an existing account by address whatever its case and surrounding blanks', () => {
    const accounts = [{ id: 'a', email: 'Me@Corp.test' } as Account];
    expect(existingAccount(accounts, ' me@corp.TEST ')?.id).toBe('a');
    expect(existingAccount(accounts, 'other@corp.test')).toBeUndefined();
  });
});

describe('the white-space rule of passwords', () => {
  const google = makeAccount({ id: 'g', email: 'a@gmail.com', type: 'google' });
  const corp = makeAccount({ id: 'c', email: 'a@corp.test', type: 'imap' });

  it.each([
    [google.type, google, 'abcd efgh\tijkl mnop', 'abcdefghijklmnop'],
    [corp.type, corp, '  correct horse battery  ', '  correct horse battery  '],
    [corp.type, corp, '   ', ''],
    [google.type, google, ' ', ''],
  ])('%s: %j is kept as %j', (_type, account, typed, kept) => {
    expect(typedPassword(account, typed)).toBe(kept);
  });

  it('a test from the open form sends the typed password and the port as it stands', () => {
    const f = { ...formFromAccount(corp), password: ' pass phrase ', inPort: 0 };
    expect(testArgs(corp, f)).toMatchObject({ password: ' pass phrase ', port: 0 });
    expect(savedRecord(corp, f).incomingServer?.port).toBe(993);
    expect(testArgs(corp, null)).toMatchObject({ password: null, host: hostingImapHost });
  });

  it('the form of a Google account without servers offers Google hosts', () => {
    expect(formFromAccount(google).inHost).toBe(googleImapHost);
  });
});
