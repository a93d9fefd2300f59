// The reader pane's rules apart from its view: the unsubscribe link and button test,
// template filling, the thread unfolding rule, tasks taken from a summary, the
// read-receipt texts and the quick-reply text kept per message.

import type { EmailSummary } from '../../ai/types';
import { dateText, tomorrowLocalDateKey } from '../../localDates';
import { decodeHtmlEntities } from '../../mail/htmlText';
import { partOf, searchInParts, testInParts, textPieceLength } from '../../mail/longText';
import type { Email, ReadReceipt, Task } from '../../workspace/types';

// "href" as an attribute name of its own (not the tail of "data-href"), "=" with no
// blank around it, a quote of either kind, then a web link up to the next quote of
// either kind that names an unsubscribe or preferences page. What comes before "href"
// is checked by hand: the engine runs a pattern with a look-behind in its slow
// interpreter, two seconds over a 50 MB body. Read a part at a time (mail/longText):
// a body of megabytes may be one the engine has not made one string yet.
const hrefOpening = /href=["']/i;
const quote = /["']/;
const webScheme = /^https?:\/\//i;
const linkWords = /unsubscribe|opt-out|optout|preferences|manage-subscription/i;
const longestLinkWord = 'manage-subscription'.length;
const attributeNamePart = /[\w:-]/;

/** The text the unsubscribe test reads: the HTML body, or the plain one without it. */
export function unsubscribeSource(email: Pick<Email, 'bodyHtml' | 'bodyText'>): string {
  return email.bodyHtml !== '' ? email.bodyHtml : email.bodyText;
}

/**
 * The first unsubscribe link of the message, in reading order, decoded: it was an
 * attribute value, so "&amp;" and the other character references stand for their
 * characters.
 */
export function findUnsubscribeLink(source: string, cell = textPieceLength): string | null {
  for (let from = 0; ;) {
    const at = searchInParts(source, hrefOpening, 6, from, source.length, cell);
    if (at < 0) return null;
    from = at + 1;
    const valueStart = at + 6;
    const end = searchInParts(source, quote, 1, valueStart, source.length, cell);
    // No quote closes this value; nor any later one, whose opening quote would.
    if (end < 0) return null;
    if (attributeNamePart.test(partOf(source, Math.max(0, at - 1), at, cell))) continue;
    const scheme = webScheme.exec(partOf(source, valueStart, Math.min(end, valueStart + 8), cell));
    if (!scheme) continue;
    if (testInParts(source, linkWords, longestLinkWord, valueStart + scheme[0].length, end, cell))
      return decodeHtmlEntities(partOf(source, valueStart, end, cell));
  }
}

// Letter case set aside for ASCII letters only, as lower-casing the text would: no
// other character lower-cases to a letter of these words. One pattern a word: the
// engine scans a long text for a single word ten times faster than for a choice.
const listWords = ['unsubscribe', 'newsletter', 'opt-out', 'mailing list'].map(
  (word) => [new RegExp(word, 'i'), word.length] as const,
);

/** Whether the pane offers Unsubscribe for the message. */
export function showsUnsubscribe(
  email: Pick<Email, 'category' | 'bodyText' | 'subject'>,
  link: string | null,
): boolean {
  if (email.category === 'promotions' || email.category === 'updates') return true;
  if (link !== null) return true;
  // The words are looked for in the body, one blank and the subject; only the seam
  // is joined, not a copy of a body that may be megabytes long.
  const body: string = email.bodyText ?? '';
  const subject: string = email.subject ?? '';
  const seam =
    partOf(body, Math.max(0, body.length - 12), body.length) + ' ' + subject.slice(0, 12);
  return [body, seam, subject].some((text) =>
    listWords.some(([word, length]) => testInParts(text, word, length)),
  );
}

/** The part of the sender's name before its first blank; empty when it starts with one. */
export function senderFirstName(name: string): string {
  const blank = name.search(/\s/);
  return blank < 0 ? name : name.slice(0, blank);
}

/** A template's body with its variables filled in for a reply to `email`. */
export function fillTemplateVariables(body: string, email: Email, ownerName: string): string {
  const first = senderFirstName(email.from.name);
  return body
    .replaceAll('{{name}}', first)
    .replaceAll('{{sender_first_name}}', first)
    .replaceAll('{{subject}}', email.subject)
    .replaceAll('{{my_name}}', ownerName);
}

/** Thread cards the user has not touched show only the last message unfolded. */
export function isCardUnfolded(
  unfolding: Readonly<Record<string, boolean>>,
  id: string,
  index: number,
  count: number,
): boolean {
  return unfolding[id] ?? index === count - 1;
}

/** The unfolding map after a click on a card's header: the card shows the other way. */
export function flipCard(
  unfolding: Readonly<Record<string, boolean>>,
  id: string,
  index: number,
  count: number,
): Record<string, boolean> {
  return { ...unfolding, [id]: !isCardUnfolded(unfolding, id, index, count) };
}

/** A summary on screen, with the message it was made for. */
export interface HeldSummary extends Pick<
  EmailSummary,
  'summary' | 'actionItems' | 'urgency' | 'modelName' | 'tokenSpeed' | 'isSimulated' | 'shortfall'
> {
  emailId: string;
  accountId: string;
}

/**
 * Below this window height the reader's header would leave little of the message in
 * view: the summary starts folded into one line beneath the reader's actions, and a
 * long subject shows fewer lines.
 */
export const shortWindowBelowPx = 720;

/**
 * The most of the reader's scrolling part a summary takes shown whole before it starts
 * folded. The message's own card (sender, recipients, date) and the gaps take about a
 * fifth more, so the message's text keeps more than half of the part.
 */
export const summaryShareOfReadingArea = 1 / 4;

/**
 * Whether a summary `wholePx` tall, shown whole, would crowd the message out of a
 * scrolling part `readingAreaPx` tall. Nothing is crowded where nothing is laid out.
 */
export function summaryCrowdsMessage(wholePx: number, readingAreaPx: number): boolean {
  return readingAreaPx > 0 && wholePx > readingAreaPx * summaryShareOfReadingArea;
}

/**
 * Whether the summary shows as its one line: as the user last chose for it ("Show
 * more" opens, "Show less" folds), else folded in a short window, or when shown whole
 * it would crowd the message, so the message keeps the pane.
 */
export function summaryFolded(
  opened: boolean | null,
  windowHeight: number,
  crowds = false,
): boolean {
  return opened === null ? windowHeight < shortWindowBelowPx || crowds : !opened;
}

/**
 * The lines of the subject shown until the user asks for the whole: three, or two in
 * a short window, where a third line would take the message's room.
 */
export function subjectLines(windowHeight: number): 2 | 3 {
  return windowHeight < shortWindowBelowPx ? 2 : 3;
}

/** The most recipients the reader names; the record keeps them all. */
export const shownRecipientsLimit = 100;

/**
 * The message's recipients as the reader names them: the first ones, then how many
 * more there are, so that a message sent to a million does not hold up the window.
 */
export function recipientsLine(
  to: readonly string[],
  limit: number = shownRecipientsLimit,
): string {
  const named = to.slice(0, limit).join(', ');
  return to.length > limit
    ? `${named} and ${(to.length - limit).toLocaleString('en-US')} more`
    : named;
}

/**
 * Whether the quick reply folds to one line until the user turns to it: only in a short
 * window, where its three lines and buttons would take the message's room.
 */
export function replyFoldable(windowHeight: number): boolean {
  return windowHeight < shortWindowBelowPx;
}

/** The task "Add Task" makes of action item `index`: due tomorrow by the local calendar. */
export function actionItemTask(summary: HeldSummary, index: number, now: Date): Task {
  return {
    id: 'task-' + String(now.getTime()) + '-' + String(index),
    title: summary.actionItems[index],
    dueDate: tomorrowLocalDateKey(now),
    completed: false,
    priority: summary.urgency === 'High' ? 'high' : 'medium',
    listName: 'Ollama Action Items',
    // The message the summary was made for, whichever message is selected now.
    accountId: summary.accountId,
  };
}

export type ReceiptTone = 'read' | 'declined' | 'pending';

export interface ReceiptTexts {
  tone: ReceiptTone;
  heading: string;
  /** For a read receipt: the whole line. Otherwise the parts around the header name. */
  line: string;
  canSimulate: boolean;
}

export const receiptHeaderName = 'Disposition-Notification-To';

export function readReceiptTexts(receipt: ReadReceipt, to: readonly string[]): ReceiptTexts {
  if (receipt.status === 'read') {
    const who = receipt.recipientEmail !== '' ? receipt.recipientEmail : (to[0] ?? '');
    const readAt = dateText(receipt.readAt);
    const when = readAt ? ' on ' + readAt : '';
    return {
      tone: 'read',
      heading: 'Read Receipt Confirmed',
      line: 'Opened by ' + who + when + ' · Disposition-Notification acknowledged.',
      canSimulate: false,
    };
  }
  return {
    tone: receipt.status === 'declined' ? 'declined' : 'pending',
    heading:
      receipt.status === 'declined'
        ? 'Read Receipt Declined by Recipient'
        : 'Read Receipt Requested (Pending Confirmation)',
    line: '. Recipient client has not yet returned confirmation.',
    canSimulate: receipt.status === 'pending',
  };
}

/**
 * Quick-reply texts by message id: a reply belongs to the message it was typed for,
 * so switching messages never carries it to another sender. An untouched message has
 * no entry and starts empty.
 */
export type ReplyTexts = Readonly<Record<string, string>>;

export function replyTextFor(texts: ReplyTexts, emailId: string): string {
  return texts[emailId] ?? '';
}

export function withReplyText(texts: ReplyTexts, emailId: string, text: string): ReplyTexts {
  if (text === '') {
    const rest = { ...texts };
    delete rest[emailId];
    return rest;
  }
  return { ...texts, [emailId]: text };
}

/** The model name as the tone menu shows it: the part before its first ":". */
export function shortModelName(model: string): string {
  const colon = model.indexOf(':');
  return colon < 0 ? model : model.slice(0, colon);
}
