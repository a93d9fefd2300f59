// Which side of its button a drop-down opens on, so that it lies wholly inside the
// window and inside every scrolling or clipping box around it.

import { useLayoutEffect, useState, type RefObject } from 'react';

export type MenuSide = 'below' | 'above';

export interface VerticalRoom {
  top: number;
  bottom: number;
}

/**
 * Below the button when the menu fits there, else above it when it fits there, else
 * on the side with more room.
 */
export function menuSide(menuHeight: number, button: VerticalRoom, room: VerticalRoom): MenuSide {
  const below = room.bottom - button.bottom;
  const above = button.top - room.top;
  if (menuHeight <= below) return 'below';
  if (menuHeight <= above) return 'above';
  return above > below ? 'above' : 'below';
}

/** The window's height, cut by every ancestor of `el` that clips what overflows it. */
export function clipRoom(el: Element): VerticalRoom {
  const room = { top: 0, bottom: window.innerHeight };
  for (let node = el.parentElement; node; node = node.parentElement) {
    if (getComputedStyle(node).overflowY === 'visible') continue;
    const box = node.getBoundingClientRect();
    room.top = Math.max(room.top, box.top);
    room.bottom = Math.min(room.bottom, box.bottom);
  }
  return room;
}

/**
 * The side an open menu takes: measured once as it opens, before it is painted, from
 * the menu's height and the room around `button`.
 */
export function useMenuSide(
  menu: RefObject<HTMLElement | null>,
  button: RefObject<HTMLElement | null>,
  open: boolean,
): MenuSide {
  const [side, setSide] = useState<MenuSide>('below');
  useLayoutEffect(() => {
    if (!open) return setSide('below');
    const m = menu.current;
    const b = button.current;
    if (!m || !b) return;
    setSide(menuSide(m.offsetHeight, b.getBoundingClientRect(), clipRoom(b)));
  }, [open, menu, button]);
  return side;
}
