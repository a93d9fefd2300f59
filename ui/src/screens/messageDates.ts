// Grouping and date labels of the message list. The reference day always counts as
// today, so the seeded demo correspondence stays in the Today group on any clock day.

export const referenceDay = '2026-10-14';

function sameLocalDay(a: Date, b: Date): boolean {
  return (
    a.getFullYear() === b.getFullYear() &&
    a.getMonth() === b.getMonth() &&
    a.getDate() === b.getDate()
  );
}

export function isTodayGroup(date: string, now: Date): boolean {
  if (date.includes(referenceDay)) return true;
  const d = new Date(date);
  return !Number.isNaN(d.getTime()) && sameLocalDay(d, now);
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
