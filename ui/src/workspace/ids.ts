// Identifiers the page makes: a prefix and the current time in whole milliseconds.

export function makeId(prefix: string, now: number = Date.now()): string {
  return prefix + '-' + String(Math.floor(now));
}
