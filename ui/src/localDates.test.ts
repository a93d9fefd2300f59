import { describe, expect, it } from 'vitest';
import { addLocalDays, dateText, localDateKey, tomorrowLocalDateKey } from './localDates';
import { restoreTimeZoneAfterEach } from './testTimeZone';

restoreTimeZoneAfterEach();

describe('local calendar dates', () => {
  // The same instants read by clocks east and west of UTC: the local day,
  // never the UTC one, and tomorrow across month and year ends.
  it.each([
    ['Australia/Sydney', '2026-10-14T21:30:00Z', '2026-10-15', '2026-10-16'],
    ['America/Los_Angeles', '2026-10-15T03:30:00Z', '2026-10-14', '2026-10-15'],
    ['Australia/Sydney', '2026-12-31T13:30:00Z', '2027-01-01', '2027-01-02'],
    ['America/Los_Angeles', '2027-01-01T05:00:00Z', '2026-12-31', '2027-01-01'],
    ['UTC', '2028-02-28T12:00:00Z', '2028-02-28', '2028-02-29'],
  ])('%s at %s', (tz, instant, today, tomorrow) => {
    process.env.TZ = tz;
    const now = new Date(instant);
    expect(localDateKey(now)).toBe(today);
    expect(tomorrowLocalDateKey(now)).toBe(tomorrow);
  });

  it('keeps the clock time across a daylight-saving change', () => {
    process.env.TZ = 'Australia/Sydney';
    const before = new Date(2026, 9, 3, 9, 15); // 3 Oct 2026, the day before the change
    const after = addLocalDays(before, 1);
    expect([after.getDate(), after.getHours(), after.getMinutes()]).toEqual([4, 9, 15]);
  });
});

describe('stored date texts', () => {
  it.each([
    ['an ISO text', '2026-10-14T09:00:00Z', new Date('2026-10-14T09:00:00Z').toLocaleString()],
    ['an empty text', '', ''],
    ['no text', undefined, ''],
    ['a text that is no date', 'next Tuesday-ish', ''],
    ['a day out of range', '2026-13-45', ''],
  ])('%s shows as %j', (_n, text, shown) => {
    expect(dateText(text)).toBe(shown);
    expect(dateText(text, (d) => d.toISOString()) === '').toBe(shown === '');
  });
});
