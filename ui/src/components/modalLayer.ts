// The page's open modal layers, topmost last. While one is open everything else on the
// page is inert (no focus, no clicks), Tab and Shift+Tab go round inside the topmost,
// Escape is handed to it wherever the focus stood, and closing it gives the focus back
// to where it was when it opened.

interface Layer {
  element: HTMLElement;
  /** What had the focus when the layer opened. */
  returnTo: HTMLElement | null;
}

const layers: Layer[] = [];

// The two last elements to take the focus: a dialog that focuses a field of its own as
// it is drawn (autoFocus) opens with the focus inside, and the one before is its opener.
let focused: Element | null = null;
let focusedBefore: Element | null = null;
if (typeof document !== 'undefined') {
  document.addEventListener(
    'focusin',
    (event) => {
      if (event.target === focused) return;
      focusedBefore = focused;
      focused = event.target instanceof Element ? event.target : null;
    },
    true,
  );
}
/** The elements this module made inert, so it never clears an `inert` it did not set. */
const madeInert = new Set<Element>();
let watcher: MutationObserver | null = null;

export function modalLayerShown(): boolean {
  return layers.length > 0;
}

function topLayer(): Layer | undefined {
  return layers[layers.length - 1];
}

const focusableSelector = [
  'a[href]',
  'button',
  'input:not([type="hidden"])',
  'select',
  'textarea',
  'iframe',
  'summary',
  '[tabindex]',
  '[contenteditable]:not([contenteditable="false"])',
].join(', ');

/** The elements Tab stops at inside `root`, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(focusableSelector)).filter((el) => {
    if (el.tabIndex < 0) return false;
    if ((el as HTMLButtonElement).disabled) return false;
    if (el.closest('[inert]') !== null) return false;
    if (el.getClientRects().length === 0) return false;
    return getComputedStyle(el).visibility !== 'hidden';
  });
}

/**
 * Everything outside `element`: the siblings of it and of each of its ancestors up to
 * the body. Lower layers lie among them, so they rest too while a higher one is open.
 */
function outside(element: HTMLElement): Element[] {
  const found: Element[] = [];
  for (let node: Element = element; node.parentElement && node !== document.body;) {
    const parent: Element = node.parentElement;
    for (const sibling of Array.from(parent.children)) if (sibling !== node) found.push(sibling);
    node = parent;
  }
  return found;
}

function ancestors(element: HTMLElement): Element[] {
  const found: Element[] = [];
  for (let node = element.parentElement; node; node = node.parentElement) {
    found.push(node);
    if (node === document.body) break;
  }
  return found;
}

/** Makes everything but the topmost layer inert, undoing what no longer needs it. */
function settle() {
  const top = topLayer();
  const wanted = new Set(top ? outside(top.element) : []);
  for (const el of madeInert) {
    if (!wanted.has(el)) {
      el.removeAttribute('inert');
      madeInert.delete(el);
    }
  }
  for (const el of wanted) {
    if (madeInert.has(el) || el.hasAttribute('inert')) continue;
    el.setAttribute('inert', '');
    madeInert.add(el);
  }
  // What is drawn next to the layer later (a toast, the notification card) rests too.
  watcher?.disconnect();
  watcher = null;
  if (top && typeof MutationObserver !== 'undefined') {
    watcher = new MutationObserver(settle);
    for (const node of ancestors(top.element)) watcher.observe(node, { childList: true });
  }
}

/** Puts the focus into a layer that does not hold it yet: its panel, else itself. */
function focusInto(layer: Layer) {
  const { element } = layer;
  if (element.contains(document.activeElement)) return;
  const panel = element.firstElementChild;
  if (panel instanceof HTMLElement) {
    if (!panel.hasAttribute('tabindex')) panel.tabIndex = -1;
    panel.focus({ preventScroll: true });
  } else element.focus({ preventScroll: true });
}

function onKeyDown(event: KeyboardEvent) {
  const top = topLayer();
  if (!top) return;
  if (event.key === 'Escape') {
    // Focus outside the layer (on the body, once a pressed menu entry went away):
    // the layer takes the key as if it had been pressed inside it.
    if (event.target instanceof Node && top.element.contains(event.target)) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    top.element.dispatchEvent(
      new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }),
    );
    return;
  }
  if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) return;
  const stops = tabbableIn(top.element);
  const active = document.activeElement as HTMLElement | null;
  const at = active ? stops.indexOf(active) : -1;
  let next: HTMLElement | undefined;
  if (stops.length === 0) next = top.element;
  else if (at === -1) next = event.shiftKey ? stops[stops.length - 1] : stops[0];
  else if (event.shiftKey && at === 0) next = stops[stops.length - 1];
  else if (!event.shiftKey && at === stops.length - 1) next = stops[0];
  // Between the two ends the browser's own order holds.
  if (next === undefined) return;
  event.preventDefault();
  next.focus();
}

function focusable(el: HTMLElement | null): el is HTMLElement {
  return el !== null && el.isConnected && el !== document.body && el.closest('[inert]') === null;
}

export interface ModalLayerHandle {
  close: () => void;
}

/** Opens a layer for `element` (the full-window overlay of a dialog). */
export function openModalLayer(element: HTMLElement): ModalLayerHandle {
  let active = document.activeElement;
  if (active && element.contains(active)) active = active === focused ? focusedBefore : null;
  const layer: Layer = {
    element,
    returnTo:
      active instanceof HTMLElement && active !== document.body && !element.contains(active)
        ? active
        : null,
  };
  if (layers.length === 0) window.addEventListener('keydown', onKeyDown, true);
  layers.push(layer);
  settle();
  focusInto(layer);
  let closed = false;
  return {
    close() {
      if (closed) return;
      closed = true;
      const at = layers.indexOf(layer);
      if (at === -1) return;
      const wasTop = at === layers.length - 1;
      layers.splice(at, 1);
      // A layer opened from this one gives the focus back where this one would have.
      const above = layers[at];
      if (above && (above.returnTo === null || element.contains(above.returnTo)))
        above.returnTo = layer.returnTo;
      if (layers.length === 0) window.removeEventListener('keydown', onKeyDown, true);
      settle();
      if (!wasTop) return;
      const top = topLayer();
      const back = layer.returnTo;
      if (focusable(back) && (!top || top.element.contains(back)))
        back.focus({ preventScroll: true });
      else if (top) focusInto(top);
    },
  };
}
