import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  keepHeaderInside,
  useDraggableDialog,
  type DraggableDialogOptions,
  type HeaderBox,
} from './useDraggableDialog';

function Dialog({ options, onClose }: { options?: DraggableDialogOptions; onClose?: () => void }) {
  const [open, setOpen] = useState(true);
  const drag = useDraggableDialog(options);
  return (
    <div>
      <button onClick={() => setOpen((o) => !o)}>toggle</button>
      {open && (
        <div data-testid="panel" style={drag.modalStyle}>
          <div data-testid="header" {...drag.headerProps}>
            <span data-testid="title">Title</span>
            <button onClick={onClose}>close</button>
            <input aria-label="field" />
            <a href="#x">link</a>
            <span role="button">role</span>
            <span data-no-drag>
              <b data-testid="nodrag">keep</b>
            </span>
          </div>
        </div>
      )}
      <span data-testid="pos">
        {drag.position.x + ',' + drag.position.y + ',' + drag.isDragging}
      </span>
    </div>
  );
}

const pos = () => screen.getByTestId('pos').textContent;

// jsdom lays nothing out: the header is given the box a browser would draw it in, the
// panel's place when unmoved shifted by the panel's transform.
const unmoved: HeaderBox = { left: 312, top: 200, width: 400, height: 40 };
function layOut(natural: HeaderBox = unmoved) {
  return vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
    this: HTMLElement,
  ) {
    const panel = screen.queryByTestId('panel');
    const shift = /translate3d\((-?[\d.]+)px, (-?[\d.]+)px/.exec(panel?.style.transform ?? '');
    const [x, y] = shift ? [Number(shift[1]), Number(shift[2])] : [0, 0];
    const box =
      this.dataset.testid === 'header' ? natural : { left: 0, top: 0, width: 0, height: 0 };
    const left = box.left + (box.width ? x : 0);
    const top = box.top + (box.height ? y : 0);
    return {
      ...box,
      left,
      top,
      x: left,
      y: top,
      right: left + box.width,
      bottom: top + box.height,
    } as DOMRect;
  });
}
function windowSize(width: number, height: number) {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  Object.defineProperty(window, 'innerHeight', { value: height, configurable: true });
}

beforeEach(() => {
  windowSize(1024, 768);
  layOut();
});
afterEach(() => {
  vi.restoreAllMocks();
  windowSize(1024, 768);
});

describe('keepHeaderInside', () => {
  const box = { left: 100, top: 50, width: 300, height: 40 };
  const view = { width: 800, height: 600 };
  it.each([
    ['a place inside stays', { x: 10, y: -20 }, { x: 0, y: 0 }, { x: 10, y: -20 }],
    ['past the left and top edges', { x: -500, y: -500 }, { x: 0, y: 0 }, { x: -100, y: -50 }],
    ['past the right and bottom edges', { x: 900, y: 900 }, { x: 0, y: 0 }, { x: 400, y: 510 }],
    // Measured with the panel already moved by (50, 20): the limits are the same.
    ['measured while moved', { x: -500, y: 900 }, { x: 50, y: 20 }, { x: -100, y: 510 }],
  ])('%s', (_n, wanted, at, expected) => {
    const measured = { ...box, left: box.left + at.x, top: box.top + at.y };
    expect(keepHeaderInside(wanted, measured, at, view)).toEqual(expected);
  });

  it('a header wider or taller than the window keeps its start in view', () => {
    const wide = { left: -20, top: 10, width: 900, height: 700 };
    expect(keepHeaderInside({ x: 300, y: 300 }, wide, { x: 0, y: 0 }, view)).toEqual({
      x: 20,
      y: -10,
    });
  });
});

describe('useDraggableDialog', () => {
  it('follows the pointer on the window without easing and stays after release', () => {
    render(<Dialog />);
    const header = screen.getByTestId('header');
    expect(header).toHaveAttribute('title', 'Click and drag to move dialog');
    expect(header).toHaveStyle({ cursor: 'grab', userSelect: 'none' });
    expect(screen.getByTestId('panel')).toHaveStyle({
      transform: 'translate3d(0px, 0px, 0)',
      transition: 'transform 0.05s ease-out',
    });

    const down = fireEvent.mouseDown(screen.getByTestId('title'), {
      button: 0,
      clientX: 100,
      clientY: 50,
    });
    expect(down).toBe(false); // the default action (text selection) is prevented
    expect(header).toHaveStyle({ cursor: 'grabbing' });
    // Moving far outside the header keeps the drag going.
    fireEvent.mouseMove(window, { clientX: 400, clientY: -20 });
    expect(screen.getByTestId('panel')).toHaveStyle({
      transform: 'translate3d(300px, -70px, 0)',
      transition: 'none',
    });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientX: 0, clientY: 0 });
    expect(pos()).toBe('300,-70,false');

    // A second drag starts from where the first one left the panel.
    fireEvent.mouseDown(header, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 15, clientY: 30 });
    fireEvent.mouseUp(window);
    expect(pos()).toBe('305,-50,false');
  });

  it.each([
    ['the close button', 'close'],
    ['an input', 'field'],
    ['a link', 'link'],
    ['a role="button" element', 'role'],
  ])('does not drag from %s', (_n, name) => {
    const onClose = vi.fn();
    render(<Dialog onClose={onClose} />);
    const el = name === 'field' ? screen.getByLabelText('field') : screen.getByText(name);
    const proceeded = fireEvent.mouseDown(el, { button: 0, clientX: 0, clientY: 0 });
    expect(proceeded).toBe(true);
    fireEvent.mouseMove(window, { clientX: 50, clientY: 50 });
    expect(pos()).toBe('0,0,false');
    if (name === 'close') {
      fireEvent.click(el);
      expect(onClose).toHaveBeenCalledTimes(1);
    }
  });

  it.each([
    ['inside a data-no-drag element', 0, 'nodrag', undefined],
    ['with the middle button', 1, 'title', undefined],
    ['with the right button', 2, 'title', undefined],
    ['when disabled', 0, 'title', { disabled: true }],
  ])('does nothing %s', (_n, button, testId, options) => {
    render(<Dialog options={options} />);
    fireEvent.mouseDown(screen.getByTestId(testId), { button, clientX: 0, clientY: 0 });
    fireEvent.mouseMove(window, { clientX: 50, clientY: 50 });
    expect(pos()).toBe('0,0,false');
  });

  it('keeps the moved position while the dialog is hidden, starts from the initial one and resets', () => {
    let reset: () => void = () => undefined;
    function Probe() {
      const d = useDraggableDialog({ initialPosition: { x: 5, y: 6 } });
      reset = d.resetPosition;
      return (
        <div data-testid="h" {...d.headerProps}>
          {d.position.x + ',' + d.position.y}
        </div>
      );
    }
    render(<Probe />);
    expect(screen.getByTestId('h').textContent).toBe('5,6');
    act(() => reset());
    expect(screen.getByTestId('h').textContent).toBe('0,0');

    render(<Dialog />);
    fireEvent.mouseDown(screen.getByTestId('title'), { button: 0, clientX: 0, clientY: 0 });
    fireEvent.mouseMove(window, { clientX: 20, clientY: 30 });
    fireEvent.mouseUp(window);
    fireEvent.click(screen.getByText('toggle'));
    expect(screen.queryByTestId('panel')).toBeNull();
    fireEvent.click(screen.getByText('toggle'));
    expect(screen.getByTestId('panel')).toHaveStyle({ transform: 'translate3d(20px, 30px, 0)' });
  });

  it('removes its window listeners when the dialog goes away mid-drag', () => {
    const remove = vi.spyOn(window, 'removeEventListener');
    const { unmount } = render(<Dialog />);
    fireEvent.mouseDown(screen.getByTestId('title'), { button: 0, clientX: 0, clientY: 0 });
    unmount();
    const removed = remove.mock.calls.map((c) => c[0]);
    expect(removed).toContain('mousemove');
    expect(removed).toContain('mouseup');
    remove.mockRestore();
  });
});

describe('useDraggableDialog keeps the whole header inside the window', () => {
  it('a drag stops where the header meets an edge of the window', () => {
    render(<Dialog />);
    const title = screen.getByTestId('title');
    fireEvent.mouseDown(title, { button: 0, clientX: 500, clientY: 220 });
    fireEvent.mouseMove(window, { clientX: 5000, clientY: -3000 });
    // Right edge: 1024 - 400 - 312; top edge: -200.
    expect(pos()).toBe('312,-200,true');
    fireEvent.mouseMove(window, { clientX: -5000, clientY: 3000 });
    expect(pos()).toBe('-312,528,true');
    fireEvent.mouseUp(window);
    expect(pos()).toBe('-312,528,false');
  });

  it('a window made smaller brings the header back, and the kept place is the clamped one', () => {
    render(<Dialog />);
    fireEvent.mouseDown(screen.getByTestId('title'), { button: 0, clientX: 0, clientY: 0 });
    fireEvent.mouseMove(window, { clientX: 300, clientY: 500 });
    fireEvent.mouseUp(window);
    expect(pos()).toBe('300,500,false');

    windowSize(800, 600);
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(pos()).toBe('88,360,false');

    // Made smaller still while the dialog is hidden: the next opening is inside again.
    fireEvent.click(screen.getByText('toggle'));
    windowSize(700, 500);
    act(() => void window.dispatchEvent(new Event('resize')));
    expect(pos()).toBe('88,360,false');
    fireEvent.click(screen.getByText('toggle'));
    expect(pos()).toBe('-12,260,false');
    expect(screen.getByTestId('panel')).toHaveStyle({ transform: 'translate3d(-12px, 260px, 0)' });
  });
});
