import { describe, expect, it } from 'vitest';

import { partOf, searchInParts, shownPart, testInParts } from './longText';
import { randomText, seeded } from './randomText';

const tokens = ['a', 'b', 'ab', 'aB', 'c', 'x', '\uD83D\uDE00', '\uD83D', 'K', '\u212A', ' '];

describe('reading a long text a part at a time, on cells of any length', () => {
  it('partOf is the slice it stands for', () => {
    const next = seeded(7);
    for (let round = 0; round < 300; round++) {
      const text = randomText(next, tokens, Math.floor(next() * 40));
      const from = Math.floor(next() * (text.length + 1));
      const to = from + Math.floor(next() * (text.length - from + 1));
      const cell = 1 + Math.floor(next() * 9);
      expect(partOf(text, from, to, cell)).toBe(text.slice(from, to));
    }
  });

  it.each([
    ['a literal', /abc/, 3],
    ['letter case set aside', /ab/i, 2],
    ['a choice of lengths', /aab|b/, 3],
    ['a choice where the longer crosses', /abab|ba/, 4],
    ['a class', /[\uD83D\u212A]x/, 2],
    ['a global pattern', /ba/g, 2],
  ] as const)(
    'testInParts and searchInParts answer as the whole text does: %s',
    (_, pattern, longest) => {
      const next = seeded(11 + longest);
      for (let round = 0; round < 400; round++) {
        const text = randomText(next, tokens, Math.floor(next() * 30));
        const cell = 1 + Math.floor(next() * 8);
        const from = Math.floor(next() * (text.length + 1));
        const to = from + Math.floor(next() * (text.length - from + 1));
        const part = text.slice(from, to);
        pattern.lastIndex = 0;
        const found = pattern.test(part);
        expect(testInParts(text, pattern, longest, from, to, cell)).toBe(found);
        const whole = new RegExp(pattern.source, pattern.flags.replace('g', '') + 'g');
        whole.lastIndex = from;
        const expected = whole.exec(text)?.index ?? -1;
        expect(
          searchInParts(text, pattern, longest, from, text.length, cell),
          `${JSON.stringify(text)} from ${from} cell ${cell}`,
        ).toBe(expected);
        const inPart = new RegExp(pattern.source, pattern.flags.replace('g', '')).exec(part);
        expect(
          searchInParts(text, pattern, longest, from, to, cell),
          `${JSON.stringify(text)} from ${from} to ${to} cell ${cell}`,
        ).toBe(inPart ? from + inPart.index : -1);
      }
    },
  );
});

describe('the part of a text a box shows', () => {
  it.each([
    ['a short text whole', 'subject', 10, 'subject'],
    ['a text of the limit whole', 'x'.repeat(10), 10, 'x'.repeat(10)],
    [
      'a megabyte cut to the limit',
      'lorem '.repeat(200_000),
      1000,
      'lorem '.repeat(200_000).slice(0, 1000),
    ],
  ])('%s', (_n, text, max, shown) => {
    expect(shownPart(text, max)).toBe(shown);
  });
});
