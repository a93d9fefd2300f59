// Gives the keyboard back to the page after a click in a message frame that selects
// nothing. A click in the frame moves the focus into its document, and from then on
// every key goes there: the page's shortcuts stop working. The frame runs no script,
// and the engine runs no listener of the page's in it either, so the page cannot
// forward the keys; it watches the frame instead. A click that selects nothing hands
// the focus back within a tick (not while the engine is still moving it in); a selection (dragged or double-clicked after it) takes the
// focus back into the frame, so that Ctrl+C copies it; a later click that clears the
// selection hands it back again.

/** How often the frame is looked at while it may be in use. */
const tickMs = 100;
/** Looks without focus or selection after which the watch ends. */
const idleTicks = 20;

/**
 * Whether the keyboard is the frame's. Not the page's active element: the engine may
 * leave that on the page's body while a frame holds the focus.
 */
function focused(frame: HTMLIFrameElement): boolean {
  return frame.contentDocument?.hasFocus() ?? false;
}

function selects(doc: Document): boolean {
  const selection = doc.getSelection();
  return selection !== null && !selection.isCollapsed && selection.toString().trim() !== '';
}

/** Puts the keyboard where it belongs now; answers whether the frame is still in use. */
function settle(frame: HTMLIFrameElement): boolean {
  const doc = frame.contentDocument;
  if (!doc) return false;
  const selected = selects(doc);
  if (selected && !focused(frame)) frame.contentWindow?.focus();
  if (!selected && focused(frame)) {
    frame.blur();
    frame.ownerDocument.defaultView?.focus();
  }
  return selected;
}

/**
 * Hands the keyboard back to the page after a click in `frame` that selects nothing.
 * Answers a function that ends it.
 */
export function returnFocusAfterClicks(frame: HTMLIFrameElement): () => void {
  const view = frame.ownerDocument.defaultView;
  if (!view) return () => undefined;
  let timer: ReturnType<typeof setInterval> | undefined;
  let idle = 0;
  const stop = () => {
    clearInterval(timer);
    timer = undefined;
  };
  const tick = () => {
    const inUse = settle(frame);
    idle = inUse ? 0 : idle + 1;
    if (idle >= idleTicks) stop();
  };
  // Tab onto a link of the message moves the focus there while the key is handled:
  // that focus came by the keyboard and stays.
  let tabbing = false;
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Tab') return;
    tabbing = true;
    setTimeout(() => (tabbing = false));
  };
  // The page's window loses the focus when the frame takes it.
  const onBlur = () => {
    if (tabbing || !focused(frame)) return;
    idle = 0;
    settle(frame);
    if (timer === undefined) timer = setInterval(tick, tickMs);
  };
  view.addEventListener('blur', onBlur);
  view.addEventListener('keydown', onKey, true);
  return () => {
    view.removeEventListener('blur', onBlur);
    view.removeEventListener('keydown', onKey, true);
    stop();
  };
}
