import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DialogFrame, DialogTitle, type DialogFrameProps } from './DialogFrame';
import { LabelledField } from './LabelledField';

const frame = (over: Partial<DialogFrameProps> = {}) => (
  <DialogFrame
    dark
    overlayClass="z-[70] bg-black/60 p-4"
    panelClass="max-w-md"
    titleId="t"
    header={<DialogTitle titleId="t" title="Frame Title" line="Line under it" />}
    {...over}
  >
    <p>Body</p>
  </DialogFrame>
);

describe('DialogFrame', () => {
  it('names the panel by its title and marks it modal unless told otherwise', () => {
    const { rerender } = render(frame());
    const dialog = screen.getByRole('dialog', { name: 'Frame Title' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    rerender(frame({ modal: false, titleId: undefined, label: 'Given Label' }));
    const unmarked = screen.getByRole('dialog', { name: 'Given Label' });
    expect(unmarked.hasAttribute('aria-modal')).toBe(false);
  });

  it.each([
    [true, 'title'],
    [false, 'aria-label'],
  ] as const)('gives the close button its name as %s → %s', (tooltip, attribute) => {
    const onClose = vi.fn();
    render(frame({ close: { label: 'Close it', tooltip, onClose, className: 'p-1' } }));
    const button = screen.getByRole('button', { name: 'Close it' });
    expect(button.getAttribute(attribute)).toBe('Close it');
    expect(button.hasAttribute(attribute === 'title' ? 'aria-label' : 'title')).toBe(false);
    fireEvent.click(button);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('calls onEscape for Escape only, and stops listening once gone', () => {
    const onEscape = vi.fn();
    const { unmount } = render(frame({ onEscape }));
    fireEvent.keyDown(window, { key: 'Enter' });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onEscape).toHaveBeenCalledTimes(1);
    unmount();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onEscape).toHaveBeenCalledTimes(1);
  });

  it('draws header and footer as landmarks or plain blocks, and the panel as a form', () => {
    const onSubmit = vi.fn((e: { preventDefault: () => void }) => e.preventDefault());
    const { container, rerender } = render(
      frame({ landmarks: true, footer: <button type="submit">Send</button>, form: { onSubmit } }),
    );
    expect(container.querySelector('form[role="dialog"] > header')).not.toBeNull();
    expect(container.querySelector('form[role="dialog"] > footer')).not.toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(onSubmit).toHaveBeenCalledTimes(1);
    rerender(frame({ footer: <span>Note</span>, headerTestId: 'head' }));
    expect(container.querySelector('header, footer, form')).toBeNull();
    expect(screen.getByTestId('head').tagName).toBe('DIV');
  });
});

describe('LabelledField', () => {
  it('names its control by id or by wrapping it', () => {
    render(
      <>
        <LabelledField label="By id" htmlFor="x" labelClass="">
          <input id="x" />
        </LabelledField>
        <LabelledField label="Wrapped" labelClass="">
          <input />
        </LabelledField>
      </>,
    );
    expect(screen.getByLabelText('By id').id).toBe('x');
    expect(screen.getByLabelText('Wrapped').tagName).toBe('INPUT');
  });
});
