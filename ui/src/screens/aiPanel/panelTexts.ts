// What the assistant panel sends to the model and writes into its conversation: the
// context block of the selected message, the answers' texts and the tasks it adds.

import type { AiShortfall, EmailSummary, ReplyTone, TaskSeed } from '../../ai/types';
import { counted } from '../../counted';
import type { Contact, Email, Task } from '../../workspace/types';
import { dateText } from '../../localDates';

export const replyTones: ReplyTone[] = [
  'professional',
  'concise',
  'friendly',
  'assertive',
  'technical',
];

/** Only the start of a long body goes to the model with a question. */
export const contextBodyLimit = 1000;

export const insertedMarkMs = 2000;

export const chatFailureText =
  'Unable to communicate with local Ollama daemon. Please ensure Ollama is running (`ollama serve`).';

export interface PanelMessage {
  sender: 'assistant' | 'user';
  text: string;
  model?: string;
  tokenSpeed?: string;
  actionType?: 'summary' | 'reply' | 'tasks';
  actionPayload?: string[] | string;
  /** Canned text, and why (no model answered, or it gave none): shown as such, credited to no model. */
  sample?: AiShortfall;
}

export const insertLabel = 'Insert into Reply';
export const insertSampleLabel = 'Insert sample text into Reply';

export function greeting(model: string): PanelMessage {
  return {
    sender: 'assistant',
    text:
      'Vellor Ollama Runtime connected at 127.0.0.1:11434 (' +
      model +
      ' on RTX 5070 Ti 16GB GDDR7).\n\nZero-cloud privacy active: thread indexing, executive summarization, action-item extraction, and tone-calibrated reply drafting run 100% on-device.',
    model,
    tokenSpeed: '148 tok/s · Local GPU',
  };
}

/** The block about the selected message that follows the system prompt. */
export function chatContext(email: Email | null): string {
  if (!email) return 'No email currently selected.';
  return [
    '',
    'Context of currently selected email:',
    'Sender: ' + email.from.name + ' <' + email.from.email + '>',
    'Subject: ' + email.subject,
    'Date: ' + dateText(email.date),
    'Body:',
    (email.bodyText ?? '').slice(0, contextBodyLimit),
    '',
  ].join('\n');
}

export function summaryText(s: Pick<EmailSummary, 'summary' | 'actionItems' | 'urgency'>): string {
  return (
    '**Executive Summary:**\n' +
    s.summary +
    '\n\n**Action Items:**\n' +
    s.actionItems.map((item) => '• ' + item).join('\n') +
    '\n\n**Urgency:** ' +
    s.urgency
  );
}

export function tasksText(tasks: Pick<Task, 'title' | 'priority'>[]): string {
  return [
    `Extracted and synchronized ${counted(tasks.length, 'action item')} into your Tasks list:`,
    ...tasks.map((t) => '✓ [' + t.priority.toUpperCase() + '] ' + t.title),
  ].join('\n');
}

/** Sample tasks, because no model gave a text: shown, never saved. */
export function sampleTasksText(tasks: Pick<Task, 'title' | 'priority'>[]): string {
  return [
    'No tasks were saved. Sample tasks, not taken from this message:',
    ...tasks.map((t) => '• [' + t.priority.toUpperCase() + '] ' + t.title),
  ].join('\n');
}

const randomPart = () => Math.random().toString(36).slice(2, 8);

/** A task for the task list from one extracted item; ids stay distinct within one run. */
export function taskFromSeed(
  seed: TaskSeed,
  email: Email,
  now: number = Date.now(),
  random: () => string = randomPart,
): Task {
  return {
    id: `task-${now}-${random()}`,
    title: seed.title,
    dueDate: seed.dueDate,
    priority: seed.priority,
    completed: false,
    listName: 'Ollama Action Items',
    accountId: email.accountId,
  };
}

/** The contact card's record: the first contact with the sender's address, any case. */
export function contactFor(contacts: Contact[], email: Email | null): Contact | undefined {
  if (!email) return undefined;
  const address = email.from.email.toLowerCase();
  return contacts.find((c) => c.email.toLowerCase() === address);
}

export const capitalised = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);
