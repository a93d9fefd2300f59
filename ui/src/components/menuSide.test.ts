import { describe, expect, it } from 'vitest';
import { menuSide } from './menuSide';

describe('menuSide', () => {
  const room = { top: 100, bottom: 600 };
  it.each([
    ['room below', { top: 200, bottom: 220 }, 180, 'below'],
    ['exactly the room below', { top: 400, bottom: 420 }, 180, 'below'],
    ['near the bottom, room above', { top: 540, bottom: 560 }, 180, 'above'],
    ['no room either side, more above', { top: 400, bottom: 420 }, 400, 'above'],
    ['no room either side, more below', { top: 200, bottom: 220 }, 400, 'below'],
  ] as const)('%s: %s', (_name, button, height, side) => {
    expect(menuSide(height, button, room)).toBe(side);
  });
});
