// Text put into HTML we write ourselves: the characters that would otherwise read as
// markup become entities; and character references in attribute values read out of
// mail decoded back into their characters.

/** For element content: `&`, `<` and `>`. */
export function escapeHtmlText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** For element content and double-quoted attribute values alike. */
export function escapeHtml(text: string): string {
  return escapeHtmlText(text).replace(/"/g, '&quot;');
}

let scratch: HTMLTextAreaElement | null = null;

/**
 * Decodes every character reference (`&amp;`, `&#38;`, `&#x26;`, `&eacute;`, …) as the
 * HTML parser does in an attribute value. The text is parsed as a text area's content
 * in a document of its own that shows nothing and runs nothing, so markup in it stays
 * text.
 */
export function decodeHtmlEntities(text: string): string {
  if (!text.includes('&')) return text;
  scratch ??= document.implementation.createHTMLDocument('').createElement('textarea');
  scratch.innerHTML = text;
  return scratch.value;
}
