import { useEffect, type RefObject } from 'react';

/**
 * Closes a menu on a mouse press anywhere outside `ref` (presses inside keep it open)
 * and on Escape. The menu hears Escape before anything else and marks it used, so a
 * dialog that holds the menu stays open until the next Escape.
 */
export function useOutsidePress(
  ref: RefObject<HTMLElement | null>,
  open: boolean,
  close: () => void,
) {
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (ref.current && !ref.current.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      close();
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [ref, open, close]);
}
