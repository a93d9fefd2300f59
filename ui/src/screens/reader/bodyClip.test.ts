import { describe, expect, it } from 'vitest';
import { bodySizeText, clipHtml, clipText, shownMarkupLimit, shownTextLimit } from './bodyClip';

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
    expect(clipText('a'.repeat(shownTextLimit)).clipped).toBe(false);
    const { shown, clipped } = clipText('a'.repeat(shownTextLimit + 1));
    expect([shown.length, clipped]).toEqual([shownTextLimit, true]);
  });
});

describe('clipHtml', () => {
  it.each([
    ['shorter than the limits', '<p>a</p>', 20, 100, '<p>a</p>', false],
    ['tags not counted as text', '<p class="x">ab</p><p>cd</p>', 4, 100, null, false],
    ['a cut in text', '<p>ab</p><p>cdefg</p>', 4, 100, '<p>ab</p><p>cd', true],
    ['a cut inside a named reference', '<p>a &amp; b</p>', 4, 100, '<p>a ', true],
    ['a cut inside a numeric reference', '<p>&#x1F600;</p>', 3, 100, '<p>', true],
    ['a whole reference kept', '<p>&amp; b</p>', 6, 100, '<p>&amp; ', true],
    ['a surrogate pair across the cut', '<p>ab😀</p>', 3, 100, '<p>ab', true],
    ['a "<" without ">" counted as text', '<p>a < b c d e', 6, 100, '<p>a ', true],
    [
      'the markup limit inside a start tag',
      '<p>ab</p><a href="x">cd</a>',
      100,
      14,
      '<p>ab</p>',
      true,
    ],
    ['the markup limit inside an end tag', '<p>abcdef</p><p>g</p>', 100, 11, '<p>abcdef', true],
    ['the markup limit just after a tag', '<p>ab</p><b>cdef', 100, 12, '<p>ab</p><b>', true],
    ['text past the markup limit', 'x'.repeat(30), 100, 20, 'x'.repeat(20), true],
  ])('%s', (_, html, textLimit, markupLimit, shown, clipped) => {
    expect(clipHtml(html, textLimit, markupLimit)).toEqual({ shown: shown ?? html, clipped });
    // Read a part at a time, as a body of megabytes is, the answer is the same.
    for (let cell = 1; cell <= 9; cell++)
      expect(clipHtml(html, textLimit, markupLimit, cell), `cells of ${cell}`).toEqual({
        shown: shown ?? html,
        clipped,
      });
  });

  it('clips by default at the reader limits only', () => {
    const text = '<b>' + 'a'.repeat(shownTextLimit) + '</b>';
    expect(clipHtml(text).clipped).toBe(false);
    expect(clipHtml(text + 'a').shown).toBe(text);
    // Markup alone: no text at all, yet too much to lay out at once.
    const breaks = '<br>'.repeat(shownMarkupLimit / 4);
    expect(clipHtml(breaks).clipped).toBe(false);
    expect(clipHtml(breaks + '<br>')).toEqual({ shown: breaks, clipped: true });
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
