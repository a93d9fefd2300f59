// Calendar dates as the user's own clock reads them. Task due dates and the
// page's "today" are plain "YYYY-MM-DD" days of the local calendar, never the
// UTC date of an instant (which is a day off east or west of UTC).

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The local calendar day of `date` as "YYYY-MM-DD". */
export function localDateKey(date: Date = new Date()): string {
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** `date` moved by `days` local calendar days, keeping its clock time. */
export function addLocalDays(date: Date, days: number): Date {
  const moved = new Date(date.getTime());
  moved.setDate(moved.getDate() + days);
  return moved;
}

/** Tomorrow's local calendar day as "YYYY-MM-DD". */
export function tomorrowLocalDateKey(now: Date = new Date()): string {
  return localDateKey(addLocalDays(now, 1));
}

/** The instant a stored date text names, or null when it is empty or the platform reads none in it. */
export function readDate(text: string | undefined): Date | null {
  if (!text) return null;
  const d = new Date(text);
  return Number.isNaN(d.getTime()) ? null : d;
}

/**
 * A stored date as `show` writes it, or the empty text for a date that is missing or
 * cannot be read: such a date is no date, never shown as "Invalid Date".
 */
export function dateText(
  text: string | undefined,
  show: (d: Date) => string = (d) => d.toLocaleString(),
): string {
  const d = readDate(text);
  return d ? show(d) : '';
}
