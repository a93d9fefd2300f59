// Identifiers the page makes: a prefix and the current time in whole milliseconds.

export function makeId(prefix: string, now: number = Date.now()): string {
  return prefix + '-' + String(Math.floor(now));
}

/**
 * A list's ids, unique where the load had to make them (`made`): an id stored as a
 * number above 2^53 comes back as the text of the nearest double, which two records
 * may share, and a missing one as the empty text. Each made id that is empty or that
 * another record already holds gets the first free "-2", "-3", … after it (after
 * `prefix` when empty); ids stored as texts stay as they are.
 */
export function uniqueMadeIds(ids: string[], made: boolean[], prefix: string): string[] {
  const taken = new Set(ids.filter((_, i) => !made[i]));
  return ids.map((stored, i) => {
    if (!made[i]) return stored;
    const base = stored === '' ? prefix : stored;
    let id = base;
    for (let n = 2; taken.has(id); n++) id = `${base}-${n}`;
    taken.add(id);
    return id;
  });
}
