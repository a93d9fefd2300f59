// Mail settings guessed from an address's domain, for the browser preview only; the
// desktop build asks the native discovery instead.

import {
  googleAppPasswordPage,
  googleImapHost,
  googleSmtpHost,
  hostingImapHost,
  hostingMailDomain,
  hostingSmtpHost,
} from '../settings';
import type { MailSettings } from './types';

export function guessMailSettings(email: string): MailSettings {
  const at = email.indexOf('@');
  const domain = at >= 0 ? email.slice(at + 1).toLowerCase() : hostingMailDomain;
  const google = domain.includes('gmail');
  const hosting = !google && (domain.includes('hostinger') || domain.includes('kestleworks'));
  const settings: MailSettings = {
    domain,
    provider: google ? 'gmail' : hosting ? 'hostinger' : 'corporate',
    provider_name: google
      ? 'Google Workspace / Gmail'
      : hosting
        ? 'Hostinger Business Mail'
        : 'Corporate Mail Server',
    incoming_host: google ? googleImapHost : hosting ? hostingImapHost : 'mail.' + domain,
    incoming_port: 993,
    incoming_security: 'SSL/TLS',
    outgoing_host: google ? googleSmtpHost : hosting ? hostingSmtpHost : 'mail.' + domain,
    outgoing_port: 465,
    outgoing_security: 'SSL/TLS',
    suggested_username: email,
    auth_type: google ? 'app_password' : 'password',
    detected_mx: [],
  };
  if (google) {
    settings.help_instructions =
      'Google requires an App Password generated from ' + googleAppPasswordPage + '.';
  }
  return settings;
}
