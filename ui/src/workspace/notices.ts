// What the page tells the user when the workspace file cannot be read or written:
// nothing of it is ever lost without a word.

export function saveFailedNotice(error: string): string {
  return `Your changes could not be saved: ${error}. They stay in this window, and the next change tries again.`;
}

export function loadFailedNotice(error: string): string {
  return `The stored workspace could not be read (${error}). It is left untouched, and nothing is saved during this session.`;
}
