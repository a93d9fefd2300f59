// What each way of opening the composer fills in: recipient, subject and body.

import { ownerName } from '../../settings';
import { forwardSubject, replySubject } from '../../mail/mailboxActions';
import type { Email, Template } from '../../workspace/types';
import { dateText } from '../../localDates';

export interface ComposerFields {
  to: string;
  subject: string;
  body: string;
}

const lines = (...parts: string[]) => parts.join('\n');
const sender = (e: Email) => 'From: ' + e.from.name + ' <' + e.from.email + '>';
const localDateTime = (iso: string) => dateText(iso);

export const emptyComposer: ComposerFields = { to: '', subject: '', body: '' };

export function replyFields(e: Email): ComposerFields {
  return {
    to: e.from.email,
    subject: replySubject(e.subject),
    body: lines(
      '',
      '',
      '--- Original Message ---',
      sender(e),
      'Date: ' + localDateTime(e.date),
      'Subject: ' + e.subject,
      '',
      e.bodyText,
    ),
  };
}

export function forwardFields(e: Email): ComposerFields {
  return {
    to: '',
    subject: forwardSubject(e.subject),
    body: lines(
      '',
      '',
      '---------- Forwarded message ---------',
      sender(e),
      'Date: ' + localDateTime(e.date),
      'Subject: ' + e.subject,
      'To: ' + e.to.join(', '),
      '',
      e.bodyText,
    ),
  };
}

export function fullReplyFields(e: Email): ComposerFields {
  return { to: e.from.email, subject: replySubject(e.subject), body: '' };
}

export function contactFields(address: string): ComposerFields {
  return { to: address, subject: '', body: '' };
}

export function aiDraftFields(selected: Email | null, draft: string): ComposerFields {
  return {
    to: selected ? selected.from.email : '',
    subject: selected ? replySubject(selected.subject) : 'Response',
    body: draft,
  };
}

export function templateFields(template: Template, selected: Email | null): ComposerFields {
  const subject = selected ? selected.subject : '';
  const firstName = selected ? (selected.from.name.trim().split(/\s+/)[0] ?? '') : '';
  const myName = selected ? ownerName : '';
  return {
    to: selected ? selected.from.email : '',
    subject: template.subject.replaceAll('{{subject}}', subject),
    body: template.body
      .replaceAll('{{name}}', firstName)
      .replaceAll('{{subject}}', subject)
      .replaceAll('{{my_name}}', myName),
  };
}

export function notificationFields(e: Email): ComposerFields {
  return {
    to: e.from.email,
    subject: replySubject(e.subject),
    body: lines(
      '',
      '',
      '--- Original Message ---',
      sender(e),
      'Subject: ' + e.subject,
      '',
      e.bodyText,
    ),
  };
}
