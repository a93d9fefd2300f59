import { render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useFoldWhenNarrowed } from './foldWhenNarrowed';

// A window whose width the test sets; the media query list reports like a browser's.
function fakeWindowWidth(initial: number) {
  let width = initial;
  const lists: Array<{ query: string; list: EventTarget & { matches: boolean } }> = [];
  const matches = (query: string) => width <= Number(/max-width: ([\d.]+)px/.exec(query)![1]);
  vi.stubGlobal('matchMedia', (query: string) => {
    const list = Object.defineProperty(new EventTarget(), 'matches', {
      get: () => matches(query),
    }) as EventTarget & { matches: boolean };
    lists.push({ query, list });
    return list;
  });
  return (next: number, events: Array<'change' | 'resize'> = ['resize', 'change']) => {
    const before = lists.map((l) => l.list.matches);
    width = next;
    for (const event of events) {
      if (event === 'resize') window.dispatchEvent(new Event('resize'));
      else
        lists.forEach((l, i) => {
          if (l.list.matches !== before[i]) l.list.dispatchEvent(new Event('change'));
        });
    }
  };
}

// Stands for App, which holds the column's state whichever module is shown.
function Holder(props: { isOpen: boolean; onToggleOpen: () => void }) {
  useFoldWhenNarrowed(props.isOpen, props.onToggleOpen);
  return null;
}

afterEach(() => vi.unstubAllGlobals());

describe('the AI column on a narrowing window', () => {
  it.each([
    ['the media query and the resize report', ['resize', 'change']],
    ['only the resize report', ['resize']],
    ['only the media query report', ['change']],
  ] as const)('folds once when the window narrows past 1180 px (%s)', (_n, events) => {
    const resize = fakeWindowWidth(1280);
    const onToggleOpen = vi.fn();
    render(<Holder isOpen onToggleOpen={onToggleOpen} />);
    resize(1200, [...events]);
    expect(onToggleOpen).not.toHaveBeenCalled();
    resize(960, [...events]);
    expect(onToggleOpen).toHaveBeenCalledTimes(1);
    // Narrower still: already narrow, nothing new to fold.
    resize(900, [...events]);
    expect(onToggleOpen).toHaveBeenCalledTimes(1);
  });

  it('leaves a folded column folded, and one the user opens on a narrow window open', () => {
    const resize = fakeWindowWidth(1280);
    const onToggleOpen = vi.fn();
    const { rerender } = render(<Holder onToggleOpen={onToggleOpen} isOpen={false} />);
    resize(960);
    expect(onToggleOpen).not.toHaveBeenCalled();
    rerender(<Holder onToggleOpen={onToggleOpen} isOpen />);
    resize(940);
    expect(onToggleOpen).not.toHaveBeenCalled();
    // Widened and narrowed again, it folds again.
    resize(1280);
    resize(960);
    expect(onToggleOpen).toHaveBeenCalledTimes(1);
  });
});
