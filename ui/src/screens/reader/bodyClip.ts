// A message body too large to lay out at once is shown clipped: the reader lays out
// only its beginning until the user asks for the whole message. The engine parses and
// lays a text out in one task. Measured in the message frame here: about 0.7 ms per
// thousand characters of wrapped text, and 0.2 ms per thousand characters of HTML
// that is mostly markup (a newsletter's tables and inline styles); a 50 MB body held
// the window for a minute (bench/huge_message.mjs). The frame's layout follows the
// pane's own first drawing with hardly a gap (when the pane first shows a message,
// about 150 ms, mostly font matching), so the text's share is kept near 35 ms; the
// markup limit keeps a newsletter's near 100 ms.

import { partOf, searchInParts, textPieceLength } from '../../mail/longText';

/** The most characters of text laid out before the user asks for the whole body. */
export const shownTextLimit = 50_000;
/** The most characters of HTML, tags included, laid out before that. */
export const shownMarkupLimit = 500_000;

export interface ClippedBody {
  /** What is laid out: the whole body, or its beginning. */
  shown: string;
  clipped: boolean;
}

const tagOpen = /</;
const tagClose = />/;

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

// A body of megabytes is read a part at a time (../../mail/longText): asked of the
// whole, the engine might first have to make it one string.

/** Where a cut at `limit` lands without splitting a character made of a surrogate pair. */
function safeEnd(text: string, limit: number): number {
  return isHighSurrogate(text.slice(limit - 1, limit).charCodeAt(0)) ? limit - 1 : limit;
}

/** Plain text: its first `limit` code units, never half a surrogate pair. */
export function clipText(text: string, limit = shownTextLimit): ClippedBody {
  if (text.length <= limit) return { shown: text, clipped: false };
  return { shown: text.slice(0, safeEnd(text, limit)), clipped: true };
}

/**
 * Where the HTML holds more than `textLimit` characters outside its tags, or
 * `html.length` when it does not (looked for only up to `markupLimit`). A "<" with no
 * ">" after it counts as text; character references count as their spelling.
 */
function textCut(html: string, textLimit: number, markupLimit: number, cell: number): number {
  let text = 0;
  let at = 0; // always outside a tag
  while (at < markupLimit) {
    const tagStart = searchInParts(html, tagOpen, 1, at, html.length, cell);
    const tagEnd =
      tagStart < 0 ? -1 : searchInParts(html, tagClose, 1, tagStart + 1, html.length, cell);
    const runEnd = tagEnd < 0 ? html.length : tagStart;
    if (text + runEnd - at > textLimit) return at + textLimit - text;
    if (tagEnd < 0) return html.length;
    text += runEnd - at;
    at = tagEnd + 1;
  }
  return html.length;
}

// A character reference cut short at the end ("&am", "&#3"): it would show as text.
const openReference = /&#?[a-z0-9]*$/i;

/**
 * HTML: its beginning up to `textLimit` characters of text or `markupLimit` characters
 * in all, never half a surrogate pair, a tag or a character reference. The frame's
 * parser closes every element still open at the end.
 */
export function clipHtml(
  html: string,
  textLimit = shownTextLimit,
  markupLimit = shownMarkupLimit,
  cell = textPieceLength,
): ClippedBody {
  if (html.length <= Math.min(textLimit, markupLimit)) return { shown: html, clipped: false };
  let end = Math.min(markupLimit, textCut(html, textLimit, markupLimit, cell));
  if (end >= html.length) return { shown: html, clipped: false };
  end = safeEnd(html, end);
  const head = partOf(html, 0, end, cell);
  const tagStart = head.lastIndexOf('<');
  if (tagStart > head.lastIndexOf('>')) end = tagStart;
  const tail = openReference.exec(head.slice(Math.max(0, end - 40), end));
  if (tail) end -= tail[0].length;
  return { shown: head.slice(0, end), clipped: true };
}

/** "52.4 MB", "880 KB": the size the notice names. */
export function bodySizeText(length: number): string {
  if (length >= 1_000_000) return (length / 1_000_000).toFixed(1) + ' MB';
  return Math.round(length / 1000) + ' KB';
}

export const clipNotice = (length: number) =>
  `This message is large (${bodySizeText(length)}): only its beginning is shown.`;

export const showWholeLabel = 'Show whole message';
