// A message body too large to lay out at once is shown clipped: the reader lays out
// only its beginning until the user asks for the whole message. The engine lays a
// text out in one task, about 0.8 ms per thousand characters of wrapped text in the
// message frame (bench/huge_message.mjs), so a 50 MB body held the window for a
// minute; 100,000 characters keep the frame's first layout near 100 ms.

/** The most UTF-16 code units of a body laid out before the user asks for all of it. */
export const shownBodyLimit = 100_000;

export interface ClippedBody {
  /** What is laid out: the whole body, or its beginning. */
  shown: string;
  clipped: boolean;
}

const isHighSurrogate = (code: number) => code >= 0xd800 && code <= 0xdbff;

/** Where a cut at `limit` lands without splitting a character made of a surrogate pair. */
function safeEnd(text: string, limit: number): number {
  return isHighSurrogate(text.charCodeAt(limit - 1)) ? limit - 1 : limit;
}

/** Plain text: its first `limit` code units, never half a surrogate pair. */
export function clipText(text: string, limit = shownBodyLimit): ClippedBody {
  if (text.length <= limit) return { shown: text, clipped: false };
  return { shown: text.slice(0, safeEnd(text, limit)), clipped: true };
}

// A character reference cut short at the end ("&am", "&#3"): it would show as text.
const openReference = /&#?[a-z0-9]*$/i;

/**
 * HTML: as plain text, and moved back before a tag or character reference the cut
 * would leave open. The frame's parser closes every element still open at the end.
 */
export function clipHtml(html: string, limit = shownBodyLimit): ClippedBody {
  if (html.length <= limit) return { shown: html, clipped: false };
  let end = safeEnd(html, limit);
  const tagStart = html.lastIndexOf('<', end - 1);
  if (tagStart > html.lastIndexOf('>', end - 1)) end = tagStart;
  const tail = openReference.exec(html.slice(Math.max(0, end - 40), end));
  if (tail) end -= tail[0].length;
  return { shown: html.slice(0, end), clipped: true };
}

/** "52.4 MB", "880 KB": the size the notice names. */
export function bodySizeText(length: number): string {
  if (length >= 1_000_000) return (length / 1_000_000).toFixed(1) + ' MB';
  return Math.round(length / 1000) + ' KB';
}

export const clipNotice = (length: number) =>
  `This message is large (${bodySizeText(length)}): only its beginning is shown.`;

export const showWholeLabel = 'Show whole message';
