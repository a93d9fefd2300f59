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

export function repairedNotice(count: number): string {
  return count === 1
    ? '1 stored record had a field of the wrong type; that field now holds its default, and everything else loaded as stored.'
    : `${count} stored records had fields of the wrong type; those fields now hold their defaults, and everything else loaded as stored.`;
}

export const emptyStoredNotice =
  'The stored workspace file was empty (0 bytes). The starting data is used and saved in its place.';
