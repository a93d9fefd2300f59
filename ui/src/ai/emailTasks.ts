// The four e-mail tasks built on one chat call: summary, reply draft, rewrite and
// task extraction. Each has a canned answer for when no model server is reachable.

import { dateText, tomorrowLocalDateKey } from '../localDates';
import { ownerName } from '../settings';
import type { Email } from '../workspace/types';
import { aiClock, chatWithModel } from './client';
import type {
  AiConfig,
  AiShortfall,
  ChatResult,
  EmailSummary,
  ReplyDraft,
  ReplyTone,
  RewriteMode,
  RewriteResult,
  TaskSeed,
  Urgency,
} from './types';

function firstWord(text: string): string {
  return text.trim().split(/\s+/)[0] ?? '';
}

function isLive(result: { text: string; isSimulated: boolean }): boolean {
  return !result.isSimulated && result.text.trim() !== '';
}

/** Why a result that is not live holds canned text. */
function shortfallOf(result: ChatResult): AiShortfall {
  return result.shortfall ?? 'no-text';
}

const defaultActionItems = ['Review attached project brief', 'Confirm scheduled deliverables'];

/** Reads bullets and the urgency out of a model's summary text. */
export function parseSummaryText(
  text: string,
): Pick<EmailSummary, 'summary' | 'actionItems' | 'urgency'> {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  const actionItems: string[] = [];
  let urgency: Urgency = 'Medium';
  for (const line of lines) {
    const bullet = /^[-*•]\s+/.exec(line);
    if (bullet) {
      actionItems.push(line.slice(bullet[0].length).trim());
      continue;
    }
    const lower = line.toLowerCase();
    if (lower.includes('urgency') && lower.includes('high')) urgency = 'High';
    else if (lower.includes('urgency') && lower.includes('low')) urgency = 'Low';
  }
  return {
    summary: lines[0] ?? text,
    actionItems: actionItems.length > 0 ? actionItems : [...defaultActionItems],
    urgency,
  };
}

export async function summarizeEmail(email: Email, config: AiConfig): Promise<EmailSummary> {
  const prompt = [
    'Email Subject: "' + email.subject + '"',
    'From: ' + email.from.name + ' <' + email.from.email + '>',
    'Date: ' + dateText(email.date),
    'Content:',
    '"""',
    (email.bodyText ?? '').slice(0, 1500),
    '"""',
    '',
    'Please provide:',
    '1. Executive Summary (1-2 sentences maximum).',
    '2. Action Items (bullet list of concrete deliverables or decisions).',
    '3. Urgency Assessment (Low, Medium, or High).',
  ].join('\n');
  const result = await chatWithModel(config, [
    {
      role: 'system',
      content:
        'You are an executive email summarization agent. Extract concise facts, eliminate fluff, and pinpoint clear action items.',
    },
    { role: 'user', content: prompt },
  ]);
  if (isLive(result)) {
    return {
      ...parseSummaryText(result.text),
      tokenSpeed: result.tokenSpeed,
      modelName: config.selectedModel,
      isSimulated: false,
    };
  }
  return {
    summary: 'Sender ' + email.from.name + ' communicated regarding "' + email.subject + '".',
    actionItems: [
      'Review details in "' + email.subject + '"',
      'Follow up with ' + (firstWord(email.from.name) || email.from.email),
    ],
    urgency: 'Medium',
    tokenSpeed: result.tokenSpeed,
    modelName: config.selectedModel,
    isSimulated: true,
    shortfall: shortfallOf(result),
  };
}

const toneInstructions: Record<ReplyTone, string> = {
  professional: 'Write a polished, polite, and executive-ready business email response.',
  concise:
    'Write an ultra-concise 2 to 3 sentence email that confirms receipt and states immediate next steps.',
  friendly:
    'Write a warm, enthusiastic, and collaborative message expressing genuine appreciation.',
  assertive: 'Write a direct, clear response setting firm boundaries, schedules, and expectations.',
  technical:
    'Write an engineering-focused response with precise technical terms, timeline details, and bullet points.',
};

function cannedParagraphs(tone: string, subject: string): string[] {
  switch (tone) {
    case 'concise':
      return [
        "Thanks for sending this over. I've reviewed the details and everything looks solid on my end.",
        'I will follow up once the updates are finalized.',
        'Best,',
      ];
    case 'friendly':
      return [
        'Great to hear from you! Thank you for putting together this update.',
        'Let me know if you need anything from my side in the meantime.',
        'Warm regards,',
      ];
    case 'assertive':
      return [
        'Thank you for the update on ' + subject + '.',
        'Please ensure all referenced deliverables are finalized on schedule so we can proceed without bottlenecks.',
        'Regards,',
      ];
    case 'technical':
      return [
        'Acknowledging receipt of the document regarding "' + subject + '".',
        'Action items queued on our side:\n• Verify configuration and endpoints\n• Validate integration metrics',
        'Best,',
      ];
    default:
      return [
        'Thank you for your email regarding "' + subject + '".',
        'I have reviewed the information provided and will follow up with our consolidated response shortly.',
        'Best regards,',
      ];
  }
}

/** The draft used when no model answers. */
export function cannedReply(email: Email, tone: string, instructions: string): string {
  const greeting =
    (tone === 'assertive' ? 'Hello ' : 'Hi ') + (firstWord(email.from.name) || 'there') + ',';
  const paragraphs = cannedParagraphs(tone, email.subject);
  // The sign-off and the owner's name share one paragraph: consecutive lines.
  paragraphs[paragraphs.length - 1] += '\n' + ownerName;
  let text = [greeting, ...paragraphs].join('\n\n');
  if (instructions.trim() !== '') text += '\n\nP.S. ' + instructions;
  return text;
}

export async function draftReply(
  email: Email,
  tone: ReplyTone | string,
  instructions: string = '',
  config: AiConfig,
): Promise<ReplyDraft> {
  const instruction = toneInstructions[tone as ReplyTone] ?? toneInstructions.professional;
  const given = instructions.trim() !== '';
  const prompt = [
    'Original Email From: ' + email.from.name,
    'Subject: ' + email.subject,
    'Body Snippet:',
    '"' + (email.bodyText ?? '').slice(0, 800) + '"',
    '',
    'Task: Draft an email reply.',
    'Tone: ' + tone.toUpperCase() + ' - ' + instruction,
    given ? 'Additional User Instructions: "' + instructions + '"' : '',
    '',
    'Sign off as ' + ownerName + '. Output ONLY the body of the reply without extra commentary.',
  ].join('\n');
  const result = await chatWithModel(config, [
    {
      role: 'system',
      content:
        'You are an email ghostwriter for ' +
        ownerName +
        ' (Kestleworks). Provide clean, ready-to-send email drafts.',
    },
    { role: 'user', content: prompt },
  ]);
  if (isLive(result)) {
    return {
      replyText: result.text.trim(),
      tokenSpeed: result.tokenSpeed,
      modelName: config.selectedModel,
      isSimulated: false,
    };
  }
  return {
    replyText: cannedReply(email, tone, instructions),
    tokenSpeed: result.tokenSpeed,
    modelName: config.selectedModel,
    isSimulated: true,
    shortfall: shortfallOf(result),
  };
}

const rewriteInstructions: Record<RewriteMode, string> = {
  improve: 'Enhance clarity, phrasing, and flow while keeping the core message identical.',
  concise: 'Make this draft significantly shorter and punchier, removing filler words.',
  formal: 'Make this draft sound executive, respectful, and authoritative.',
  proofread: 'Fix all grammar, spelling, and punctuation errors cleanly.',
};

/** Matches `word` where no letter, digit or underscore touches it on either side. */
function wholeWord(word: string): RegExp {
  return new RegExp('(?<![\\p{L}\\p{N}_])' + word + '(?![\\p{L}\\p{N}_])', 'gu');
}

/** The rewrite used when no model answers. */
export function cannedRewrite(draft: string, mode: string): string {
  if (mode === 'concise') {
    return draft
      .split('\n')
      .filter((line) => line !== '')
      .slice(0, 3)
      .join('\n\n');
  }
  if (mode === 'formal') {
    // Whole words only: "Hi" inside "History" stays as written.
    const body = draft
      .replace(wholeWord('Hi'), 'Dear')
      .replace(wholeWord('Thanks'), 'Thank you for your correspondence.');
    return 'Dear Colleague,\n\n' + body + '\n\nSincerely,\n' + ownerName;
  }
  return draft.trim();
}

/**
 * The revised text, and whether it is the canned one: a caller that must not replace
 * the user's words with canned text can tell that no model answered.
 */
export async function rewriteDraft(
  draft: string,
  mode: RewriteMode | string,
  config: AiConfig,
): Promise<RewriteResult> {
  const instruction = rewriteInstructions[mode as RewriteMode] ?? rewriteInstructions.improve;
  const result = await chatWithModel(config, [
    { role: 'system', content: 'You are an email editor. Return only the revised text.' },
    { role: 'user', content: 'Please ' + instruction + ':\n\n"' + draft + '"' },
  ]);
  return isLive(result)
    ? { text: result.text.trim(), isSimulated: false }
    : { text: cannedRewrite(draft, mode), isSimulated: true, shortfall: shortfallOf(result) };
}

/** The tasks a summary's action items make: the first takes the urgency, the rest medium. */
export function taskSeedsFrom(summary: Pick<EmailSummary, 'actionItems' | 'urgency'>): TaskSeed[] {
  // Due tomorrow by the user's own calendar, the one tasks are overdue against.
  const dueDate = tomorrowLocalDateKey(new Date(aiClock().wallClock()));
  return summary.actionItems.map((title, index) => ({
    title,
    dueDate,
    priority: index === 0 ? summary.urgency.toLowerCase() : 'medium',
  }));
}

export async function extractActionTasks(email: Email, config: AiConfig): Promise<TaskSeed[]> {
  return taskSeedsFrom(await summarizeEmail(email, config));
}
