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

/** Time of day for today's messages (by the clock alone), else "Oct 9"-style dates. */
export function dateLabel(date: string, now: Date): string {
  const d = new Date(date);
  if (Number.isNaN(d.getTime())) return d.toString();
  if (sameLocalDay(d, now)) return d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
  return d.toLocaleDateString([], { month: 'short', day: 'numeric' });
}

export function clockOf(iso: string | undefined): string {
  if (!iso) return '';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '';
  return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
}
