// Text put into HTML we write ourselves: the characters that would otherwise read as
// markup become entities.

/** For element content: `&`, `<` and `>`. */
export function escapeHtmlText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** For element content and double-quoted attribute values alike. */
export function escapeHtml(text: string): string {
  return escapeHtmlText(text).replace(/"/g, '&quot;');
}
