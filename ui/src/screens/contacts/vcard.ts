// vCard exchange for the contacts view. Reading follows the vCard formats (3.0 and
// 4.0, and the 2.1 forms address books still write): lines are unfolded, property
// names matched at line starts with an optional group and parameters, quoted-printable
// values decoded, escapes undone and components split; only the first card is read.
// Writing makes a valid 3.0 card: escaped values, CR LF line ends, folded lines.

import type { Contact } from '../../workspace/types';

interface ContentLine {
  name: string; // upper case, without the group
  params: Record<string, string[]>; // names upper case
  value: string; // raw: still escaped
}

const QP = /;\s*(?:ENCODING\s*=\s*)?QUOTED-PRINTABLE\s*(?=[;:])/i;

/** Logical lines: folded lines joined, quoted-printable soft breaks joined. */
function unfold(text: string): string[] {
  const lines: string[] = [];
  let current: string | null = null;
  for (const raw of text.split(/\r\n|\r|\n/)) {
    if (current !== null && current.endsWith('=') && QP.test(current.split(':')[0] + ':')) {
      current = current.slice(0, -1) + raw.replace(/^[ \t]+/, '');
    } else if (current !== null && (raw.startsWith(' ') || raw.startsWith('\t'))) {
      current += raw.slice(1);
    } else {
      if (current !== null) lines.push(current);
      current = raw;
    }
  }
  if (current !== null) lines.push(current);
  return lines.filter((l) => l.trim() !== '');
}

/** One content line: [group "."] name *(";" param) ":" value; null when malformed. */
function parseLine(line: string): ContentLine | null {
  const head = /^(?:[A-Za-z0-9-]+\.)?([A-Za-z0-9-]+)/.exec(line);
  if (!head) return null;
  let i = head[0].length;
  const params: Record<string, string[]> = {};
  while (line[i] === ';') {
    const nameMatch = /^[^=;:]*/.exec(line.slice(i + 1))!;
    const pname = nameMatch[0].trim().toUpperCase();
    i += 1 + nameMatch[0].length;
    const values: string[] = [];
    if (line[i] === '=') {
      i++;
      for (;;) {
        if (line[i] === '"') {
          const end = line.indexOf('"', i + 1);
          if (end < 0) return null;
          values.push(line.slice(i + 1, end));
          i = end + 1;
        } else {
          const v = /^[^,;:]*/.exec(line.slice(i))![0];
          values.push(v);
          i += v.length;
        }
        if (line[i] !== ',') break;
        i++;
      }
      (params[pname] ??= []).push(...values);
    } else if (pname) {
      // vCard 2.1 writes bare parameters: "TEL;CELL;VOICE:" or "ADR;QUOTED-PRINTABLE:".
      const key = pname === 'QUOTED-PRINTABLE' || pname === 'BASE64' ? 'ENCODING' : 'TYPE';
      (params[key] ??= []).push(pname);
    }
  }
  if (line[i] !== ':') return null;
  return { name: head[1].toUpperCase(), params, value: line.slice(i + 1) };
}

function decodeQuotedPrintable(value: string, charset: string): string {
  const bytes: number[] = [];
  for (let i = 0; i < value.length; i++) {
    const hex = value.slice(i + 1, i + 3);
    if (value[i] === '=' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      for (const b of new TextEncoder().encode(value[i])) bytes.push(b);
    }
  }
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(charset || 'utf-8');
  } catch {
    decoder = new TextDecoder('utf-8');
  }
  return decoder.decode(new Uint8Array(bytes));
}

/** Splits at unescaped separators, then undoes the escapes of each part. */
function splitUnescape(value: string, separator: ';' | ',' | null): string[] {
  const parts: string[] = [];
  let part = '';
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (c === '\\' && i + 1 < value.length) {
      const next = value[++i];
      part += next === 'n' || next === 'N' ? '\n' : next;
    } else if (c === separator) {
      parts.push(part);
      part = '';
    } else {
      part += c;
    }
  }
  parts.push(part);
  return parts;
}

/** The first card's content lines, with quoted-printable values decoded. */
function firstCard(text: string): ContentLine[] {
  const parsed = unfold(text.replace(/^\uFEFF/, ''))
    .map(parseLine)
    .filter((l): l is ContentLine => l !== null);
  const begin = parsed.findIndex((l) => l.name === 'BEGIN' && /^vcard$/i.test(l.value.trim()));
  let card = parsed;
  if (begin >= 0) {
    const rest = parsed.slice(begin + 1);
    const end = rest.findIndex((l) => l.name === 'END' && /^vcard$/i.test(l.value.trim()));
    card = end >= 0 ? rest.slice(0, end) : rest;
  }
  return card.map((l) =>
    (l.params.ENCODING ?? []).some((e) => /^quoted-printable$/i.test(e))
      ? { ...l, value: decodeQuotedPrintable(l.value, l.params.CHARSET?.[0] ?? '') }
      : l,
  );
}

/** What a card holds, in the contact's terms; fields absent from the card are left out. */
export interface CardFields {
  name?: string;
  email?: string;
  phone?: string;
  company?: string;
  role?: string;
  address?: string;
  notes?: string;
  category?: string;
}

export const contactCategories = ['Work', 'VIP', 'Client', 'Personal', 'Family'] as const;

export function readVCard(text: string): CardFields {
  const lines = firstCard(text);
  const first = (name: string, pick: (value: string) => string) => {
    for (const l of lines) {
      if (l.name !== name) continue;
      const v = pick(l.value).trim();
      if (v) return v;
    }
    return undefined;
  };
  const text1 = (v: string) => splitUnescape(v, null)[0];
  const component = (v: string) => splitUnescape(v, ';')[0];
  const fromN = (v: string) => {
    const [family = '', given = '', additional = '', prefix = '', suffix = ''] = splitUnescape(
      v,
      ';',
    );
    return [prefix, given, additional, family, suffix]
      .map((s) => s.replaceAll(',', ' ').trim())
      .filter(Boolean)
      .join(' ');
  };
  const address = (v: string) =>
    splitUnescape(v, ';')
      .map((s) => s.trim())
      .filter(Boolean)
      .join(', ');
  const category = first('CATEGORIES', (v) => {
    const names = splitUnescape(v, ',').map((s) => s.trim().toLowerCase());
    return contactCategories.find((c) => names.includes(c.toLowerCase())) ?? '';
  });
  const fields: CardFields = {
    name: first('FN', text1) ?? first('N', fromN),
    email: first('EMAIL', (v) => text1(v).replace(/^mailto:/i, '')),
    phone: first('TEL', (v) => text1(v).replace(/^tel:/i, '')),
    company: first('ORG', component),
    role: first('TITLE', text1),
    address: first('ADR', address),
    notes: first('NOTE', text1),
    category,
  };
  for (const key of Object.keys(fields) as (keyof CardFields)[])
    if (fields[key] === undefined) delete fields[key];
  return fields;
}

/** The address an imported card without one gets. */
export const importedPlaceholderEmail = 'no-address@imported.invalid';

/** The contact an imported card makes, or null when it has neither a name nor an address. */
export function contactFromVCard(text: string, now: number = Date.now()): Contact | null {
  const f = readVCard(text);
  if (!f.name && !f.email) return null;
  const contact: Contact = {
    id: 'con-imp-' + String(Math.floor(now)),
    name: f.name ?? 'Imported Contact',
    email: f.email ?? importedPlaceholderEmail,
    category: f.category ?? 'Work',
    source: 'carddav',
  };
  for (const key of ['phone', 'company', 'role', 'address', 'notes'] as const)
    if (f[key]) contact[key] = f[key];
  return contact;
}

const escapeValue = (v: string) =>
  v.replace(/[\\;,]/g, (c) => '\\' + c).replace(/\r\n|\r|\n/g, '\\n');

/** Folds a line into pieces of at most 75 octets, never inside a character. */
function fold(line: string): string {
  const encoder = new TextEncoder();
  const out: string[] = [];
  let piece = '';
  let octets = 0;
  for (const ch of line) {
    const size = encoder.encode(ch).length;
    const limit = out.length === 0 ? 75 : 74; // continuation lines start with a blank
    if (octets + size > limit) {
      out.push(piece);
      piece = '';
      octets = 0;
    }
    piece += ch;
    octets += size;
  }
  out.push(piece);
  return out.join('\r\n ');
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
    'END:VCARD',
  ];
  return lines.map((l) => fold(l) + '\r\n').join('');
}

/**
 * The download's file name: the contact's name with each run of white space as "_"
 * (and a folder separator as "_", so the name stays one file name).
 */
export const vCardFileName = (c: Contact) =>
  c.name.replace(/\s+/g, '_').replace(/[/\\]/g, '_') + '.vcf';
