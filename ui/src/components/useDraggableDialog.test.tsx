import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { useDraggableDialog, type DraggableDialogOptions } from './useDraggableDialog';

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
