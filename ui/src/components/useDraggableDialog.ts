// Lets the user move a modal dialog by dragging its header row. The position lives as
// long as the dialog's component, so a dialog closed and opened again stays put.

import {
  useCallback,
  useEffect,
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
    onMouseDown: (event: ReactMouseEvent<HTMLElement>) => void;
    style: CSSProperties;
    title: string;
  };
  modalStyle: CSSProperties;
}

// Presses on these keep their own meaning: the header's close button, inputs, links.
const interactiveSelector = 'button, input, select, textarea, a, [role="button"], [data-no-drag]';

export function useDraggableDialog(options: DraggableDialogOptions = {}): DraggableDialog {
  const { initialPosition = { x: 0, y: 0 }, disabled = false } = options;
  const [position, setPosition] = useState<DragPosition>(initialPosition);
  const [isDragging, setIsDragging] = useState(false);
  const anchor = useRef({ startX: 0, startY: 0, posX: 0, posY: 0 });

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
      setIsDragging(true);
      event.preventDefault();
    },
    [disabled, position],
  );

  useEffect(() => {
    if (!isDragging) return;
    const onMove = (event: MouseEvent) => {
      const a = anchor.current;
      setPosition({
        x: a.posX + (event.clientX - a.startX),
        y: a.posY + (event.clientY - a.startY),
      });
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
