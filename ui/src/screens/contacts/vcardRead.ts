// Reading vCard files (3.0 and 4.0, and the 2.1 forms address books still write):
// only what lies between BEGIN:VCARD and END:VCARD is a card, every card of a file
// is read, lines are unfolded, property names matched with an optional group and
// parameters, quoted-printable values decoded, escapes undone, components split.
// Every step is linear in the text's length (a folded line is gathered as pieces and
// joined once), and the file is walked in slices so the page never waits long on it.

import type { Contact } from '../../workspace/types';

interface ContentLine {
  name: string; // upper case, without the group
  params: Record<string, string[]>; // names upper case
  value: string; // raw: still escaped
}

/** One card: its content lines, quoted-printable values already decoded. */
export type Card = ContentLine[];

const QP = /;\s*(?:ENCODING\s*=\s*)?QUOTED-PRINTABLE\s*(?=[;:])/i;
const lineBreak = /\r\n|\r|\n/g;

/**
 * The logical lines of a text: folded lines joined, quoted-printable soft breaks
 * joined. A logical line is kept as its pieces until it ends, so a line folded over
 * thousands of physical lines costs its length once, not once per fold. `undefined`
 * is yielded now and then, so a reader can pause between slices of a long file.
 */
function* logicalLines(text: string): Generator<string | undefined> {
  let pieces: string[] = [];
  let open = false;
  let quotedPrintable = false;
  let at = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  let count = 0;
  const flush = () => {
    const line = pieces.length === 1 ? pieces[0] : pieces.join('');
    pieces = [];
    return line;
  };
  while (at <= text.length) {
    lineBreak.lastIndex = at;
    const found = lineBreak.exec(text);
    const end = found ? found.index : text.length;
    const raw = text.slice(at, end);
    at = found ? end + found[0].length : text.length + 1;
    const last = pieces.length ? pieces[pieces.length - 1] : '';
    if (open && quotedPrintable && last.endsWith('=')) {
      pieces[pieces.length - 1] = last.slice(0, -1);
      pieces.push(raw.replace(/^[ \t]+/, ''));
    } else if (open && (raw.startsWith(' ') || raw.startsWith('\t'))) {
      pieces.push(raw.slice(1));
    } else {
      if (open) {
        const line = flush();
        if (line.trim() !== '') yield line;
      }
      pieces.push(raw);
      open = true;
      const colon = raw.indexOf(':');
      quotedPrintable = colon >= 0 && QP.test(raw.slice(0, colon + 1));
    }
    if (++count % 2048 === 0) yield undefined;
  }
  if (open) {
    const line = flush();
    if (line.trim() !== '') yield line;
  }
}

const headRe = /(?:[A-Za-z0-9-]+\.)?([A-Za-z0-9-]+)/y;
const paramNameRe = /[^=;:]*/y;
const paramValueRe = /[^,;:]*/y;

/** One content line: [group "."] name *(";" param) ":" value; null when malformed. */
function parseLine(line: string): ContentLine | null {
  headRe.lastIndex = 0;
  const head = headRe.exec(line);
  if (!head) return null;
  let i = headRe.lastIndex;
  const params: Record<string, string[]> = {};
  while (line.charCodeAt(i) === 0x3b /* ; */) {
    paramNameRe.lastIndex = i + 1;
    const pname = paramNameRe.exec(line)![0].trim().toUpperCase();
    i = paramNameRe.lastIndex;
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
          paramValueRe.lastIndex = i;
          values.push(paramValueRe.exec(line)![0]);
          i = paramValueRe.lastIndex;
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
  const utf8 = new TextEncoder().encode(value);
  const bytes = new Uint8Array(utf8.length);
  let n = 0;
  const hex = (b: number) =>
    b >= 48 && b <= 57 ? b - 48 : b >= 65 && b <= 70 ? b - 55 : b >= 97 && b <= 102 ? b - 87 : -1;
  for (let i = 0; i < utf8.length; i++) {
    const hi = utf8[i] === 61 /* = */ && i + 2 < utf8.length ? hex(utf8[i + 1]) : -1;
    const lo = hi >= 0 ? hex(utf8[i + 2]) : -1;
    if (lo >= 0) {
      bytes[n++] = hi * 16 + lo;
      i += 2;
    } else {
      bytes[n++] = utf8[i];
    }
  }
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(charset || 'utf-8');
  } catch {
    decoder = new TextDecoder('utf-8');
  }
  return decoder.decode(bytes.subarray(0, n));
}

/** Splits at unescaped separators, then undoes the escapes of each part. */
function splitUnescape(value: string, separator: ';' | ',' | null): string[] {
  const special = separator === null ? /\\/g : separator === ';' ? /[\\;]/g : /[\\,]/g;
  const parts: string[] = [];
  let pieces: string[] = [];
  let from = 0;
  for (let m = special.exec(value); m; m = special.exec(value)) {
    const i = m.index;
    if (value[i] === '\\') {
      if (i + 1 >= value.length) break; // a lone backslash at the end stays
      pieces.push(value.slice(from, i));
      const next = value[i + 1];
      pieces.push(next === 'n' || next === 'N' ? '\n' : next);
      from = i + 2;
      special.lastIndex = from;
    } else {
      pieces.push(value.slice(from, i));
      parts.push(pieces.join(''));
      pieces = [];
      from = i + 1;
    }
  }
  pieces.push(value.slice(from));
  parts.push(pieces.join(''));
  return parts;
}

const isFrame = (l: ContentLine, name: 'BEGIN' | 'END') =>
  l.name === name && /^vcard$/i.test(l.value.trim());

const decoded = (l: ContentLine): ContentLine =>
  (l.params.ENCODING ?? []).some((e) => /^quoted-printable$/i.test(e))
    ? { ...l, value: decodeQuotedPrintable(l.value, l.params.CHARSET?.[0] ?? '') }
    : l;

/**
 * The cards of a text, each yielded as it ends; `undefined` now and then between them.
 * Only a BEGIN:VCARD ... END:VCARD frame makes a card: lines outside one are ignored,
 * a card embedded in another (a 2.1 AGENT) belongs to the outer one, and a card left
 * open at the end of the text is not one.
 */
export function* cardsOf(text: string): Generator<Card | undefined> {
  let card: Card | null = null;
  let depth = 0;
  for (const raw of logicalLines(text)) {
    if (raw === undefined) {
      yield undefined;
      continue;
    }
    const line = parseLine(raw);
    if (!line) continue;
    if (card === null) {
      if (isFrame(line, 'BEGIN')) card = [];
    } else if (isFrame(line, 'BEGIN')) {
      depth++;
    } else if (isFrame(line, 'END')) {
      if (depth > 0) depth--;
      else {
        yield card;
        card = null;
      }
    } else if (depth === 0) {
      card.push(decoded(line));
    }
  }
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
  avatar?: string;
  source?: string;
}

export const contactCategories = ['Work', 'VIP', 'Client', 'Personal', 'Family'] as const;
/** The source of a contact read from a vCard file that names none of its own. */
export const importedSource = 'file';
export const contactSources = ['carddav', 'google', 'microsoft', 'local', importedSource] as const;

/** The property the page writes a contact's source in; other readers ignore X- names. */
export const sourceProperty = 'X-PENDREL-SOURCE';

/**
 * How preferred a line is: 3.0 marks the preferred one with TYPE=PREF, 4.0 ranks with
 * PREF=1 (most) to 100. Lower is more preferred; unmarked lines come last.
 */
function preference(l: ContentLine): number {
  const rank = Number.parseInt(l.params.PREF?.[0] ?? '', 10);
  if (rank >= 1 && rank <= 100) return rank;
  return (l.params.TYPE ?? []).some((t) => /^pref$/i.test(t.trim())) ? 1 : 101;
}

/** A picture the page can show: an embedded image or a web address, else nothing. */
function photoOf(l: ContentLine): string {
  const value = l.value.replace(/\s+/g, '');
  const encoding = (l.params.ENCODING ?? []).map((e) => e.toLowerCase());
  if (encoding.includes('b') || encoding.includes('base64')) {
    if (!/^[A-Za-z0-9+/]+=*$/.test(value)) return '';
    const type = (l.params.TYPE ?? []).find((t) => /^(?:image\/)?[a-z0-9.+-]+$/i.test(t));
    const subtype = (type ?? 'jpeg').toLowerCase().replace(/^image\//, '');
    return `data:image/${subtype === 'jpg' ? 'jpeg' : subtype};base64,${value}`;
  }
  if (/^data:image\/[a-z0-9.+-]+;base64,[A-Za-z0-9+/]+=*$/i.test(value)) return value;
  if (/^https?:\/\/\S+$/i.test(value)) return value;
  return '';
}

export function cardFields(lines: Card): CardFields {
  const pick = (name: string, read: (l: ContentLine) => string, preferred = false) => {
    let best: string | undefined;
    let bestRank = Infinity;
    for (const l of lines) {
      if (l.name !== name) continue;
      const rank = preferred ? preference(l) : 0;
      if (rank >= bestRank) continue;
      const v = read(l).trim();
      if (!v) continue;
      best = v;
      bestRank = rank;
      if (!preferred) break;
    }
    return best;
  };
  const text1 = (l: ContentLine) => splitUnescape(l.value, null)[0];
  const component = (l: ContentLine) => splitUnescape(l.value, ';')[0];
  const fromN = (l: ContentLine) => {
    const [family = '', given = '', additional = '', prefix = '', suffix = ''] = splitUnescape(
      l.value,
      ';',
    );
    return [prefix, given, additional, family, suffix]
      .map((s) => s.replaceAll(',', ' ').trim())
      .filter(Boolean)
      .join(' ');
  };
  const address = (l: ContentLine) =>
    splitUnescape(l.value, ';')
      .map((s) => s.trim())
      .filter(Boolean)
      .join(', ');
  const category = pick('CATEGORIES', (l) => {
    const names = splitUnescape(l.value, ',').map((s) => s.trim().toLowerCase());
    return contactCategories.find((c) => names.includes(c.toLowerCase())) ?? '';
  });
  const source = pick(sourceProperty, (l) => {
    const v = text1(l).trim().toLowerCase();
    return contactSources.find((s) => s === v) ?? '';
  });
  const fields: CardFields = {
    name: pick('FN', text1) ?? pick('N', fromN),
    email: pick('EMAIL', (l) => text1(l).replace(/^mailto:/i, ''), true),
    phone: pick('TEL', (l) => text1(l).replace(/^tel:/i, ''), true),
    company: pick('ORG', component),
    role: pick('TITLE', text1),
    address: pick('ADR', address, true),
    notes: pick('NOTE', text1),
    category,
    avatar: pick('PHOTO', photoOf),
    source,
  };
  for (const key of Object.keys(fields) as (keyof CardFields)[])
    if (fields[key] === undefined) delete fields[key];
  return fields;
}

/** The fields of the text's first card (empty when it holds none). */
export function readVCard(text: string): CardFields {
  for (const card of cardsOf(text)) if (card) return cardFields(card);
  return {};
}

/** The address an imported card without one gets. */
export const importedPlaceholderEmail = 'no-address@imported.invalid';

/** The contact a card makes, or null when it has neither a name nor an address. */
export function contactFromCard(card: Card, id: string): Contact | null {
  const f = cardFields(card);
  if (!f.name && !f.email) return null;
  const contact: Contact = {
    id,
    name: f.name ?? 'Imported Contact',
    email: f.email ?? importedPlaceholderEmail,
    category: f.category ?? 'Work',
    // A card this page exported names where the contact came from first; any other
    // came from the file.
    source: f.source ?? importedSource,
  };
  for (const key of ['phone', 'company', 'role', 'address', 'notes', 'avatar'] as const)
    if (f[key]) contact[key] = f[key];
  return contact;
}

/** What a file gave: its contacts in file order, and how many cards it framed. */
export interface VCardImport {
  contacts: Contact[];
  cards: number;
}

/** The largest file the import reads. */
export const maxVCardFileBytes = 20 * 1024 * 1024;

/** The ids of one import: the time in milliseconds, and a running number after the first. */
const importId = (now: number, index: number) =>
  'con-imp-' + String(Math.floor(now)) + (index === 0 ? '' : '-' + String(index + 1));

// A message to oneself is a task of its own, run after the input and drawing that wait,
// without the few milliseconds a chain of zero timeouts is held back by.
const nextTask = () =>
  new Promise<void>((resolve) => {
    if (typeof MessageChannel === 'undefined') {
      setTimeout(resolve, 0);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });

/**
 * Every card of a text as contacts. The work is done in slices of about `sliceMs`
 * milliseconds, with a pause for the page's other work between them.
 */
export async function importVCards(
  text: string,
  now: number = Date.now(),
  { sliceMs = 8, pause = nextTask }: { sliceMs?: number; pause?: () => Promise<void> } = {},
): Promise<VCardImport> {
  const contacts: Contact[] = [];
  let cards = 0;
  let sliceStart = performance.now();
  for (const card of cardsOf(text)) {
    if (card) {
      const contact = contactFromCard(card, importId(now, contacts.length));
      cards++;
      if (contact) contacts.push(contact);
    }
    if (performance.now() - sliceStart >= sliceMs) {
      await pause();
      sliceStart = performance.now();
    }
  }
  return { contacts, cards };
}

/** The contact the text's first card makes (see `contactFromCard`). */
export function contactFromVCard(text: string, now: number = Date.now()): Contact | null {
  for (const card of cardsOf(text)) if (card) return contactFromCard(card, importId(now, 0));
  return null;
}
