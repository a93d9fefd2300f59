import { describe, expect, it } from 'vitest';
import { includesLowered } from './caseless';

const oracle = (text: string, word: string) => text.toLowerCase().includes(word);

describe('includesLowered', () => {
  it.each([
    ['Weekly NEWSLETTER', 'newsletter', true],
    ['a KELVIN \u212a sign', 'k', true],
    ['\u212aelvin', 'kelvin', true],
    ['D\u0130', 'di', true],
    ['D\u0130X', 'dix', false],
    ['price: $5 (net)', '$5 (net)', true],
    ['a.b', 'a?b', false],
    ['STRASSE', 'straße', false],
    ['Straße', 'straße', true],
    ['ΣΊΣΥΦΟΣ', 'σίσυφος', true],
    ['anything', '', true],
    ['Upper', 'Upper', false],
  ])('%j contains %j: %s', (text, word, found) => {
    expect(includesLowered(text, word)).toBe(found);
    expect(oracle(text, word)).toBe(found);
  });

  it('agrees with lower-casing the text on random texts and words', () => {
    const alphabet = [
      'a',
      'B',
      'k',
      'K',
      '\u212a',
      'i',
      'I',
      '\u0130',
      'ß',
      'Σ',
      ' ',
      '.',
      '*',
      'x',
    ];
    let seed = 7;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const random = (length: number) =>
      Array.from({ length }, () => alphabet[next(alphabet.length)]).join('');
    for (let round = 0; round < 3000; round++) {
      const text = random(next(12));
      const word = random(1 + next(3)).toLowerCase();
      expect(includesLowered(text, word), JSON.stringify([text, word])).toBe(oracle(text, word));
    }
  });
});
