// What the page tells the user when the workspace file cannot be read or written:
// nothing of it is ever lost without a word.

// An error text that ends a sentence of its own ("... exceeded.") loses that full
// stop: the notice ends the sentence itself.
const clause = (error: string) => error.trim().replace(/\.+$/, '');

export function saveFailedNotice(error: string): string {
  return `Your changes could not be saved: ${clause(error)}. They stay in this window, and the next change tries again.`;
}

export function loadFailedNotice(error: string): string {
  return `The stored workspace could not be read (${clause(error)}). It is left untouched, and nothing is saved during this session.`;
}

/** What the load mended: `repaired` records it fitted, `dropped` entries it left out. */
export function repairedNotice(repaired: number, dropped = 0): string {
  const told: string[] = [];
  if (repaired === 1)
    told.push(
      '1 stored record had a field missing or of the wrong type; that field now holds its default.',
    );
  else if (repaired > 1)
    told.push(
      `${repaired} stored records had fields missing or of the wrong type; those fields now hold their defaults.`,
    );
  if (dropped === 1) told.push('1 stored entry was not a record and was left out.');
  else if (dropped > 1) told.push(`${dropped} stored entries were not records and were left out.`);
  return [...told, 'Everything else loaded as stored.'].join(' ');
}

export const emptyStoredNotice =
  'The stored workspace file was empty (0 bytes). The starting data is used and saved in its place.';
