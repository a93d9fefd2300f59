import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import ScreenBoundary from './ScreenBoundary';

// Draws its text, or faults as a screen given a record of the wrong shape would.
function Screen({ subject }: { subject: unknown }) {
  return <p>{(subject as string).toUpperCase()}</p>;
}

beforeEach(() => {
  // React and the boundary report the fault in the console; the test reads the page.
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

describe('a screen that faults while drawing', () => {
  it('shows the fault in its own place and leaves its neighbours drawn', () => {
    render(
      <div>
        <ScreenBoundary name="The reader pane" darkMode>
          <Screen subject={5} />
        </ScreenBoundary>
        <ScreenBoundary name="The message list" darkMode>
          <Screen subject="fine" />
        </ScreenBoundary>
      </div>,
    );
    const fault = screen.getByRole('alert');
    expect(fault).toHaveAttribute('data-screen', 'The reader pane');
    expect(fault).toHaveTextContent('The reader pane could not be drawn.');
    expect(fault).toHaveTextContent('toUpperCase is not a function');
    expect(fault).toHaveTextContent('Your workspace is untouched');
    expect(screen.getByText('FINE')).toBeInTheDocument();
  });

  it('draws again on Try again, and when its data changes', async () => {
    let subject: unknown = 5;
    const Reading = () => <Screen subject={subject} />;
    const { rerender } = render(
      <ScreenBoundary name="The calendar" darkMode={false} resetKey={1}>
        <Reading />
      </ScreenBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    // Still faulting: the message stays.
    expect(screen.getByRole('alert')).toHaveTextContent('The calendar could not be drawn.');
    subject = 'mended';
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText('MENDED')).toBeInTheDocument();

    subject = null;
    rerender(
      <ScreenBoundary name="The calendar" darkMode={false} resetKey={1}>
        <Reading />
      </ScreenBoundary>,
    );
    expect(screen.getByRole('alert')).toBeInTheDocument();
    subject = 'again';
    rerender(
      <ScreenBoundary name="The calendar" darkMode={false} resetKey={2}>
        <Reading />
      </ScreenBoundary>,
    );
    expect(screen.getByText('AGAIN')).toBeInTheDocument();
  });

  it('a faulting dialog offers to close it', async () => {
    const onClose = vi.fn();
    render(
      <ScreenBoundary name="The composer" darkMode onClose={onClose}>
        <Screen subject={{}} />
      </ScreenBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
