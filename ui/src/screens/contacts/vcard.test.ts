import { describe, expect, it } from 'vitest';
import type { Contact } from '../../workspace/types';
import { exportVCard, vCardFileName } from './vcard';
import { contactFromVCard, importVCards, readVCard } from './vcardRead';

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
      source: 'file',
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
    expect({ ...back, id: c.id }).toEqual(c);
  });
});

const importAll = (text: string) => importVCards(text, 100, { pause: () => Promise.resolve() });
const frame = (...lines: string[]) => crlf('BEGIN:VCARD', 'VERSION:3.0', ...lines, 'END:VCARD');

describe('importVCards: only framed cards, every card', () => {
  it.each([
    ['an empty file', '', 0, []],
    [
      'a binary file with a line starting "n:"',
      '\u0000\u0001PK\u0003\u0004\nn:\u00ff\u00fe\u0007\n\u0000',
      0,
      [],
    ],
    ['properties without BEGIN:VCARD', crlf('FN:Loose Person', 'EMAIL:loose@example.org'), 0, []],
    ['a card never ended', crlf('BEGIN:VCARD', 'FN:Open Person'), 0, []],
    ['a card with nothing in it', frame(), 1, []],
    ['a card with only TEL and ORG', frame('TEL:+1 555 0100', 'ORG:Nobody Inc'), 1, []],
    [
      'three cards, one without a name or an address, text around them',
      'exported by a phone\r\n' +
        frame('FN:First Person', 'EMAIL:first@example.org') +
        frame('TEL:+1 555 0199') +
        frame('FN:Third Person', 'ORG:Third Org') +
        'trailing words\r\n',
      3,
      [
        { id: 'con-imp-100', name: 'First Person', email: 'first@example.org' },
        { id: 'con-imp-100-2', name: 'Third Person', company: 'Third Org' },
      ],
    ],
    [
      'a 2.1 card with an embedded AGENT card belongs to the outer one',
      crlf(
        'BEGIN:VCARD',
        'VERSION:2.1',
        'FN:Boss',
        'AGENT:',
        'BEGIN:VCARD',
        'FN:Assistant',
        'EMAIL:assistant@example.org',
        'END:VCARD',
        'EMAIL:boss@example.org',
        'END:VCARD',
      ),
      1,
      [{ id: 'con-imp-100', name: 'Boss', email: 'boss@example.org' }],
    ],
  ])('%s', async (_label, text, cards, contacts) => {
    const got = await importAll(text);
    expect(got.cards).toBe(cards);
    expect(got.contacts).toEqual(contacts.map((c) => expect.objectContaining(c)));
  });

  it('reads all of 300 cards, in slices with pauses between them', async () => {
    const text = Array.from({ length: 300 }, (_, i) =>
      frame(`FN:Person ${i}`, `EMAIL:p${i}@example.org`),
    ).join('');
    let pauses = 0;
    const got = await importVCards(text, 5, {
      sliceMs: 0,
      pause: () => {
        pauses++;
        return Promise.resolve();
      },
    });
    expect(got.cards).toBe(300);
    expect(got.contacts.map((c) => c.name)).toEqual(
      Array.from({ length: 300 }, (_, i) => `Person ${i}`),
    );
    expect(new Set(got.contacts.map((c) => c.id)).size).toBe(300);
    expect(pauses).toBeGreaterThan(1);
  });

  it('a NOTE folded over thousands of lines and a very long name line are read whole', async () => {
    const note = 'abcdefghij'.repeat(20_000);
    const folded = note.match(/.{1,70}/g)!.join('\r\n ');
    const name = 'N'.repeat(300_000);
    const got = await importAll(frame('FN:' + name, 'EMAIL:long@example.org', 'NOTE:' + folded));
    expect(got.contacts[0].notes).toBe(note);
    expect(got.contacts[0].name).toBe(name);
  });
});

describe('preferred values', () => {
  it.each([
    [
      '3.0 TYPE=PREF on the second address',
      frame('FN:P', 'EMAIL;TYPE=HOME:home@example.org', 'EMAIL;TYPE=WORK,PREF:work@example.org'),
      'work@example.org',
    ],
    [
      '3.0 type=pref as its own parameter',
      frame('FN:P', 'EMAIL:a@example.org', 'item2.EMAIL;type=INTERNET;type=pref:b@example.org'),
      'b@example.org',
    ],
    [
      '4.0 PREF=1 beats PREF=2 written first',
      frame('FN:P', 'EMAIL;PREF=2:two@example.org', 'EMAIL;PREF=1:one@example.org'),
      'one@example.org',
    ],
    [
      '2.1 bare PREF',
      frame('FN:P', 'EMAIL;INTERNET:x@example.org', 'EMAIL;PREF;INTERNET:y@example.org'),
      'y@example.org',
    ],
    [
      'no preference: the first',
      frame('FN:P', 'EMAIL:first@example.org', 'EMAIL:second@example.org'),
      'first@example.org',
    ],
    [
      'a preferred but empty line is passed over',
      frame('FN:P', 'EMAIL:first@example.org', 'EMAIL;PREF=1:'),
      'first@example.org',
    ],
  ])('%s', (_label, text, email) => {
    expect(readVCard(text).email).toBe(email);
  });

  it('the preferred phone and postal address are taken too', () => {
    const f = readVCard(
      frame('FN:P', 'TEL:1', 'TEL;TYPE=pref:2', 'ADR:;;Old St;;;;', 'ADR;PREF=1:;;New St;Town;;;'),
    );
    expect([f.phone, f.address]).toEqual(['2', 'New St, Town']);
  });
});

describe('export and import round trip', () => {
  // A real 1x1 PNG; long enough once repeated to be folded over many lines.
  const png =
    'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
  it.each([
    ['an embedded picture', 'data:image/png;base64,' + png, 'google'],
    ['a long embedded picture', 'data:image/jpeg;base64,' + 'A'.repeat(4000), 'microsoft'],
    ['a picture at a web address', 'https://example.org/pictures/ann.jpg', 'local'],
  ])('%s and the source come back', (_label, avatar, source) => {
    const c: Contact = {
      id: 'con-9',
      name: 'Ann Lee',
      email: 'ann@example.org',
      category: 'VIP',
      avatar,
      source,
    };
    const text = exportVCard(c);
    expect(text).toContain('\r\nPHOTO;');
    for (const l of text.split('\r\n')) expect(l.length).toBeLessThanOrEqual(75);
    expect({ ...contactFromVCard(text, 1)!, id: c.id }).toEqual(c);
  });

  it('a picture the page cannot show is neither written nor read', () => {
    const c: Contact = {
      id: 'x',
      name: 'N',
      email: 'n@example.org',
      category: 'Work',
      source: 'local',
      avatar: 'javascript:alert(1)',
    };
    expect(exportVCard(c)).not.toContain('PHOTO');
    expect(readVCard(frame('FN:N', 'PHOTO;VALUE=uri:javascript:alert(1)')).avatar).toBeUndefined();
    expect(readVCard(frame('FN:N', 'PHOTO;ENCODING=b;TYPE=GIF:R0lGOD lhAQ==')).avatar).toBe(
      'data:image/gif;base64,R0lGODlhAQ==',
    );
  });
});
