// The account manager's form: what it shows for an account, the record a Save makes,
// the password a Save stores and the arguments of a connection test.

import type { ConnectionTestParams } from '../../bridge/commands';
import {
  googleImapHost,
  googleSmtpHost,
  googleWebmailDomain,
  hostingImapHost,
  hostingSmtpHost,
} from '../../settings';
import type { Account } from '../../workspace/types';
import { passwordToUse } from './passwordRule';

export const accountPalette = [
  '#F97316',
  '#0EA5E9',
  '#EF4444',
  '#3B82F6',
  '#8B5CF6',
  '#10B981',
  '#F59E0B',
  '#EC4899',
];

export interface ManagerForm {
  name: string;
  email: string;
  color: string;
  avatar?: string;
  inHost: string;
  inPort: number;
  inSecurity: string;
  inUsername: string;
  outHost: string;
  outPort: number;
  outSecurity: string;
  /** Has no input; kept as the form was opened with it. */
  outUsername: string;
  allowInsecureSsl: boolean;
  password: string;
}

export const emptyManagerForm: ManagerForm = {
  name: '',
  email: '',
  color: '#F97316',
  inHost: '',
  inPort: 993,
  inSecurity: 'SSL/TLS',
  inUsername: '',
  outHost: '',
  outPort: 465,
  outSecurity: 'SSL/TLS',
  outUsername: '',
  allowInsecureSsl: false,
  password: '',
};

export function isGoogleAccount(a: Account): boolean {
  return a.email.endsWith('@' + googleWebmailDomain) || a.type === 'google';
}

const insecureFlag = (a: Account) =>
  Boolean(a.incomingServer?.allowInsecureSsl || a.allowInsecureSsl);

export function formFromAccount(a: Account): ManagerForm {
  const google = isGoogleAccount(a);
  const inc = a.incomingServer;
  const out = a.outgoingServer;
  return {
    name: a.name,
    email: a.email,
    color: a.color,
    avatar: a.avatar,
    inHost: inc?.host || (google ? googleImapHost : hostingImapHost),
    inPort: inc?.port || 993,
    inSecurity: inc?.security || 'SSL/TLS',
    inUsername: inc?.username || a.email,
    outHost: out?.host || (google ? googleSmtpHost : hostingSmtpHost),
    outPort: out?.port || 465,
    outSecurity: out?.security || 'SSL/TLS',
    outUsername: out?.username || a.email,
    allowInsecureSsl: insecureFlag(a),
    password: '',
  };
}

/** The password as it is stored and tested; empty means "keep the stored one". */
export function typedPassword(a: Account, typed: string): string {
  return passwordToUse(typed, isGoogleAccount(a));
}

const portOr = (port: number, fallback: number) =>
  Number.isFinite(port) && port !== 0 ? port : fallback;

/** The changed record of a Save; every field the form does not hold stays. */
export function savedRecord(a: Account, f: ManagerForm): Account {
  const email = f.email.trim();
  const allow = f.allowInsecureSsl;
  const next: Account = {
    ...a,
    name: f.name.trim(),
    email,
    color: f.color,
    allowInsecureSsl: allow,
    incomingServer: {
      protocol: a.incomingServer?.protocol || 'imap',
      host: f.inHost.trim(),
      port: portOr(f.inPort, 993),
      security: f.inSecurity,
      username: f.inUsername.trim() || email,
      allowInsecureSsl: allow,
    },
    outgoingServer: {
      protocol: 'smtp',
      host: f.outHost.trim(),
      port: portOr(f.outPort, 465),
      security: f.outSecurity,
      username: f.outUsername.trim() || email,
      allowInsecureSsl: allow,
    },
  };
  if (f.avatar) next.avatar = f.avatar;
  else delete next.avatar;
  return next;
}

/**
 * The IMAP test of one account: from its open form (with the typed password, which is
 * sent to the test only and stored by nothing but Save), else from its record with
 * the stored credential.
 */
export function testArgs(a: Account, f: ManagerForm | null): ConnectionTestParams {
  if (f) {
    const password = typedPassword(a, f.password);
    return {
      accountId: a.id,
      host: f.inHost,
      port: f.inPort,
      security: f.inSecurity,
      username: f.inUsername.trim() || f.email,
      password: password === '' ? null : password,
      allowInsecureSsl: f.allowInsecureSsl,
    };
  }
  const inc = a.incomingServer;
  return {
    accountId: a.id,
    host: inc?.host || hostingImapHost,
    port: inc?.port || 993,
    security: inc?.security || 'SSL/TLS',
    username: inc?.username || a.email,
    password: null,
    allowInsecureSsl: insecureFlag(a),
  };
}

/** The line under a closed card: address and both endpoints. */
export function endpointLine(a: Account): string {
  const inc = a.incomingServer;
  const out = a.outgoingServer;
  return (
    `${a.email} · IMAP ${inc?.host || hostingImapHost}:${inc?.port || 993}` +
    ` · SMTP ${out?.host || hostingSmtpHost}:${out?.port || 465}`
  );
}

/** The letter of a card without a picture. */
export const cardLetter = (name: string) => (name.charAt(0) || '?').toUpperCase();
