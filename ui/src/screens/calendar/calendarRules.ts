// The calendar's rules: the three fixed calendars, the Monday-first month grid, which
// events fall on a local day, and the event a saved form makes (local date and times
// written as UTC instants).

import { makeId } from '../../workspace/ids';
import type { CalendarEvent } from '../../workspace/types';
import { workCalendarCompany } from '../../settings';

export interface CalendarInfo {
  id: string;
  name: string;
  color: string;
  source: string;
}

export const calendars: readonly CalendarInfo[] = [
  {
    id: 'cal-work',
    name: `${workCalendarCompany} Work Schedule`,
    color: '#3B82F6',
    source: 'caldav',
  },
  { id: 'cal-google', name: 'Google Personal', color: '#EF4444', source: 'google' },
  { id: 'cal-microsoft', name: 'Microsoft Enterprise', color: '#0284C7', source: 'microsoft' },
];

export const calendarOf = (id: string): CalendarInfo =>
  calendars.find((c) => c.id === id) ?? calendars[0];

export const weekdayNames = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

const monthNames = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
];

/** "October 2026" for the month holding the given local date. */
export const monthTitle = (month: Date) => `${monthNames[month.getMonth()]} ${month.getFullYear()}`;

/** The grid's cells: empty (null) cells up to the first weekday, then the days. */
export function monthCells(year: number, month: number): (number | null)[] {
  const lead = (new Date(year, month, 1).getDay() + 6) % 7;
  const days = new Date(year, month + 1, 0).getDate();
  return [...Array<null>(lead).fill(null), ...Array.from({ length: days }, (_, i) => i + 1)];
}

export const passesFilter = (e: CalendarEvent, filter: string) =>
  filter === 'all' || e.calendarId === filter;

/** Events whose start, taken in local time, falls on the given local day. */
export function eventsOnDay(
  events: CalendarEvent[],
  filter: string,
  year: number,
  month: number,
  day: number,
): CalendarEvent[] {
  return events.filter((e) => {
    if (!passesFilter(e, filter)) return false;
    const d = new Date(e.start);
    return d.getFullYear() === year && d.getMonth() === month && d.getDate() === day;
  });
}

/**
 * A local date ("YYYY-MM-DD") and time ("HH:MM") as the UTC instant
 * "YYYY-MM-DDTHH:MM:00Z", or null when either is empty or not a real date and time.
 */
export function localToUtcStamp(date: string, time: string): string | null {
  const d = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  const t = /^(\d{2}):(\d{2})$/.exec(time);
  if (!d || !t) return null;
  const [year, month, day, hours, minutes] = [d[1], d[2], d[3], t[1], t[2]].map(Number);
  if (month < 1 || month > 12 || hours > 23 || minutes > 59) return null;
  const local = new Date(year, month - 1, day, hours, minutes);
  // Reject days that do not exist (31 April rolls over into May).
  if (local.getDate() !== day || local.getMonth() !== month - 1) return null;
  const iso = local.toISOString();
  if (!/^\d{4}-/.test(iso)) return null;
  return iso.slice(0, 16) + ':00Z';
}

export interface EventForm {
  title: string;
  date: string;
  startTime: string;
  endTime: string;
  location: string;
  calendarId: string;
}

export const invalidWhenText = 'Enter a valid date, start time and end time.';

/** The event a saved form makes; null for a blank title, an error text for a bad date. */
export function buildEvent(
  form: EventForm,
  now: Date = new Date(),
): CalendarEvent | null | { error: string } {
  if (!form.title.trim()) return null;
  const start = localToUtcStamp(form.date, form.startTime);
  const end = localToUtcStamp(form.date, form.endTime);
  if (!start || !end) return { error: invalidWhenText };
  const cal = calendarOf(form.calendarId);
  return {
    id: makeId('cal', now.getTime()),
    calendarId: form.calendarId,
    calendarName: cal.name,
    calendarColor: cal.color,
    title: form.title,
    start,
    end,
    location: form.location,
    description: '',
    source: cal.source,
  };
}
