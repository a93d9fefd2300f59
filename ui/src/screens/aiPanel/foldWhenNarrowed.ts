// Narrowing the window past the width where the AI column lies over the reader folds
// the column, once each time. It is heard whichever module is shown, so a column left
// open in mail does not come back over the reader after the window narrowed elsewhere.

import { useEffect, useRef } from 'react';

/** Below this window width the unfolded AI column lies over the reader. */
export const overlayBelowPx = 1180;

/** Folds the open column once each time the window narrows past the overlay width. */
export function useFoldWhenNarrowed(isOpen: boolean, onToggleOpen: () => void) {
  const latest = useRef({ isOpen, onToggleOpen });
  latest.current = { isOpen, onToggleOpen };
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const narrow = window.matchMedia('(max-width: ' + (overlayBelowPx - 0.02) + 'px)');
    let wasNarrow = narrow.matches;
    // Both reports are heard: whichever comes first folds, the other finds nothing new.
    const onChange = () => {
      const now = narrow.matches;
      if (now && !wasNarrow && latest.current.isOpen) {
        // A second report before the next render must not unfold it again.
        latest.current.isOpen = false;
        latest.current.onToggleOpen();
      }
      wasNarrow = now;
    };
    narrow.addEventListener('change', onChange);
    window.addEventListener('resize', onChange);
    return () => {
      narrow.removeEventListener('change', onChange);
      window.removeEventListener('resize', onChange);
    };
  }, []);
}
