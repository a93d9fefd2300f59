// The composer's rules apart from its view: the default signature of an account, the
// template variables, recipients, the outgoing HTML and the placeholder attachments.

import { escapeHtmlText } from '../../mail/htmlText';
import { providerName } from '../../ai/providers';
import { ownerName } from '../../settings';
import { shortfallLead } from '../../ai/shortfall';
import type { AiShortfall } from '../../ai/types';
import type {
  Account,
  Attachment,
  Signature,
  SignatureAssignment,
  Template,
} from '../../workspace/types';

/** The account the From choice shows: the chosen id, or the first account. */
export function fromAccount(accounts: readonly Account[], id: string): Account | undefined {
  return accounts.find((a) => a.id === id) ?? accounts[0];
}

/** "Name <address> (TYPE)", as the From choice lists an account. */
export function accountLabel(account: Account): string {
  return account.name + ' <' + account.email + '> (' + account.type.toUpperCase() + ')';
}

/**
 * The signature a message from `accountId` starts with: the account's choice for new
 * messages, else the first signature marked default, else the first one. An id that
 * names no signature counts as none.
 */
export function defaultSignatureId(
  accountId: string,
  signatures: readonly Signature[],
  assignments: readonly SignatureAssignment[],
): string {
  const assigned = assignments.find((a) => a.accountId === accountId)?.newEmailSignatureId;
  const id = assigned || (signatures.find((s) => s.isDefault) ?? signatures[0])?.id || '';
  return signatures.some((s) => s.id === id) ? id : '';
}

/**
 * A template's body with its variables filled from the composer's fields. {{my_name}}
 * is the owner's name, as everywhere else on the page: the From account's name is a
 * mailbox label ("Personal Gmail"), not a person.
 */
export function fillTemplateVariables(
  template: Template,
  fields: { to: string; subject: string },
): { body: string; subject: string } {
  const at = fields.to.indexOf('@');
  const recipient = (at === -1 ? fields.to : fields.to.slice(0, at)) || 'there';
  const body = template.body
    .replaceAll('{{name}}', recipient)
    .replaceAll('{{sender_first_name}}', recipient)
    .replaceAll('{{subject}}', fields.subject || template.title)
    .replaceAll('{{my_name}}', ownerName);
  const subject =
    fields.subject === ''
      ? template.subject.replaceAll('{{subject}}', 'Project Update')
      : fields.subject;
  return { body, subject };
}

/** The addresses of a comma-separated field, each trimmed, empty pieces dropped. */
export function splitRecipients(text: string): string[] {
  return text
    .split(',')
    .map((piece) => piece.trim())
    .filter((piece) => piece !== '');
}

/**
 * The outgoing HTML: the Body as one paragraph, then the signature's HTML as it is. The
 * Body is text the user typed, so "<" and "&" in it must reach the reader as text.
 */
export function composedBodyHtml(body: string, signature: Signature | undefined): string {
  const paragraph = '<p>' + escapeHtmlText(body).replace(/\r\n|\r|\n/g, '<br/>') + '</p>';
  return signature ? paragraph + '\n' + signature.contentHtml : paragraph;
}

/** One of the two placeholder attachments, `pick` choosing (below 0.5: the first). */
export function placeholderAttachment(nowMs: number, pick: number): Attachment {
  return pick < 0.5
    ? {
        id: 'att-' + String(nowMs),
        name: 'project_brief.pdf',
        size: '1.4 MB',
        type: 'application/pdf',
      }
    : {
        id: 'att-' + String(nowMs) + '-2',
        name: 'quarterly_metrics.csv',
        size: '220 KB',
        type: 'text/csv',
      };
}

export const templateReplacedNotice = (title: string) =>
  'Template "' + title + '" replaced the text you had in the Body.';
export const recipientError = 'Please enter at least one recipient (e.g. colleague@example.com).';
export const subjectFirstError =
  'Please enter a Subject first so the local Ollama model has context to draft your email.';
/** The strip's text when the Body stays as written: no model gave a text for it. */
export function keptBodyError(provider: string | undefined, shortfall?: AiShortfall): string {
  return `${shortfallLead(shortfall, 'AI model')}, so your message was left as you wrote it. Check the ${providerName(provider)} settings and try again.`;
}
/** What the strip says when no model answered, naming the provider the user chose. */
export function noModelAnsweredError(provider: string | undefined): string {
  return keptBodyError(provider, 'no-answer');
}
/** The strip's text when an empty Body took canned text. */
export function sampleBodyNotice(provider: string | undefined, shortfall?: AiShortfall): string {
  return `${shortfallLead(shortfall, 'AI model')}: the Body holds sample text, not a draft about your subject. Check the ${providerName(provider)} settings and try again.`;
}
export function sampleTextNotice(provider: string | undefined): string {
  return sampleBodyNotice(provider, 'no-answer');
}

/** The model name the AI menu shows: the part before the first ":". */
export function shortModelName(model: string): string {
  return model.split(':')[0] || 'llama3.2';
}

/** The user message of "Draft from Subject". */
export function draftPrompt(subject: string, to: string): string {
  return 'Write an email regarding: "' + subject + '". Recipient: ' + (to || 'Colleague') + '.';
}
