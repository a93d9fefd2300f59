import { describe, expect, it } from 'vitest';
import type { Contact } from '../../workspace/types';
import { contactFromVCard, exportVCard, readVCard, vCardFileName } from './vcard';

const crlf = (...lines: string[]) => lines.join('\r\n') + '\r\n';

// Cards as address books write them.
const cards: [string, string, ReturnType<typeof readVCard>][] = [
  [
    'a 3.0 card with N, a grouped item1.EMAIL, CR LF, folding and escapes',
    crlf(
      'BEGIN:VCARD',
      'VERSION:3.0',
      'PRODID:-//Apple Inc.//iPhone OS 17.0//EN',
      'N:Okafor;Adaeze;;Dr.;',
      'FN:Dr. Adaeze Okafor',
      'ORG:Smith\\, Jones & Co;Research',
      'TITLE:Head of Research\\, EMEA',
      'item1.EMAIL;type=INTERNET;type=pref:adaeze.okafor@smith-jones-and-company.exa',
      ' mple.org',
      'item1.X-ABLabel:_$!<Work>!$_',
      'TEL;type=CELL;type=VOICE;type=pref:+44 20 7946 0018',
      'item2.ADR;type=WORK;type=pref:;;1 Canal St\\, Floor 3;Leeds;;LS1 4AB;United Kingdom',
      'NOTE:Met at the summit.\\nPrefers calls\\; never texts.',
      'BDAY;value=date:1984-03-09',
      'END:VCARD',
    ),
    {
      name: 'Dr. Adaeze Okafor',
      email: 'adaeze.okafor@smith-jones-and-company.example.org',
      phone: '+44 20 7946 0018',
      company: 'Smith, Jones & Co',
      role: 'Head of Research, EMEA',
      address: '1 Canal St, Floor 3, Leeds, LS1 4AB, United Kingdom',
      notes: 'Met at the summit.\nPrefers calls; never texts.',
    },
  ],
  [
    'a 2.1 card with quoted-printable values, bare parameters and no FN',
    crlf(
      'BEGIN:VCARD',
      'VERSION:2.1',
      'N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;',
      'TEL;CELL;PREF:+49 170 1234567',
      'TEL;WORK:+49 30 1234',
      'EMAIL;INTERNET:joerg@example.de',
      'ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:B=C3=A4ckerei M=C3=BCller',
      'NOTE;ENCODING=QUOTED-PRINTABLE:Erste Zeile=0D=0Azweite Zeile, sehr lang und umbroche=',
      'n im Export',
      'END:VCARD',
    ),
    {
      name: 'Jörg Müller',
      email: 'joerg@example.de',
      phone: '+49 170 1234567',
      company: 'Bäckerei Müller',
      notes: 'Erste Zeile\r\nzweite Zeile, sehr lang und umbrochen im Export',
    },
  ],
  [
    'two cards in one file: only the first is read',
    crlf(
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:First Person',
      'EMAIL:first@example.org',
      'END:VCARD',
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:Second Person',
      'TEL:+1 555 0199',
      'ORG:Second Org',
      'END:VCARD',
    ),
    { name: 'First Person', email: 'first@example.org' },
  ],
  [
    '"Patel" with no phone has no phone',
    'BEGIN:VCARD\nVERSION:3.0\nN:Patel;Priya;;;\nFN:Priya Patel\nEMAIL;TYPE=HOME:priya@example.in\nTITLE:\nEND:VCARD\n',
    { name: 'Priya Patel', email: 'priya@example.in' },
  ],
  [
    'a 4.0 card with URI values and a quoted parameter holding a colon',
    crlf(
      'BEGIN:VCARD',
      'VERSION:4.0',
      'FN:Ana Lima',
      'EMAIL;TYPE=work;PID=1.1;LABEL="Desk: main":ana@example.br',
      'TEL;VALUE=uri;TYPE="voice,cell":tel:+55-11-5555-0100',
      'CATEGORIES:friends,family',
      'END:VCARD',
    ),
    { name: 'Ana Lima', email: 'ana@example.br', phone: '+55-11-5555-0100', category: 'Family' },
  ],
];

describe('readVCard', () => {
  it.each(cards)('%s', (_label, text, fields) => {
    expect(readVCard(text)).toEqual(fields);
  });
});

describe('contactFromVCard', () => {
  it('a card with only TEL and ORG adds nothing; one with only an address is "Imported Contact"', () => {
    expect(contactFromVCard('BEGIN:VCARD\r\nTEL:1\r\nORG:X\r\nEND:VCARD\r\n')).toBeNull();
    expect(contactFromVCard('BEGIN:VCARD\r\nEMAIL:a@b.org\r\nEND:VCARD', 42)).toEqual({
      id: 'con-imp-42',
      name: 'Imported Contact',
      email: 'a@b.org',
      category: 'Work',
      source: 'carddav',
    });
  });
});

describe('exportVCard', () => {
  const contact: Contact = {
    id: 'con-1',
    name: 'Zoë  van der Berg',
    email: 'zoe@example.nl',
    phone: '+31 20 555 0101',
    company: 'Berg; Zonen, B.V.',
    role: 'Lead \\ Ops',
    category: 'Client',
    address: 'Keizersgracht 1, Amsterdam',
    notes: 'Line one\nLine two with a long tail: ' + 'é'.repeat(60),
    source: 'local',
  };

  it('writes a valid card: CR LF, escapes, N with FN, lines of at most 75 octets', () => {
    const text = exportVCard(contact);
    expect(text.endsWith('END:VCARD\r\n')).toBe(true);
    expect(text.replace(/\r\n/g, '')).not.toMatch(/[\r\n]/);
    const physical = text.split('\r\n').slice(0, -1);
    for (const l of physical) expect(new TextEncoder().encode(l).length).toBeLessThanOrEqual(75);
    expect(physical.slice(0, 4)).toEqual([
      'BEGIN:VCARD',
      'VERSION:3.0',
      'FN:Zoë  van der Berg',
      'N:Berg;Zoë van der;;;',
    ]);
    expect(text).toContain('ORG:Berg\\; Zonen\\, B.V.\r\n');
    expect(text).toContain('TITLE:Lead \\\\ Ops\r\n');
    expect(text).toContain('NOTE:Line one\\nLine two');
    expect(text).not.toContain('\uFFFD');
    expect(vCardFileName(contact)).toBe('Zoë_van_der_Berg.vcf');
    expect(vCardFileName({ ...contact, name: 'R&D / Ops\\Desk' })).toBe('R&D___Ops_Desk.vcf');
  });

  it.each([
    ['every field', contact],
    [
      'only a name and an address',
      { id: 'con-2', name: 'Cher', email: 'cher@example.org', category: 'Work', source: 'carddav' },
    ],
  ])('export then import gives the same contact: %s', (_label, c: Contact) => {
    const text = exportVCard(c);
    expect(text).toContain('TEL;TYPE=CELL:' + (c.phone ? '' : '\r\n'));
    const back = contactFromVCard(text, 7)!;
    expect({ ...back, id: c.id, source: c.source }).toEqual(c);
  });
});
