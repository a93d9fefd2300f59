import { describe, expect, it } from 'vitest';
import {
  googleImapHost,
  googleSmtpHost,
  hostingImapHost,
  hostingMailDomain,
  hostingSmtpHost,
} from '../settings';
import { guessMailSettings } from './guessMailSettings';

describe('guessMailSettings', () => {
  it.each([
    ['Me@GMail.com', 'gmail.com', 'gmail', 'Google Workspace / Gmail', googleImapHost, googleSmtpHost, 'app_password'],
    ['a@x.hostinger.io', 'x.hostinger.io', 'hostinger', 'Hostinger Business Mail', hostingImapHost, hostingSmtpHost, 'password'],
    ['a@Kestleworks.com', 'kestleworks.com', 'hostinger', 'Hostinger Business Mail', hostingImapHost, hostingSmtpHost, 'password'],
    ['a@Corp.Example', 'corp.example', 'corporate', 'Corporate Mail Server', 'mail.corp.example', 'mail.corp.example', 'password'],
    ['no-at-sign', hostingMailDomain, 'hostinger', 'Hostinger Business Mail', hostingImapHost, hostingSmtpHost, 'password'],
  ])('%s', (email, domain, provider, providerName, imap, smtp, auth) => {
    const s = guessMailSettings(email);
    expect(s).toMatchObject({
      domain,
      provider,
      provider_name: providerName,
      incoming_host: imap,
      incoming_port: 993,
      incoming_security: 'SSL/TLS',
      outgoing_host: smtp,
      outgoing_port: 465,
      outgoing_security: 'SSL/TLS',
      suggested_username: email,
      auth_type: auth,
      detected_mx: [],
    });
    expect('help_instructions' in s).toBe(provider === 'gmail');
  });

  it('splits at the first @ only', () => {
    expect(guessMailSettings('a@b@Corp.test').domain).toBe('b@corp.test');
  });
});
