// Writing vCard files for the contacts view: a valid 3.0 card with escaped values,
// CR LF line ends and folded lines. The contact's picture and source travel too, so
// reading an exported card back (vcardRead.ts) gives the same contact.

import type { Contact } from '../../workspace/types';
import { sourceProperty } from './vcardRead';

const escapeValue = (v: string) =>
  v.replace(/[\\;,]/g, (c) => '\\' + c).replace(/\r\n|\r|\n/g, '\\n');

/** UTF-8 octets of the character starting at `i` (a surrogate pair counts as one). */
function octetsAt(line: string, i: number): [octets: number, units: number] {
  const c = line.charCodeAt(i);
  if (c < 0x80) return [1, 1];
  if (c < 0x800) return [2, 1];
  if (c >= 0xd800 && c <= 0xdbff && i + 1 < line.length) {
    const d = line.charCodeAt(i + 1);
    if (d >= 0xdc00 && d <= 0xdfff) return [4, 2];
  }
  return [3, 1];
}

/** Folds a line into pieces of at most 75 octets, never inside a character. */
function fold(line: string): string {
  const out: string[] = [];
  let start = 0;
  let octets = 0;
  for (let i = 0; i < line.length;) {
    const [size, units] = octetsAt(line, i);
    const limit = out.length === 0 ? 75 : 74; // continuation lines start with a blank
    if (octets + size > limit) {
      out.push(line.slice(start, i));
      start = i;
      octets = 0;
    }
    octets += size;
    i += units;
  }
  out.push(line.slice(start));
  return out.join('\r\n ');
}

/**
 * The PHOTO line of a picture: an embedded image as 3.0's base64 with its type, a web
 * address as a URI; nothing for anything else.
 */
function photoLine(avatar: string | undefined): string | null {
  const picture = avatar?.trim() ?? '';
  const embedded = /^data:image\/([a-z0-9.+-]+);base64,([A-Za-z0-9+/]+=*)$/i.exec(picture);
  if (embedded) return `PHOTO;ENCODING=b;TYPE=${embedded[1].toUpperCase()}:${embedded[2]}`;
  if (/^https?:\/\/\S+$/i.test(picture)) return 'PHOTO;VALUE=uri:' + picture;
  return null;
}

export function exportVCard(c: Contact): string {
  const words = c.name.trim().split(/\s+/).filter(Boolean);
  const family = words.length > 1 ? words[words.length - 1] : '';
  const given = words.length > 1 ? words.slice(0, -1).join(' ') : (words[0] ?? '');
  const e = (v: string | undefined) => escapeValue(v ?? '');
  const lines = [
    'BEGIN:VCARD',
    'VERSION:3.0',
    'FN:' + e(c.name),
    `N:${e(family)};${e(given)};;;`,
    'EMAIL;TYPE=INTERNET:' + e(c.email),
    'TEL;TYPE=CELL:' + e(c.phone),
    'ORG:' + e(c.company),
    'TITLE:' + e(c.role),
    `ADR;TYPE=WORK:;;${e(c.address)};;;;`,
    'NOTE:' + e(c.notes),
    'CATEGORIES:' + e(c.category),
    photoLine(c.avatar),
    `${sourceProperty}:${e(c.source)}`,
    'END:VCARD',
  ];
  return lines
    .filter((l) => l !== null)
    .map((l) => fold(l) + '\r\n')
    .join('');
}

/**
 * The download's file name: the contact's name with each run of white space as "_"
 * (and a folder separator as "_", so the name stays one file name).
 */
export const vCardFileName = (c: Contact) =>
  c.name.replace(/\s+/g, '_').replace(/[/\\]/g, '_') + '.vcf';
