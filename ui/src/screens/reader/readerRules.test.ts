import { afterEach, describe, expect, it } from 'vitest';

import { decodeHtmlEntities } from '../../mail/htmlText';
import { randomText, seeded } from '../../mail/randomText';
import { makeEmail } from '../../workspace/testFixtures';
import {
  actionItemTask,
  fillTemplateVariables,
  findUnsubscribeLink,
  flipCard,
  isCardUnfolded,
  readReceiptTexts,
  replyTextFor,
  senderFirstName,
  showsUnsubscribe,
  shortWindowBelowPx,
  subjectLines,
  summaryCrowdsMessage,
  summaryFolded,
  withReplyText,
  type HeldSummary,
  recipientsLine,
  shownRecipientsLimit,
} from './readerRules';

describe('findUnsubscribeLink', () => {
  it.each([
    [
      'double quotes',
      '<a href="https://x.test/unsubscribe?u=1">u</a>',
      'https://x.test/unsubscribe?u=1',
    ],
    ['single quotes', "<a href='http://x.test/optout'>u</a>", 'http://x.test/optout'],
    ['mixed quotes', '<a href="https://x.test/opt-out\'>', 'https://x.test/opt-out'],
    [
      'letter case',
      '<A HREF="HTTPS://X.TEST/Preferences/mail">',
      'HTTPS://X.TEST/Preferences/mail',
    ],
    [
      '"Preferences" in a path',
      '<a href="https://x.test/Preferences/42">',
      'https://x.test/Preferences/42',
    ],
    [
      'manage-subscription',
      '<a href="https://x.test/manage-subscription">',
      'https://x.test/manage-subscription',
    ],
    [
      'the first in reading order',
      '<a href="https://a.test/home">h</a><a href="https://b.test/unsubscribe">1</a><a href="https://c.test/optout">2</a>',
      'https://b.test/unsubscribe',
    ],
    [
      'character references decoded',
      '<a href="https://x.test/unsubscribe?u=42&amp;list=7&#38;k=&#x31;&eacute;">',
      'https://x.test/unsubscribe?u=42&list=7&k=1é',
    ],
    [
      'a data-href before it',
      '<a data-href="https://a.test/unsubscribe" href="https://b.test/optout">',
      'https://b.test/optout',
    ],
    ['"href" at the very start', 'href="https://x.test/optout"', 'https://x.test/optout'],
  ])('finds a link with %s', (_, source, link) => {
    expect(findUnsubscribeLink(source)).toBe(link);
  });

  it.each([
    ['another attribute', '<img src="https://x.test/unsubscribe.png">'],
    ['an attribute ending in href', '<a data-href="https://x.test/unsubscribe">'],
    ['a blank before "="', '<a href ="https://x.test/unsubscribe">'],
    ['a blank after "="', '<a href= "https://x.test/unsubscribe">'],
    ['no quote', '<a href=https://x.test/unsubscribe>'],
    ['another scheme', '<a href="mailto:list@x.test?subject=unsubscribe">'],
    ['no keyword before the closing quote', '<a href="https://x.test/home">unsubscribe</a>'],
    ['a plain text mention', 'To unsubscribe visit https://x.test/unsubscribe'],
  ])('finds nothing in %s', (_, source) => {
    expect(findUnsubscribeLink(source)).toBeNull();
  });
});

// The search as one pattern over the whole text: what the search a part at a time
// must answer, on any cells.
function wholeTextUnsubscribeLink(source: string): string | null {
  const pattern =
    /href=["'](https?:\/\/[^"']*?(?:unsubscribe|opt-out|optout|preferences|manage-subscription)[^"']*)["']/gi;
  for (;;) {
    const match = pattern.exec(source);
    if (!match) return null;
    if (!/[\w:-]/.test(source.charAt(match.index - 1))) return decodeHtmlEntities(match[1]);
    pattern.lastIndex = match.index + 1;
  }
}

describe('findUnsubscribeLink a part at a time', () => {
  const pieces = [
    'href="https://x.test/unsubscribe"',
    "HREF='http://a.test/OptOut?u&amp;1'",
    'data-href="https://b.test/unsubscribe"',
    'href="https://x.test/home"',
    'href="mailto:unsubscribe"',
    'href=',
    '"',
    "'",
    'https://',
    'unsub',
    'scribe',
    'preferences',
    ' ',
    '&amp;',
    '\uD83D\uDE00',
  ];
  it('answers as the whole-text pattern does, on cells of any length', () => {
    const next = seeded(5);
    let links = 0;
    for (let round = 0; round < 3000; round++) {
      const source = randomText(next, pieces, Math.floor(next() * 8));
      if (wholeTextUnsubscribeLink(source) !== null) links += 1;
      const cell = 1 + Math.floor(next() * 12);
      expect(
        findUnsubscribeLink(source, cell),
        `${JSON.stringify(source)} on cells of ${cell}`,
      ).toBe(wholeTextUnsubscribeLink(source));
    }
    // The texts hold links often enough to tell.
    expect(links).toBeGreaterThan(500);
  });
});

describe('showsUnsubscribe', () => {
  it.each([
    ['a promotions message without a link', { category: 'promotions' }, null, true],
    ['an updates message', { category: 'updates' }, null, true],
    ['a found link', {}, 'https://x.test/unsubscribe', true],
    ['a newsletter subject', { subject: 'Weekly NEWSLETTER' }, null, true],
    ['a mailing list body', { bodyText: 'You are on our Mailing List.' }, null, true],
    ['words joined across body and subject', { bodyText: 'mailing', subject: 'list' }, null, true],
    [
      'a word at the end of a long body',
      { bodyText: 'x'.repeat(100_000) + 'Opt-Out', subject: 'Hi' },
      null,
      true,
    ],
    ['words apart across body and subject', { bodyText: 'mail', subject: 'ing list' }, null, false],
    ['a primary message without hints', { subject: 'Lunch', bodyText: 'See you' }, null, false],
  ])('%s → %s', (_, extra, link, shown) => {
    expect(showsUnsubscribe(makeEmail(extra), link)).toBe(shown);
  });
});

describe('template filling', () => {
  const body = 'Hi {{name}} / {{sender_first_name}}, re {{subject}} {{subject}}. {{my_name}}';
  it.each([
    ['Ada Lovelace', 'Ada'],
    ['Ada', 'Ada'],
    [' Ada Lovelace', ''],
    ['', ''],
  ])('a sender named %j gives the first name %j', (name, first) => {
    expect(senderFirstName(name)).toBe(first);
    const email = makeEmail({ from: { name, email: 'a@x.test' }, subject: 'Plans' });
    expect(fillTemplateVariables(body, email, 'Rowan')).toBe(
      `Hi ${first} / ${first}, re Plans Plans. Rowan`,
    );
  });
});

describe('thread unfolding', () => {
  it('a thread of three opens with only the third unfolded', () => {
    expect([0, 1, 2].map((i) => isCardUnfolded({}, 't' + i, i, 3))).toEqual([false, false, true]);
  });

  it('a click shows a card the other way, the last one included', () => {
    let map = flipCard({}, 't2', 2, 3);
    expect(isCardUnfolded(map, 't2', 2, 3)).toBe(false);
    map = flipCard(map, 't0', 0, 3);
    expect([0, 1, 2].map((i) => isCardUnfolded(map, 't' + i, i, 3))).toEqual([true, false, false]);
    map = flipCard(map, 't2', 2, 3);
    expect(isCardUnfolded(map, 't2', 2, 3)).toBe(true);
  });
});

describe('quick-reply text per message', () => {
  it('keeps each message its own text; an untouched one starts empty', () => {
    let texts = withReplyText({}, 'a', 'half-typed for a');
    texts = withReplyText(texts, 'b', 'for b');
    expect(replyTextFor(texts, 'a')).toBe('half-typed for a');
    expect(replyTextFor(texts, 'b')).toBe('for b');
    expect(replyTextFor(texts, 'c')).toBe('');
    texts = withReplyText(texts, 'a', '');
    expect(texts).toEqual({ b: 'for b' });
  });
});

describe('Add Task', () => {
  const zoneBefore = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zoneBefore;
  });
  const summary: HeldSummary = {
    summary: 's',
    actionItems: ['Send the deck', 'Book the room'],
    urgency: 'High',
    modelName: 'm',
    tokenSpeed: '1 tok/s',
    isSimulated: false,
    emailId: 'm1',
    accountId: 'acc-summarised',
  };

  it.each([
    // 08:30 on the 15th in Sydney (21:30 UTC on the 14th): tomorrow is the 16th there.
    ['Australia/Sydney', Date.UTC(2026, 9, 14, 21, 30), '2026-10-16'],
    // 17:30 on the 14th in Los Angeles (00:30 UTC on the 15th): tomorrow is the 15th.
    ['America/Los_Angeles', Date.UTC(2026, 9, 15, 0, 30), '2026-10-15'],
  ])('in %s the task falls due tomorrow by the local calendar', (zone, now, due) => {
    process.env.TZ = zone;
    const task = actionItemTask(summary, 1, new Date(now));
    expect(task).toStrictEqual({
      id: 'task-' + now + '-1',
      title: 'Book the room',
      dueDate: due,
      completed: false,
      priority: 'high',
      listName: 'Ollama Action Items',
      accountId: 'acc-summarised',
    });
  });

  it('a summary without high urgency gives medium priority', () => {
    expect(actionItemTask({ ...summary, urgency: 'Low' }, 0, new Date()).priority).toBe('medium');
  });
});

describe('summary folding', () => {
  it.each<[string, boolean | null, number, boolean, boolean?]>([
    ['a short window, nothing chosen', null, 600, true],
    ['just below the limit', null, shortWindowBelowPx - 1, true],
    ['at the limit', null, shortWindowBelowPx, false],
    ['a tall window, nothing chosen', null, 800, false],
    ['"Show more" in a short window', true, 600, false],
    ['"Show less" in a tall window', false, 800, true],
    ['crowding the message, in a tall window', null, 800, true, true],
    ['crowding the message, "Show more"', true, 800, false, true],
    ['crowding the message, "Show less"', false, 800, true, true],
  ])('%s: folded %s', (_, opened, height, folded, crowds = false) => {
    expect(summaryFolded(opened, height, crowds)).toBe(folded);
  });

  // Figures as the real window lays them out: the reading area at 1280x800 is about
  // 456 px beside the AI column and 488 px without it; a summary with two items is
  // 133 px where its title takes one line, 168 px where it takes three.
  it.each([
    ['two items beside the AI column at 1280x800', 168, 456, true],
    ['two items without the AI column at 1280x800', 151, 488, true],
    ['two items at 1920x1080', 133, 796, false],
    ['exactly a quarter of the area', 114, 456, false],
    ['a pixel over a quarter', 115, 456, true],
    ['nothing laid out', 0, 0, false],
    ['a panel measured before its area is', 168, 0, false],
  ])('%s: crowds %s', (_, whole, area, crowds) => {
    expect(summaryCrowdsMessage(whole, area)).toBe(crowds);
  });
});

describe('subject lines', () => {
  it.each([
    ['the 960x600 minimum', 600, 2],
    ['just below the limit', shortWindowBelowPx - 1, 2],
    ['at the limit', shortWindowBelowPx, 3],
    ['1280x800', 800, 3],
  ] as const)('%s: %s lines', (_, height, lines) => {
    expect(subjectLines(height)).toBe(lines);
  });
});

describe('read-receipt texts', () => {
  it('a read receipt names the recipient, or the first addressee', () => {
    const t = readReceiptTexts({ requested: true, status: 'read', recipientEmail: '' }, [
      'b@x.test',
    ]);
    expect(t).toMatchObject({
      tone: 'read',
      heading: 'Read Receipt Confirmed',
      canSimulate: false,
    });
    expect(t.line).toBe('Opened by b@x.test · Disposition-Notification acknowledged.');
  });

  it.each([
    ['pending', 'Read Receipt Requested (Pending Confirmation)', true],
    ['declined', 'Read Receipt Declined by Recipient', false],
    ['bounced', 'Read Receipt Requested (Pending Confirmation)', false],
  ])('status %s', (status, heading, canSimulate) => {
    const t = readReceiptTexts({ requested: true, status, recipientEmail: 'r@x.test' }, []);
    expect(t.heading).toBe(heading);
    expect(t.canSimulate).toBe(canSimulate);
    expect(t.line).toBe('. Recipient client has not yet returned confirmation.');
  });
});

describe('recipientsLine', () => {
  const addresses = (n: number) => Array.from({ length: n }, (_, i) => `r${i}@x.test`);
  it.each<[string, number, number, string]>([
    ['none', 0, 3, ''],
    ['fewer than the limit, all', 2, 3, 'r0@x.test, r1@x.test'],
    ['as many as the limit, all', 3, 3, 'r0@x.test, r1@x.test, r2@x.test'],
    ['more, the first and a count', 5, 3, 'r0@x.test, r1@x.test, r2@x.test and 2 more'],
  ])('%s', (_name, count, limit, line) => {
    expect(recipientsLine(addresses(count), limit)).toBe(line);
  });

  it('names the first hundred of a million and counts the rest', () => {
    const to = addresses(1_000_000);
    const line = recipientsLine(to);
    expect(shownRecipientsLimit).toBe(100);
    expect(line.startsWith('r0@x.test, r1@x.test')).toBe(true);
    expect(line.endsWith('r99@x.test and 999,900 more')).toBe(true);
    expect(line).not.toContain('r100@');
    expect(to).toHaveLength(1_000_000);
  });
});
