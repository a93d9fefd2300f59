// The local calendar day, kept current: a view that shows "today" (the message list's
// Today group, overdue tasks) renders again when the day on the user's clock turns,
// without being left and entered again.

import { useEffect, useRef, useState } from 'react';
import { localDateKey } from '../localDates';

// Checked again at least this often, so a clock set forward or back, a change of time
// zone or a machine woken from sleep is caught up with soon.
const longestWaitMs = 15 * 60_000;

/** Milliseconds from `now` to the next local midnight. */
export function msUntilLocalMidnight(now: Date): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return next.getTime() - now.getTime();
}

/** The local day ("YYYY-MM-DD") of `clock`, updated when it turns. */
export function useLocalDay(clock: () => Date): string {
  const [day, setDay] = useState(() => localDateKey(clock()));
  // The clock is read afresh on each check, whichever function the last render gave.
  const latestClock = useRef(clock);
  latestClock.current = clock;
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const check = () => {
      const now = latestClock.current();
      setDay(localDateKey(now));
      // A few milliseconds past midnight, so the clock reads the new day for sure.
      timer = setTimeout(check, Math.min(msUntilLocalMidnight(now) + 20, longestWaitMs));
    };
    check();
    return () => clearTimeout(timer);
  }, []);
  return day;
}
