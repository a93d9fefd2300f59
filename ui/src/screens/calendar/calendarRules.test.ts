import { beforeEach, describe, expect, it } from 'vitest';
import { buildEvent, eventsOnDay, localToUtcStamp, monthCells, monthTitle } from './calendarRules';
import { restoreTimeZoneAfterEach } from '../../testTimeZone';

restoreTimeZoneAfterEach();

describe.each(['Australia/Sydney', 'America/Los_Angeles'])('in %s', (zone) => {
  beforeEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    // [year, month (0-based), leading empty cells, days]
    [2026, 9, 3, 31], // October 2026 begins on a Thursday
    [2027, 1, 0, 28], // February 2027 begins on a Monday
    [2026, 10, 6, 30], // November 2026 begins on a Sunday
    [2028, 1, 1, 29], // February 2028, a leap month, begins on a Tuesday
  ])('%i-%i: %i empty cells, then %i days', (year, month, lead, days) => {
    const cells = monthCells(year, month);
    expect(cells.slice(0, lead).every((c) => c === null)).toBe(true);
    expect(cells[lead]).toBe(1);
    expect(cells.length).toBe(lead + days);
    expect(cells[cells.length - 1]).toBe(days);
  });

  it('an event made for 23:30 local is shown on that local day', () => {
    const made = buildEvent(
      {
        title: 'Late call',
        date: '2026-10-15',
        startTime: '23:30',
        endTime: '23:45',
        location: '',
        calendarId: 'cal-google',
      },
      new Date(2026, 9, 14, 12),
    );
    if (!made || 'error' in made) throw new Error('no event');
    expect(eventsOnDay([made], 'all', 2026, 9, 15)).toEqual([made]);
    expect(eventsOnDay([made], 'all', 2026, 9, 16)).toEqual([]);
    expect(eventsOnDay([made], 'cal-work', 2026, 9, 15)).toEqual([]);
  });
});

describe('local date and time to UTC', () => {
  it.each([
    ['Etc/GMT-2', '2026-10-15', '10:00', '2026-10-15T08:00:00Z'], // two hours east of UTC
    ['Australia/Sydney', '2026-10-15', '08:00', '2026-10-14T21:00:00Z'],
    ['America/Los_Angeles', '2026-10-15', '20:30', '2026-10-16T03:30:00Z'],
    ['America/Los_Angeles', '2026-12-31', '23:59', '2027-01-01T07:59:00Z'],
  ])('in %s, %s %s is %s', (zone, date, time, stamp) => {
    process.env.TZ = zone;
    expect(localToUtcStamp(date, time)).toBe(stamp);
  });

  it.each([
    ['', '10:00'],
    ['2026-10-15', ''],
    ['2026-04-31', '10:00'],
    ['2026-13-01', '10:00'],
    ['2026-10-15', '24:00'],
    ['15/10/2026', '10:00'],
  ])('"%s" "%s" is no instant', (date, time) => {
    expect(localToUtcStamp(date, time)).toBeNull();
  });

  it('an emptied field gives an error, a blank title nothing', () => {
    const form = {
      title: 'Review',
      date: '2026-10-15',
      startTime: '',
      endTime: '11:00',
      location: 'Room',
      calendarId: 'cal-work',
    };
    expect(buildEvent(form)).toEqual({ error: 'Enter a valid date, start time and end time.' });
    expect(buildEvent({ ...form, date: '' })).toHaveProperty('error');
    expect(buildEvent({ ...form, title: '  ' })).toBeNull();
  });

  it('an unknown calendar id takes the work calendar row but keeps its id', () => {
    process.env.TZ = 'UTC';
    const made = buildEvent(
      {
        title: 'T',
        date: '2026-10-15',
        startTime: '10:00',
        endTime: '11:00',
        location: '',
        calendarId: 'cal-other',
      },
      new Date(1_800_000_000_000),
    );
    expect(made).toEqual({
      id: 'cal-1800000000000',
      calendarId: 'cal-other',
      calendarName: 'Kestleworks Work Schedule',
      calendarColor: '#3B82F6',
      title: 'T',
      start: '2026-10-15T10:00:00Z',
      end: '2026-10-15T11:00:00Z',
      location: '',
      description: '',
      source: 'caldav',
    });
    expect(monthTitle(new Date(2026, 9, 1))).toBe('October 2026');
  });
});
