// Grouping and date labels of the message list. Today is the current local calendar
// day: a message belongs to it when its date falls on that day in local time, or, for
// a date text that does not parse, when the text holds that day as "YYYY-MM-DD".

import { localDateKey } from '../localDates';

function sameLocalDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

export function isTodayGroup(date: string, now: Date): boolean {
  const d = new Date(date);
  if (Number.isNaN(d.getTime())) return date.includes(localDateKey(now));
  return sameLocalDay(d, now);
}

// One formatter of each kind for the whole page: building one costs far more than using
// it, and every row would otherwise build its own on every render.
let timeFormat: Intl.DateTimeFormat | undefined;
let dayFormat: Intl.DateTimeFormat | undefined;

/** Time of day for today's messages (by the clock alone), else "Oct 9"-style dates. */
export function dateLabel(date: string, now: Date): string {
  if (date === '') return ''; // an undated message
  const d = new Date(date);
  // A date that cannot be read is no date, as an undated message's.
  if (Number.isNaN(d.getTime())) return '';
  if (sameLocalDay(d, now)) {
    timeFormat ??= new Intl.DateTimeFormat([], { hour: '2-digit', minute: '2-digit' });
    return timeFormat.format(d);
  }
  dayFormat ??= new Intl.DateTimeFormat([], { month: 'short', day: 'numeric' });
  return dayFormat.format(d);
}

export function clockOf(iso: string | undefined): string {
  if (!iso) return '';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
}
