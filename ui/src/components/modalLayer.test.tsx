import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useOutsidePress } from '../screens/useOutsidePress';
import { DialogOverlay } from './DialogFrame';
import { modalLayerShown } from './modalLayer';

// A page with something behind the dialogs, a first dialog with a menu, and a second
// dialog opened from the first, as the signature editor is opened from the composer.
function Page({ onFirstEscape = () => undefined }: { onFirstEscape?: () => void }) {
  const [first, setFirst] = useState(false);
  const [second, setSecond] = useState(false);
  const [menu, setMenu] = useState(false);
  const [toast, setToast] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  useOutsidePress(menuRef, menu, () => setMenu(false));
  return (
    <div>
      <header data-testid="behind">
        <button onClick={() => setFirst(true)}>open first</button>
        <button onClick={() => setToast(true)}>show toast</button>
      </header>
      {toast && <div data-testid="toast">Saved.</div>}
      {first && (
        <DialogOverlay
          className=""
          testId="first"
          onEscape={() => {
            onFirstEscape();
            setFirst(false);
          }}
        >
          <div role="dialog" aria-label="First">
            <div ref={menuRef}>
              <button onClick={() => setMenu((m) => !m)}>menu</button>
              {menu && <div role="menu">entries</div>}
            </div>
            <button onClick={() => setSecond(true)}>open second</button>
            <input aria-label="field" />
          </div>
        </DialogOverlay>
      )}
      {second && (
        <DialogOverlay className="" testId="second" onEscape={() => setSecond(false)}>
          <div role="dialog" aria-label="Second">
            <button onClick={() => setSecond(false)}>close second</button>
          </div>
        </DialogOverlay>
      )}
    </div>
  );
}

const inert = (testId: string) => screen.getByTestId(testId).closest('[inert]') !== null;

describe('modal layers', () => {
  it('leave everything but the topmost dialog inert, and hand the focus back on closing', async () => {
    render(<Page />);
    const opener = screen.getByText('open first');
    opener.focus();
    fireEvent.click(opener);
    expect(modalLayerShown()).toBe(true);
    expect(inert('behind')).toBe(true);
    expect(inert('first')).toBe(false);
    // The dialog holds the focus from the start: its panel, so Tab starts inside it.
    expect(screen.getByRole('dialog', { name: 'First' })).toHaveFocus();

    const field = screen.getByLabelText('field');
    field.focus();
    fireEvent.click(screen.getByText('open second'));
    expect(inert('first')).toBe(true);
    expect(inert('second')).toBe(false);
    // Drawn later beside the dialogs, a toast rests as well.
    act(() => screen.getByText('show toast').click());
    await waitFor(() => expect(inert('toast')).toBe(true));

    fireEvent.click(screen.getByText('close second'));
    expect(inert('first')).toBe(false);
    expect(inert('behind')).toBe(true);
    expect(field).toHaveFocus();

    fireEvent.keyDown(field, { key: 'Escape' });
    expect(screen.queryByTestId('first')).toBeNull();
    expect(modalLayerShown()).toBe(false);
    expect(document.querySelector('[inert]')).toBeNull();
    expect(opener).toHaveFocus();
  });

  it('Escape closes an open menu first, reaches the dialog from anywhere, and nothing behind hears it', () => {
    const heardBehind = vi.fn();
    window.addEventListener('keydown', heardBehind);
    const onFirstEscape = vi.fn();
    render(<Page onFirstEscape={onFirstEscape} />);
    fireEvent.click(screen.getByText('open first'));
    fireEvent.click(screen.getByText('menu'));
    expect(screen.getByRole('menu')).toBeInTheDocument();

    fireEvent.keyDown(screen.getByText('menu'), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(onFirstEscape).not.toHaveBeenCalled();

    // With the focus on the body (the pressed entry went away), the dialog still takes it.
    (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onFirstEscape).toHaveBeenCalledTimes(1);
    expect(heardBehind).not.toHaveBeenCalled();

    // With no dialog open, the page hears Escape again.
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(heardBehind).toHaveBeenCalledTimes(1);
    window.removeEventListener('keydown', heardBehind);
  });
});

describe('Tab inside a modal layer', () => {
  // jsdom draws nothing; every element counts as shown.
  beforeEach(() => {
    vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([
      {},
    ] as unknown as DOMRectList);
  });
  afterEach(() => vi.restoreAllMocks());

  it('goes round at both ends, and from outside starts at the first or the last stop', () => {
    render(<Page />);
    fireEvent.click(screen.getByText('open first'));
    const menu = screen.getByText('menu');
    const field = screen.getByLabelText('field');

    // From the panel itself (not a stop): Tab to the first, Shift+Tab to the last.
    fireEvent.keyDown(document.activeElement!, { key: 'Tab' });
    expect(menu).toHaveFocus();
    fireEvent.keyDown(menu, { key: 'Tab', shiftKey: true });
    expect(field).toHaveFocus();
    fireEvent.keyDown(field, { key: 'Tab' });
    expect(menu).toHaveFocus();

    // Between the ends the browser moves the focus; nothing is taken from it.
    const middle = fireEvent.keyDown(menu, { key: 'Tab' });
    expect(middle).toBe(true);

    // Focus that was lost to the body comes back into the dialog.
    menu.blur();
    fireEvent.keyDown(document.body, { key: 'Tab' });
    expect(menu).toHaveFocus();
  });
});
