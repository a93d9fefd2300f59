import { describe, expect, it } from 'vitest';
import { contrastRatio, minContrast, over, parseColor, readableBackground } from './frameContrast';

describe('frame contrast', () => {
  it.each([
    ['rgb(34, 34, 34)', [34, 34, 34, 1]],
    ['rgba(255, 255, 255, 0.5)', [255, 255, 255, 0.5]],
    ['rgb(1 2 3 / 0.25)', [1, 2, 3, 0.25]],
    ['transparent', [0, 0, 0, 0]],
    ['currentcolor', null],
  ])('reads the computed colour %s', (text, rgba) => {
    expect(parseColor(text)).toEqual(rgba);
  });

  it('measures as WCAG does: dark navy on dark grey reads 1.12:1, black on white 21:1', () => {
    expect(contrastRatio([15, 23, 42, 1], [34, 34, 34, 1])).toBeCloseTo(1.12, 2);
    expect(contrastRatio([0, 0, 0, 1], [255, 255, 255, 1])).toBeCloseTo(21, 5);
  });

  it('composes a see-through colour over what lies below', () => {
    expect(over([0, 0, 0, 0.5], [255, 255, 255, 1])).toEqual([127.5, 127.5, 127.5, 1]);
  });

  it.each([
    'rgb(255, 255, 255)',
    'rgb(238, 238, 238)',
    'rgb(17, 17, 17)',
    'rgb(118, 118, 118)',
    'rgb(128, 128, 128)',
    'rgba(255, 255, 255, 0.6)',
  ])('gives %s a background that reads', (text) => {
    const color = parseColor(text)!;
    const background = parseColor(readableBackground(color))!;
    expect(contrastRatio(over(color, background), background)).toBeGreaterThanOrEqual(minContrast);
  });
});
