// Options shared by the page's virtualised lists (only the rows in view are drawn).

import { measureElement, observeElementRect, type Virtualizer } from '@tanstack/react-virtual';

type Rows = Virtualizer<HTMLDivElement, Element>;

/**
 * Without a layout (a hidden list, or a test's DOM without one), rows keep their
 * estimate and the window is as tall as the page's, so the first rows still show.
 */
export const layoutFreeRows = {
  observeElementRect: (instance: Rows, cb: (rect: { width: number; height: number }) => void) =>
    observeElementRect(instance, (rect) =>
      cb(rect.height > 0 ? rect : { width: rect.width, height: window.innerHeight }),
    ),
  measureElement: (el: Element, entry: ResizeObserverEntry | undefined, instance: Rows) => {
    const size = measureElement(el, entry, instance);
    return size > 0 ? size : instance.options.estimateSize(instance.indexFromElement(el));
  },
};
