// Lets the user move a modal dialog by dragging its header row. The position lives as
// long as the dialog's component, so a dialog closed and opened again stays put. The
// whole header stays inside the window, however far it is dragged and however small
// the window becomes, so the dialog can always be moved back and closed.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type MouseEvent as ReactMouseEvent,
} from 'react';

export interface DragPosition {
  x: number;
  y: number;
}

export interface DraggableDialogOptions {
  initialPosition?: DragPosition;
  disabled?: boolean;
}

export interface DraggableDialog {
  position: DragPosition;
  isDragging: boolean;
  resetPosition: () => void;
  headerProps: {
    ref: (element: HTMLElement | null) => void;
    onMouseDown: (event: ReactMouseEvent<HTMLElement>) => void;
    style: CSSProperties;
    title: string;
  };
  modalStyle: CSSProperties;
}

// Presses on these keep their own meaning: the header's close button, inputs, links.
const interactiveSelector = 'button, input, select, textarea, a, [role="button"], [data-no-drag]';

export interface HeaderBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

const within = (value: number, least: number, most: number) =>
  // A header wider or taller than the window keeps its start (title) in view.
  Math.max(least, Math.min(value, Math.max(least, most)));

/**
 * The position nearest `wanted` at which the header, measured as `box` while the
 * panel stood at `at`, lies wholly inside a viewport of `width` × `height`.
 */
export function keepHeaderInside(
  wanted: DragPosition,
  box: HeaderBox,
  at: DragPosition,
  viewport: { width: number; height: number },
): DragPosition {
  // Where the header stands with the panel unmoved.
  const left = box.left - at.x;
  const top = box.top - at.y;
  return {
    x: within(wanted.x, -left, viewport.width - box.width - left),
    y: within(wanted.y, -top, viewport.height - box.height - top),
  };
}

const viewport = () => ({ width: window.innerWidth, height: window.innerHeight });

/**
 * The offset the panel holding `header` is drawn at right now: during the short easing
 * after a change it is not yet the position asked for. Null where no transform is set.
 */
function drawnOffset(header: HTMLElement): DragPosition | null {
  for (let el: HTMLElement | null = header; el; el = el.parentElement) {
    const transform = getComputedStyle(el).transform;
    if (!transform || transform === 'none') continue;
    const numbers = /^matrix(3d)?\((.*)\)$/.exec(transform)?.[2].split(',').map(Number);
    if (!numbers) return null;
    return numbers.length === 16
      ? { x: numbers[12], y: numbers[13] }
      : { x: numbers[4], y: numbers[5] };
  }
  return null;
}

const same = (a: DragPosition, b: DragPosition) => a.x === b.x && a.y === b.y;

export function useDraggableDialog(options: DraggableDialogOptions = {}): DraggableDialog {
  const { initialPosition = { x: 0, y: 0 }, disabled = false } = options;
  const [position, setPosition] = useState<DragPosition>(initialPosition);
  const [isDragging, setIsDragging] = useState(false);
  const anchor = useRef({ startX: 0, startY: 0, posX: 0, posY: 0 });
  // The header as measured when the drag began, and where the panel stood then.
  const measured = useRef<{ box: HeaderBox; at: DragPosition } | null>(null);
  const positionNow = useRef(position);
  positionNow.current = position;

  const [header, setHeader] = useState<HTMLElement | null>(null);
  const measure = useCallback(
    (el: HTMLElement) => ({
      box: el.getBoundingClientRect(),
      at: drawnOffset(el) ?? positionNow.current,
    }),
    [],
  );

  // A dialog shown again, or a window made smaller, brings a header left outside back
  // in, and that is the position kept.
  useLayoutEffect(() => {
    if (!header) return;
    const keepInside = () => {
      const { box, at } = measure(header);
      setPosition((p) => {
        const inside = keepHeaderInside(p, box, at, viewport());
        return same(inside, p) ? p : inside;
      });
    };
    keepInside();
    window.addEventListener('resize', keepInside);
    return () => window.removeEventListener('resize', keepInside);
  }, [header, measure]);

  const onMouseDown = useCallback(
    (event: ReactMouseEvent<HTMLElement>) => {
      if (disabled || event.button !== 0) return;
      const target = event.target as Element | null;
      if (target && typeof target.closest === 'function' && target.closest(interactiveSelector)) {
        return;
      }
      anchor.current = {
        startX: event.clientX,
        startY: event.clientY,
        posX: position.x,
        posY: position.y,
      };
      measured.current = header ? measure(header) : null;
      setIsDragging(true);
      event.preventDefault();
    },
    [disabled, position, header, measure],
  );

  useEffect(() => {
    if (!isDragging) return;
    const onMove = (event: MouseEvent) => {
      const a = anchor.current;
      const wanted = {
        x: a.posX + (event.clientX - a.startX),
        y: a.posY + (event.clientY - a.startY),
      };
      const m = measured.current;
      setPosition(m ? keepHeaderInside(wanted, m.box, m.at, viewport()) : wanted);
    };
    const onUp = () => setIsDragging(false);
    window.addEventListener('mousemove', onMove, { passive: true });
    window.addEventListener('mouseup', onUp);
    return () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
    };
  }, [isDragging]);

  const resetPosition = useCallback(() => setPosition({ x: 0, y: 0 }), []);

  return {
    position,
    isDragging,
    resetPosition,
    headerProps: {
      ref: setHeader,
      onMouseDown,
      style: { cursor: isDragging ? 'grabbing' : 'grab', userSelect: 'none' },
      title: 'Click and drag to move dialog',
    },
    modalStyle: {
      transform: 'translate3d(' + position.x + 'px, ' + position.y + 'px, 0)',
      transition: isDragging ? 'none' : 'transform 0.05s ease-out',
    },
  };
}
