import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeEmail } from '../../workspace/testFixtures';
import type { Email } from '../../workspace/types';
import NotificationCard, { type NotificationCardProps } from './NotificationCard';
import ShortcutsDialog, { shortcutRows } from './ShortcutsDialog';

function card(email: Email | null) {
  const props: NotificationCardProps = {
    darkMode: false,
    notification: email ? { email } : null,
    onClose: vi.fn(),
    onSendQuickReply: vi.fn(),
    onOpenComposer: vi.fn(),
  };
  const view = render(<NotificationCard {...props} />);
  const show = (next: Email | null) =>
    view.rerender(<NotificationCard {...props} notification={next ? { email: next } : null} />);
  return { props, show, ...view };
}
const field = () => screen.getByPlaceholderText('Quick reply directly from desktop...');

describe('NotificationCard', () => {
  it('shows nothing without a message', () => {
    const { container } = card(null);
    expect(container).toBeEmptyDOMElement();
  });

  it('Enter with an empty or blank reply neither sends nor closes', () => {
    const { props } = card(makeEmail());
    fireEvent.keyDown(field(), { key: 'Enter' });
    fireEvent.change(field(), { target: { value: '   ' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(props.onSendQuickReply).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
    expect(screen.getByTitle('Send Quick Reply')).toBeDisabled();
  });

  it('sending passes the text as typed and closes; a closed card keeps its text', () => {
    const email = makeEmail();
    const { props, show } = card(email);
    fireEvent.change(field(), { target: { value: 'kept for later' } });
    fireEvent.click(screen.getByLabelText('Close notification'));
    expect(props.onClose).toHaveBeenCalledOnce();
    show(null);
    show(email);
    expect(field()).toHaveValue('kept for later');
    fireEvent.change(field(), { target: { value: ' on my way ' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(props.onSendQuickReply).toHaveBeenCalledExactlyOnceWith(email, ' on my way ');
    expect(props.onClose).toHaveBeenCalledTimes(2);
    expect(field()).toHaveValue('');
  });

  it('a sender without picture or name shows an empty circle; the body opens the composer', () => {
    const email = makeEmail({ from: { name: '', email: 'x@x.test' } });
    const { props } = card(email);
    expect(screen.getByTestId('notification-avatar')).toBeEmptyDOMElement();
    fireEvent.click(screen.getByTitle('Click to view and compose response'));
    fireEvent.click(screen.getByText('Open in Full Composer →'));
    expect(props.onOpenComposer).toHaveBeenCalledTimes(2);
    expect(props.onClose).toHaveBeenCalledTimes(2);
  });
});

describe('ShortcutsDialog', () => {
  it('lists the ten shortcuts in order and closes only by its button', () => {
    const onClose = vi.fn();
    const { container, rerender } = render(
      <ShortcutsDialog darkMode isOpen={false} onClose={onClose} />,
    );
    expect(container).toBeEmptyDOMElement();
    rerender(<ShortcutsDialog darkMode isOpen onClose={onClose} />);
    const rows = screen.getAllByRole('listitem').map((li) => li.textContent);
    expect(rows).toEqual(shortcutRows.map(([d, k]) => d + k));
    expect(rows).toHaveLength(10);
    fireEvent.click(container.firstElementChild!);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText('Close shortcuts'));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('moves by its header and opens again where it was left', () => {
    const { rerender } = render(<ShortcutsDialog darkMode={false} isOpen onClose={() => {}} />);
    const header = screen.getByTitle('Click and drag to move dialog');
    fireEvent.mouseDown(header, { button: 0, clientX: 10, clientY: 10 });
    fireEvent.mouseMove(window, { clientX: 60, clientY: 30 });
    fireEvent.mouseUp(window);
    expect(screen.getByRole('dialog').style.transform).toBe('translate3d(50px, 20px, 0)');
    rerender(<ShortcutsDialog darkMode={false} isOpen={false} onClose={() => {}} />);
    rerender(<ShortcutsDialog darkMode={false} isOpen onClose={() => {}} />);
    expect(screen.getByRole('dialog').style.transform).toBe('translate3d(50px, 20px, 0)');
  });
});
