import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import CalendarView, { type CalendarViewProps } from './CalendarView';

function renderView(over: Partial<CalendarViewProps> = {}) {
  const props: CalendarViewProps = {
    darkMode: false,
    events: [],
    onAddEvent: vi.fn(),
    onTriggerSync: vi.fn(),
    isSyncing: false,
    ...over,
  };
  return { props, ...render(<CalendarView {...props} />) };
}

const marked = () =>
  screen.queryAllByTestId('calendar-day').filter((c) => c.dataset.today === 'true');

describe('CalendarView', () => {
  it('opens on the current month, marks today, and "Today" comes back to it', () => {
    const now = new Date(2027, 1, 9, 15);
    renderView({ now: () => now });
    expect(screen.getByTestId('calendar-title')).toHaveTextContent('February 2027');
    expect(screen.queryAllByTestId('calendar-empty-cell')).toHaveLength(0);
    expect(marked().map((c) => c.dataset.day)).toEqual(['9']);
    fireEvent.click(screen.getByTitle('Next month'));
    expect(screen.getByTestId('calendar-title')).toHaveTextContent('March 2027');
    expect(marked()).toHaveLength(0);
    fireEvent.click(screen.getByText('Today'));
    expect(screen.getByTestId('calendar-title')).toHaveTextContent('February 2027');
    expect(marked().map((c) => c.dataset.day)).toEqual(['9']);
  });

  it('the form proposes tomorrow and an emptied time is an error in the form', () => {
    const now = new Date(2026, 11, 31, 22);
    const { props } = renderView({ now: () => now });
    fireEvent.click(screen.getByText('New Event'));
    // The form is modal, and named like every other dialog.
    expect(screen.getByRole('dialog', { name: 'New Calendar Event' })).toHaveAttribute(
      'aria-modal',
      'true',
    );
    expect(screen.getByLabelText('Date')).toHaveValue('2027-01-01');
    fireEvent.change(screen.getByLabelText('Event Title'), { target: { value: 'Kickoff' } });
    fireEvent.change(screen.getByLabelText('Start Time'), { target: { value: '' } });
    fireEvent.click(screen.getByText('Save Event'));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Enter a valid date, start time and end time.',
    );
    expect(props.onAddEvent).not.toHaveBeenCalled();
    fireEvent.change(screen.getByLabelText('Start Time'), { target: { value: '09:15' } });
    fireEvent.click(screen.getByText('Save Event'));
    expect(props.onAddEvent).toHaveBeenCalledWith(
      expect.objectContaining({ title: 'Kickoff', calendarId: 'cal-work', description: '' }),
    );
    expect(screen.queryByText('New Calendar Event')).toBeNull();
  });

  it.each([
    ['emptied', (el: HTMLInputElement) => fireEvent.change(el, { target: { value: '' } })],
    [
      'left unreadable while it still shows the old date',
      (el: HTMLInputElement) =>
        Object.defineProperty(el, 'validity', { value: { badInput: true, valid: false } }),
    ],
  ])("a date %s is the form's own error, not a saved event", (_label, spoil) => {
    const { props } = renderView({ now: () => new Date(2026, 9, 14, 9) });
    fireEvent.click(screen.getByText('New Event'));
    fireEvent.change(screen.getByLabelText('Event Title'), { target: { value: 'Kickoff' } });
    spoil(screen.getByLabelText('Date') as HTMLInputElement);
    fireEvent.click(screen.getByText('Save Event'));
    expect(screen.getByRole('alert')).toHaveTextContent(
      'Enter a valid date, start time and end time.',
    );
    expect(props.onAddEvent).not.toHaveBeenCalled();
  });

  it('an empty title still stops the form with its "required" bubble', () => {
    const { props } = renderView();
    fireEvent.click(screen.getByText('New Event'));
    const title = screen.getByLabelText('Event Title') as HTMLInputElement;
    const invalid = vi.fn();
    title.addEventListener('invalid', invalid);
    fireEvent.click(screen.getByText('Save Event'));
    expect(invalid).toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(props.onAddEvent).not.toHaveBeenCalled();
  });

  it('the agenda keeps the stored order and the filter hides other calendars', () => {
    const ev = (id: string, calendarId: string, start: string) => ({
      id,
      calendarId,
      calendarName: calendarId,
      calendarColor: '#000000',
      title: 'Event ' + id,
      start,
      end: start,
      location: id === 'b' ? 'Room B' : '',
      description: '',
      source: 'caldav',
    });
    renderView({
      events: [
        ev('b', 'cal-work', '2026-10-20T10:00:00Z'),
        ev('a', 'cal-google', '2026-03-02T10:00:00Z'),
      ],
    });
    fireEvent.click(screen.getByText('Agenda'));
    expect(screen.getAllByTestId('agenda-entry').map((e) => e.textContent)).toEqual([
      expect.stringContaining('Event b'),
      expect.stringContaining('Event a'),
    ]);
    fireEvent.click(screen.getByText('Google Personal'));
    expect(screen.getAllByTestId('agenda-entry')).toHaveLength(1);
    fireEvent.click(screen.getByText('Week'));
    expect(screen.getByTestId('calendar-grid')).toBeInTheDocument();
  });
});
