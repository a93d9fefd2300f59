// Reading texts of megabytes (a huge message's bodies) a part at a time.
//
// The bridge hands a large text to the page as its pieces put end to end, not joined:
// the engine keeps such a text as a rope and makes it one string only when something
// reads across it. Every piece but the last is exactly `textPieceLength` code units
// and is one string of its own. A part that lies within one piece is then had for
// nothing, but a search of the whole text (`indexOf`, a pattern, `charCodeAt`), or a
// slice that crosses a piece's end, makes the engine copy the whole text first: for
// 50 MB on a slow machine about 0.2 s in one task, the window frozen meanwhile. The
// helpers here read such a text cell by cell on that grid and join only the few
// characters around a cell's end, so they never cause that copy. On a text that is
// already one string they cost next to nothing more than the plain search.

/** The length of the pieces a large text arrives in (the bridge cuts it so). */
export const textPieceLength = 1 << 19;

/** `text.slice(from, to)` for 0 ≤ from ≤ to ≤ text.length, made of parts within cells. */
export function partOf(text: string, from: number, to: number, cell = textPieceLength): string {
  if (to - from <= 0) return '';
  let at = Math.floor(from / cell) * cell + cell;
  if (at >= to) return text.slice(from, to);
  let part = text.slice(from, at);
  for (; at + cell < to; at += cell) part += text.slice(at, at + cell);
  return part + text.slice(at, to);
}

/**
 * Where `pattern` first matches within `text.slice(from, to)`: the index in `text`,
 * or -1. The pattern must match at most `longest` code units and have no anchors,
 * word boundaries or look-arounds: it is tried on each cell, and on the
 * `longest - 1` characters either side of each cell's end, where a match that
 * crosses it lies.
 */
export function searchInParts(
  text: string,
  pattern: RegExp,
  longest: number,
  from = 0,
  to = text.length,
  cell = textPieceLength,
): number {
  const reach = Math.max(longest - 1, 0);
  for (let at = from; at < to;) {
    const end = Math.min(to, Math.floor(at / cell) * cell + cell);
    pattern.lastIndex = 0;
    const inCell = pattern.exec(text.slice(at, end));
    const found = inCell ? at + inCell.index : -1;
    // A match that crosses the cell's end starts within `reach` of it; one found
    // before that in the cell comes first.
    const seamStart = Math.max(at, end - reach);
    if (end < to && reach > 0 && (found < 0 || found >= seamStart)) {
      pattern.lastIndex = 0;
      const inSeam = pattern.exec(partOf(text, seamStart, Math.min(to, end + reach), cell));
      // One starting at the end or later is found again in the next cell.
      if (inSeam && seamStart + inSeam.index < end) return seamStart + inSeam.index;
    }
    if (found >= 0) return found;
    at = end;
  }
  return -1;
}

/** Whether `pattern` matches within `text.slice(from, to)`, on the terms above. */
export function testInParts(...search: Parameters<typeof searchInParts>): boolean {
  return searchInParts(...search) >= 0;
}

/** The text, or its first `max` characters and "…" when it is longer. */
export const clipText = (text: string, max: number) =>
  text.length > max ? text.slice(0, max).trimEnd() + '…' : text;

/**
 * The beginning of a text that is shown on a line or a few and cut by its box (a row's
 * subject, a clamped heading): no box shows more than `max` characters, and the layout
 * of the rest, a stored subject of a megabyte, would hold the window for every frame.
 */
export const shownPart = (text: string, max: number) =>
  text.length > max ? partOf(text, 0, max) : text;
