// What an avatar shows: a contact's picture, the message's own, the sender
// organisation's favicon, or initials on a colour derived from the address.

import { faviconServiceBase } from '../settings';
import type { Contact } from '../workspace/types';

export const avatarPalette = [
  '#2563EB',
  '#7C3AED',
  '#DB2777',
  '#DC2626',
  '#EA580C',
  '#D97706',
  '#059669',
  '#0891B2',
  '#4F46E5',
  '#0D9488',
] as const;

/** Public webmail domains: their favicon would name the provider, not the sender. */
export const webmailDomains: ReadonlySet<string> = new Set([
  'gmail.com',
  'googlemail.com',
  'yahoo.com',
  'ymail.com',
  'outlook.com',
  'hotmail.com',
  'live.com',
  'msn.com',
  'icloud.com',
  'me.com',
  'mac.com',
  'aol.com',
  'proton.me',
  'protonmail.com',
  'zoho.com',
  'mail.com',
]);

/**
 * Only the product h × 32 wraps to 32 bits; the running value does not, so long texts
 * give other colours than a plain 32-bit hash would. Doubles hold h exactly for any
 * text under a million code units, and multiplying by 32 is exact too.
 */
export function avatarHash(text: string): number {
  let h = 0;
  for (let i = 0; i < text.length; i++) h = text.charCodeAt(i) + ((h * 32) | 0) - h;
  return h;
}

export function avatarColor(text: string): string {
  return avatarPalette[Math.abs(avatarHash(text)) % 10];
}

export function avatarInitials(name: string | undefined, email: string | undefined): string {
  const n = (name ?? '').trim();
  if (n !== '' && !n.includes('@')) {
    const words = n.split(/\s+/);
    if (words.length >= 2) return (words[0][0] + words[1][0]).toUpperCase();
    return n[0].toUpperCase();
  }
  const address = email ? email : '?';
  const local = address.split('@')[0];
  return local.length > 0 ? local[0].toUpperCase() : '';
}

/** The sender's mail domain: after the first "@", up to the next one. */
export function mailDomain(email: string): string {
  const at = email.indexOf('@');
  if (at < 0) return '';
  return email
    .slice(at + 1)
    .split('@')[0]
    .toLowerCase()
    .trim();
}

export function faviconUrl(domain: string): string {
  // Encoding changes nothing in a real domain, but keeps a crafted address from
  // adding query keys to the request.
  return faviconServiceBase + '/s2/favicons?domain=' + encodeURIComponent(domain) + '&sz=64';
}

/** The picture an avatar tries first, or none. */
export function avatarPicture(
  email: string,
  messagePicture: string | undefined,
  contacts: Contact[] | undefined,
): string | undefined {
  const key = (email ?? '').toLowerCase().trim();
  const contact = (contacts ?? []).find((c) => (c.email ?? '').toLowerCase().trim() === key);
  const picture = contact?.avatar ? contact.avatar : messagePicture;
  if (picture) return picture;
  const domain = mailDomain(email ?? '');
  if (domain !== '' && !webmailDomains.has(domain)) return faviconUrl(domain);
  return undefined;
}
