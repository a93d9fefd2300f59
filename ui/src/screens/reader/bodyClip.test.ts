import { describe, expect, it } from 'vitest';
import { bodySizeText, clipHtml, clipText, shownBodyLimit } from './bodyClip';

describe('clipText', () => {
  it.each([
    ['shorter than the limit', 'abc', 5, 'abc', false],
    ['exactly the limit', 'abcde', 5, 'abcde', false],
    ['one over the limit', 'abcdef', 5, 'abcde', true],
    // "😀" is the pair \ud83d\ude00: a cut between its halves moves before it.
    ['a surrogate pair across the cut', 'abcd😀x', 5, 'abcd', true],
    ['a surrogate pair just before the cut', 'abc😀x', 5, 'abc😀', true],
    ['a lone low surrogate at the cut', 'abcd\ude00x', 5, 'abcd\ude00', true],
  ])('%s', (_, text, limit, shown, clipped) => {
    expect(clipText(text, limit)).toEqual({ shown, clipped });
  });

  it('clips by default at the reader limit only', () => {
    expect(clipText('a'.repeat(shownBodyLimit)).clipped).toBe(false);
    const { shown, clipped } = clipText('a'.repeat(shownBodyLimit + 1));
    expect([shown.length, clipped]).toEqual([shownBodyLimit, true]);
  });
});

describe('clipHtml', () => {
  it.each([
    ['shorter than the limit', '<p>a</p>', 20, '<p>a</p>', false],
    ['a cut in text', '<p>abcdefghij</p>', 6, '<p>abc', true],
    ['a cut inside a start tag', '<p>ab</p><a href="x">', 14, '<p>ab</p>', true],
    ['a cut inside an end tag', '<p>abcdef</p>', 11, '<p>abcdef', true],
    ['a cut just after a tag', '<p>ab</p><b>c', 12, '<p>ab</p><b>', true],
    ['a cut inside a named reference', '<p>a &amp; b</p>', 7, '<p>a ', true],
    ['a cut inside a numeric reference', '<p>&#x1F600;</p>', 8, '<p>', true],
    ['a whole reference kept', '<p>&amp; b</p>', 9, '<p>&amp; ', true],
    ['a surrogate pair across the cut', '<p>ab😀</p>', 6, '<p>ab', true],
  ])('%s', (_, html, limit, shown, clipped) => {
    expect(clipHtml(html, limit)).toEqual({ shown, clipped });
  });
});

describe('bodySizeText', () => {
  it.each([
    [880_400, '880 KB'],
    [52_428_800, '52.4 MB'],
    [1_000_000, '1.0 MB'],
  ])('%d → %s', (length, text) => {
    expect(bodySizeText(length)).toBe(text);
  });
});
