// The account wizard's form: its start values, the rules that fill fields from other
// fields (address, detection, presets) and the records and test arguments it builds.

import type { ConnectionTestParams } from '../../bridge/commands';
import type { ConnectionTestResult, MailSettings, OAuthResult } from '../../bridge/types';
import { googleImapHost, googleSmtpHost, presetHosts, sandboxPresetAddress } from '../../settings';
import type { Account, OAuthToken, ServerSettings } from '../../workspace/types';
import { isGoogleAddress, passwordToUse } from './passwordRule';

export type WizardTab = 'google' | 'corporate' | 'presets';
export type Security = 'SSL/TLS' | 'STARTTLS' | 'None';
export const securityValues: Security[] = ['SSL/TLS', 'STARTTLS', 'None'];

export interface Outcome {
  ok: boolean;
  message: string;
}

export interface WizardForm {
  tab: WizardTab;
  googleEmail: string;
  appPassword: string;
  googleName: string;
  /** The user typed the Google display name (and has not emptied it again). */
  googleNameTyped: boolean;
  clientId: string;
  clientSecret: string;
  corpEmail: string;
  corpName: string;
  corpPassword: string;
  protocol: 'imap' | 'pop3';
  inHost: string;
  inPort: number;
  inSecurity: Security;
  inUsername: string;
  sameCredentials: boolean;
  outHost: string;
  outPort: number;
  outSecurity: Security;
  smtpUsername: string;
  smtpPassword: string;
  allowInsecureSsl: boolean;
  color: string;
}

export const initialWizardForm: WizardForm = {
  tab: 'google',
  googleEmail: '',
  appPassword: '',
  googleName: '',
  googleNameTyped: false,
  clientId: '',
  clientSecret: '',
  corpEmail: '',
  corpName: '',
  corpPassword: '',
  protocol: 'imap',
  inHost: '',
  inPort: 993,
  inSecurity: 'SSL/TLS',
  inUsername: '',
  sameCredentials: true,
  outHost: '',
  outPort: 465,
  outSecurity: 'SSL/TLS',
  smtpUsername: '',
  smtpPassword: '',
  allowInsecureSsl: false,
  color: '#3B82F6',
};

/** The name a Google account gets from its address: the part before "@", else "Gmail". */
export function nameFromAddress(address: string): string {
  const local = address.split('@')[0];
  return local === '' ? 'Gmail' : local;
}

/** A new Google address; the display name follows it until the user types one. */
export function withGoogleAddress(form: WizardForm, address: string): WizardForm {
  return {
    ...form,
    googleEmail: address,
    googleName: form.googleNameTyped ? form.googleName : nameFromAddress(address),
  };
}

/** A typed display name; emptying it hands the name back to the address. */
export function withGoogleName(form: WizardForm, name: string): WizardForm {
  return { ...form, googleName: name, googleNameTyped: name !== '' };
}

export function withProtocol(form: WizardForm, protocol: 'imap' | 'pop3'): WizardForm {
  return { ...form, protocol, inPort: protocol === 'imap' ? 993 : 995 };
}

export function asSecurity(value: string): Security {
  return (securityValues as string[]).includes(value) ? (value as Security) : 'SSL/TLS';
}

/** What a successful detection fills in. */
export function withDetection(form: WizardForm, s: MailSettings): WizardForm {
  const username = s.suggested_username !== '' ? s.suggested_username : form.corpEmail.trim();
  return {
    ...form,
    corpName: form.corpName === '' ? s.provider_name.split('(')[0].trim() : form.corpName,
    inHost: s.incoming_host,
    inPort: s.incoming_port,
    inSecurity: asSecurity(s.incoming_security),
    outHost: s.outgoing_host,
    outPort: s.outgoing_port,
    outSecurity: asSecurity(s.outgoing_security),
    inUsername: username,
    smtpUsername: username,
  };
}

export interface Preset {
  id: 'hostinger' | 'microsoft' | 'icloud' | 'zoho' | 'mailpit';
  name: string;
  line: string;
  displayName: string;
  inHost: string;
  inPort: number;
  inSecurity: Security;
  outHost: string;
  outPort: number;
  outSecurity: Security;
  color: string;
  /** The address the preset sets; only the sandbox has one. */
  address?: string;
}

const provider = (
  id: Exclude<Preset['id'], 'mailpit'>,
  name: string,
  displayName: string,
  outPort: number,
  outSecurity: Security,
  color: string,
  line?: string,
): Preset => {
  const hosts = presetHosts[id];
  return {
    id,
    name,
    line: line ?? `${hosts.imap} (993) · ${hosts.smtp} (${outPort})`,
    displayName,
    inHost: hosts.imap,
    inPort: 993,
    inSecurity: 'SSL/TLS',
    outHost: hosts.smtp,
    outPort,
    outSecurity,
    color,
  };
};

export const presets: Preset[] = [
  provider(
    'hostinger',
    'Hostinger Business Mail',
    'Hostinger Business Mail',
    465,
    'SSL/TLS',
    '#7C3AED',
  ),
  provider('microsoft', 'Microsoft 365 / Outlook', 'Microsoft 365', 587, 'STARTTLS', '#0284C7'),
  provider(
    'icloud',
    'Apple iCloud Mail',
    'Apple iCloud Mail',
    587,
    'STARTTLS',
    '#6366F1',
    `${presetHosts.icloud.imap} (993) · App-specific password required`,
  ),
  provider('zoho', 'Zoho Mail', 'Zoho Mail', 465, 'SSL/TLS', '#059669'),
  {
    id: 'mailpit',
    name: 'Local Mailpit Sandbox',
    line: '127.0.0.1:8025 / 1025 for instant zero-cloud dev',
    displayName: 'Local Kestle Sandbox (Mailpit)',
    inHost: '127.0.0.1',
    inPort: 8025,
    inSecurity: 'None',
    outHost: '127.0.0.1',
    outPort: 1025,
    outSecurity: 'None',
    color: '#F97316',
    address: sandboxPresetAddress,
  },
];

/** A chosen preset: its servers, name and colour; protocol, usernames and password stay. */
export function withPreset(form: WizardForm, p: Preset): WizardForm {
  return {
    ...form,
    tab: 'corporate',
    corpName: p.displayName,
    corpEmail: p.address ?? form.corpEmail,
    inHost: p.inHost,
    inPort: p.inPort,
    inSecurity: p.inSecurity,
    outHost: p.outHost,
    outPort: p.outPort,
    outSecurity: p.outSecurity,
    color: p.color,
  };
}

const googleServer = (protocol: 'imap' | 'smtp', email: string): ServerSettings => ({
  protocol,
  host: protocol === 'imap' ? googleImapHost : googleSmtpHost,
  port: protocol === 'imap' ? 993 : 465,
  security: 'SSL/TLS',
  username: email,
});

export const googlePreflightId = 'test-google-preflight';
export const corpPreflightId = 'test-corp-preflight';
export const corpSmtpPreflightId = 'test-corp-smtp';

/** The Google IMAP test of an address and app password under one id. */
export function googleTestArgs(form: WizardForm, accountId: string): ConnectionTestParams {
  return {
    accountId,
    host: googleImapHost,
    port: 993,
    security: 'SSL/TLS',
    username: form.googleEmail.trim(),
    password: form.appPassword,
  };
}

/** The test passed in the sense the record's status uses. */
export const googleVerified = (r: ConnectionTestResult) => r.ok && r.authenticated;

export function googleAccount(form: WizardForm, id: string, r: ConnectionTestResult): Account {
  const email = form.googleEmail.trim();
  const verified = googleVerified(r);
  return {
    id,
    name: form.googleName.trim() || email,
    email,
    type: 'google',
    color: form.color,
    unreadCount: 0,
    syncStatus: verified ? 'synced' : 'error',
    lastSynced: verified ? 'Verified TLS' : 'Credential check needed',
    authType: 'app_password',
    incomingServer: googleServer('imap', email),
    outgoingServer: googleServer('smtp', email),
  };
}

/** The token set handed to the secret store after a sign-in. */
export function signInToken(form: WizardForm, r: OAuthResult): OAuthToken {
  const token: OAuthToken = { accessToken: r.access_token ?? '' };
  if (r.refresh_token) token.refreshToken = r.refresh_token;
  if (form.clientId.trim()) token.clientId = form.clientId.trim();
  if (form.clientSecret.trim()) token.clientSecret = form.clientSecret.trim();
  return token;
}

/** `nameAtPress`: the display name as it stood when the sign-in button was pressed. */
export function signInAccount(form: WizardForm, id: string, nameAtPress: string): Account {
  const email = form.googleEmail.trim();
  return {
    id,
    name: nameAtPress.trim() || email || 'Gmail',
    email,
    type: 'google',
    color: '#EF4444',
    unreadCount: 0,
    syncStatus: 'synced',
    lastSynced: 'OAuth2 Authorized',
    authType: 'oauth2',
    incomingServer: googleServer('imap', email),
    outgoingServer: googleServer('smtp', email),
  };
}

const incomingUsername = (form: WizardForm) => form.inUsername.trim() || form.corpEmail.trim();
const noneWhenEmpty = (text: string) => (text === '' ? null : text);

/** The corporate tab's mailbox password as it is stored and tested; empty means none. */
export const mailboxPassword = (form: WizardForm) =>
  passwordToUse(form.corpPassword, isGoogleAddress(form.corpEmail));
const separateSmtpPassword = (form: WizardForm) =>
  passwordToUse(form.smtpPassword, isGoogleAddress(form.corpEmail));

/**
 * The form once an account was added: its secrets and login names belong to that
 * account and must never reach the next one's server; the rest stays for the next.
 */
export function afterAdd(form: WizardForm): WizardForm {
  return {
    ...form,
    appPassword: '',
    clientSecret: '',
    corpPassword: '',
    smtpPassword: '',
    inUsername: '',
    smtpUsername: '',
  };
}

/** The IMAP test of the corporate tab, under the preflight id or the new account's. */
export function corpImapArgs(form: WizardForm, accountId: string): ConnectionTestParams {
  return {
    accountId,
    host: form.inHost.trim(),
    port: form.inPort,
    security: form.inSecurity,
    username: incomingUsername(form),
    password: noneWhenEmpty(mailboxPassword(form)),
    allowInsecureSsl: form.allowInsecureSsl,
  };
}

export function corpSmtpArgs(form: WizardForm): ConnectionTestParams {
  const same = form.sameCredentials;
  return {
    accountId: corpSmtpPreflightId,
    host: form.outHost.trim(),
    port: form.outPort,
    security: form.outSecurity,
    username: same ? incomingUsername(form) : form.smtpUsername.trim() || form.corpEmail.trim(),
    password: noneWhenEmpty(same ? mailboxPassword(form) : separateSmtpPassword(form)),
    allowInsecureSsl: form.allowInsecureSsl,
  };
}

export function corporateAccount(form: WizardForm, id: string, r: ConnectionTestResult): Account {
  const email = form.corpEmail.trim();
  const username = incomingUsername(form);
  const allow = form.allowInsecureSsl;
  return {
    id,
    name: form.corpName.trim() || email,
    email,
    type: form.protocol,
    color: form.color,
    unreadCount: 0,
    syncStatus: r.ok ? 'synced' : 'error',
    lastSynced: r.ok ? 'Verified' : 'Pending authentication',
    authType: 'password',
    allowInsecureSsl: allow,
    incomingServer: {
      protocol: form.protocol,
      host: form.inHost.trim(),
      port: form.inPort,
      security: form.inSecurity,
      username,
      allowInsecureSsl: allow,
    },
    outgoingServer: {
      protocol: 'smtp',
      host: form.outHost.trim() || form.inHost.trim(),
      port: form.outPort,
      security: form.outSecurity,
      username: form.sameCredentials ? username : form.smtpUsername.trim() || email,
      allowInsecureSsl: allow,
    },
  };
}

/** The account already in the list under this address, if any. */
export function existingAccount(accounts: Account[], address: string): Account | undefined {
  const wanted = address.trim().toLowerCase();
  if (wanted === '') return undefined;
  return accounts.find((a) => a.email.trim().toLowerCase() === wanted);
}

export const alreadyAddedText = (address: string) =>
  `An account for ${address.trim()} already exists. Open Accounts to change it.`;

/** Text of a rejected command call. */
export const errorText = (error: unknown) =>
  typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
