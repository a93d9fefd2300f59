// @vitest-environment node
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ownerName } from '../settings';
import { makeEmail } from '../workspace/testFixtures';
import type { Email } from '../workspace/types';
import { setAiClock } from './client';
import {
  cannedReply,
  cannedRewrite,
  draftReply,
  extractActionTasks,
  parseSummaryText,
  rewriteDraft,
  summarizeEmail,
} from './emailTasks';
import { defaultAiConfig } from './providers';
import type { AiConfig } from './types';

let server: Server | undefined;
let prompts: { role: string; content: string }[][] = [];

/** An Ollama server that answers every chat with `answer`. */
async function modelAnswering(answer: string): Promise<AiConfig> {
  server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      prompts.push(JSON.parse(body).messages);
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ message: { content: answer }, eval_count: 10 }));
    });
  });
  await new Promise<void>((resolve) => server!.listen(0, '127.0.0.1', resolve));
  return { ...defaultAiConfig, host: 'http://127.0.0.1:' + (server.address() as AddressInfo).port };
}

// No server listens on port 9 of the loopback; the 650 ms wait is skipped.
const offline: AiConfig = { ...defaultAiConfig, host: 'http://127.0.0.1:9' };

beforeEach(() => {
  prompts = [];
  setAiClock({ setTimeout: (fn, ms) => setTimeout(fn, ms === 650 ? 0 : ms) });
});
afterEach(async () => {
  setAiClock();
  if (server) await new Promise((resolve) => server!.close(resolve));
  server = undefined;
});

const mail = (extra: Partial<Email> = {}): Email =>
  makeEmail({ subject: 'Launch plan', bodyText: 'x'.repeat(2000), ...extra });

describe('parseSummaryText', () => {
  it.each([
    [
      'bullets of three kinds',
      'Sum.\n- one\n*  two \n• three\n-no space',
      ['one', 'two', 'three'],
      'Medium',
    ],
    [
      'no bullets',
      'Just a line.\n\nAnother.',
      ['Review attached project brief', 'Confirm scheduled deliverables'],
      'Medium',
    ],
    ['urgency in capitals', 'S\nURGENCY: HIGH', undefined, 'High'],
    ['later lines win', 'S\nUrgency: high\nurgency low after all', undefined, 'Low'],
    ['bullets never set urgency', 'S\n- urgency high', ['urgency high'], 'Medium'],
  ])('%s', (_n, text, items, urgency) => {
    const r = parseSummaryText(text);
    expect(r.summary).toBe(text.split('\n')[0]);
    if (items) expect(r.actionItems).toStrictEqual(items);
    expect(r.urgency).toBe(urgency);
  });
});

describe('summarizeEmail', () => {
  it('sends the summary prompt and parses a live answer', async () => {
    const config = await modelAnswering('\n  Ship it.\n- Book room\nUrgency: High\n');
    const r = await summarizeEmail(mail(), config);
    expect(r).toMatchObject({
      summary: 'Ship it.',
      actionItems: ['Book room'],
      urgency: 'High',
      isSimulated: false,
      modelName: config.selectedModel,
      tokenSpeed: expect.stringMatching(/ tok\/s$/),
    });
    const [system, agent, user] = prompts[0];
    expect(system.content).toBe(defaultAiConfig.systemPrompt);
    expect(agent).toStrictEqual({
      role: 'system',
      content:
        'You are an executive email summarization agent. Extract concise facts, eliminate fluff, and pinpoint clear action items.',
    });
    const lines = user.content.split('\n');
    expect(lines.slice(0, 2)).toStrictEqual([
      'Email Subject: "Launch plan"',
      'From: Ann Lee <ann@x.test>',
    ]);
    expect(lines[2].startsWith('Date: ')).toBe(true);
    expect(lines.slice(3, 5)).toStrictEqual(['Content:', '"""']);
    expect(lines[5]).toBe('x'.repeat(1500));
    expect(lines.slice(6)).toStrictEqual([
      '"""',
      '',
      'Please provide:',
      '1. Executive Summary (1-2 sentences maximum).',
      '2. Action Items (bullet list of concrete deliverables or decisions).',
      '3. Urgency Assessment (Low, Medium, or High).',
    ]);
  });

  it.each([
    ['Ann Lee', 'Follow up with Ann'],
    ['', 'Follow up with ann@x.test'],
  ])('falls back to a canned summary without a server (sender %j)', async (name, follow) => {
    const r = await summarizeEmail(mail({ from: { name, email: 'ann@x.test' } }), offline);
    expect(r).toStrictEqual({
      summary: 'Sender ' + name + ' communicated regarding "Launch plan".',
      actionItems: ['Review details in "Launch plan"', follow],
      urgency: 'Medium',
      tokenSpeed: '41.2 tok/s (Simulated)',
      modelName: offline.selectedModel,
      isSimulated: true,
      shortfall: 'no-answer',
    });
  });

  it('treats a blank live answer like the simulation', async () => {
    const r = await summarizeEmail(mail(), await modelAnswering('   \n  '));
    expect(r).toMatchObject({ isSimulated: true, shortfall: 'no-text' });
    expect(r.summary).toBe('Sender Ann Lee communicated regarding "Launch plan".');
  });
});

describe('draftReply', () => {
  it('sends the tone, the instructions and the sign-off, and trims a live draft', async () => {
    const config = await modelAnswering('  Dear Ann, done.  \n');
    const r = await draftReply(mail(), 'friendly', 'mention Friday', config);
    expect(r).toStrictEqual({
      replyText: 'Dear Ann, done.',
      tokenSpeed: expect.any(String),
      modelName: config.selectedModel,
      isSimulated: false,
    });
    const [, system, user] = prompts[0];
    expect(system.content).toBe(
      'You are an email ghostwriter for ' +
        ownerName +
        ' (Kestleworks). Provide clean, ready-to-send email drafts.',
    );
    expect(user.content.split('\n')).toStrictEqual([
      'Original Email From: Ann Lee',
      'Subject: Launch plan',
      'Body Snippet:',
      '"' + 'x'.repeat(800) + '"',
      '',
      'Task: Draft an email reply.',
      'Tone: FRIENDLY - Write a warm, enthusiastic, and collaborative message expressing genuine appreciation.',
      'Additional User Instructions: "mention Friday"',
      '',
      'Sign off as ' + ownerName + '. Output ONLY the body of the reply without extra commentary.',
    ]);
    await draftReply(mail(), 'technical', '', config);
    expect(prompts[1][2].content.split('\n').slice(6, 8)).toStrictEqual([
      'Tone: TECHNICAL - Write an engineering-focused response with precise technical terms, timeline details, and bullet points.',
      '',
    ]);
  });

  it.each([
    [
      'concise',
      'Ann Lee',
      '',
      [
        'Hi Ann,',
        '',
        "Thanks for sending this over. I've reviewed the details and everything looks solid on my end.",
        '',
        'I will follow up once the updates are finalized.',
        '',
        'Best,',
        ownerName,
      ],
    ],
    [
      'assertive',
      '',
      'Call me',
      [
        'Hello there,',
        '',
        'Thank you for the update on Launch plan.',
        '',
        'Please ensure all referenced deliverables are finalized on schedule so we can proceed without bottlenecks.',
        '',
        'Regards,',
        ownerName,
        '',
        'P.S. Call me',
      ],
    ],
    [
      'technical',
      'Bo',
      '',
      [
        'Hi Bo,',
        '',
        'Acknowledging receipt of the document regarding "Launch plan".',
        '',
        'Action items queued on our side:',
        '• Verify configuration and endpoints',
        '• Validate integration metrics',
        '',
        'Best,',
        ownerName,
      ],
    ],
    [
      'unknown-tone',
      'Cy Do',
      '',
      [
        'Hi Cy,',
        '',
        'Thank you for your email regarding "Launch plan".',
        '',
        'I have reviewed the information provided and will follow up with our consolidated response shortly.',
        '',
        'Best regards,',
        ownerName,
      ],
    ],
  ])('canned %s draft', async (tone, name, instructions, lines) => {
    const email = mail({ from: { name, email: 'a@x.test' } });
    expect(cannedReply(email, tone, instructions).split('\n')).toStrictEqual(lines);
    const r = await draftReply(email, tone, instructions, offline);
    expect(r.replyText).toBe(lines.join('\n'));
    expect(r.tokenSpeed).toBe('41.2 tok/s (Simulated)');
    expect(r.isSimulated).toBe(true);
  });

  it('gives the friendly draft its own lines', () => {
    expect(cannedReply(mail(), 'friendly', '')).toContain(
      'Great to hear from you! Thank you for putting together this update.\n\nLet me know if you need anything from my side in the meantime.\n\nWarm regards,\n' +
        ownerName,
    );
  });
});

describe('rewriteDraft', () => {
  it('asks the editor and trims a live answer', async () => {
    const config = await modelAnswering('\n Better. \n');
    expect(await rewriteDraft('Hi Bo', 'proofread', config)).toStrictEqual({
      text: 'Better.',
      isSimulated: false,
    });
    expect(prompts[0][1]).toStrictEqual({
      role: 'system',
      content: 'You are an email editor. Return only the revised text.',
    });
    expect(prompts[0][2].content).toBe(
      'Please Fix all grammar, spelling, and punctuation errors cleanly.:\n\n"Hi Bo"',
    );
  });

  it.each([
    ['concise', 'one\n\n  \nthree\nfour\nfive', 'one\n\n  \n\nthree'],
    [
      'formal',
      'Hi Bo, Thanks! Highlights: Hi',
      'Dear Colleague,\n\nDear Bo, Thank you for your correspondence.! Highlights: Dear\n\nSincerely,\n' +
        ownerName,
    ],
    ['improve', '  keep me  \n', 'keep me'],
    ['proofread', '\tkeep\n', 'keep'],
  ])('canned %s rewrite', async (mode, draft, expected) => {
    expect(cannedRewrite(draft, mode)).toBe(expected);
    expect(await rewriteDraft(draft, mode, offline)).toStrictEqual({
      text: expected,
      isSimulated: true,
      shortfall: 'no-answer',
    });
  });

  it.each([
    ['History of Hi-Fi', 'History of Dear-Fi'],
    ['OHi hi Hi_x Hi2 Hié (Hi)', 'OHi hi Hi_x Hi2 Hié (Dear)'],
    ['Thanksgiving, Thanks.', 'Thanksgiving, Thank you for your correspondence..'],
    ['Hi\nHi', 'Dear\nDear'],
  ])('the canned formal rewrite replaces whole words only: %j', (draft, body) => {
    expect(cannedRewrite(draft, 'formal')).toBe(
      'Dear Colleague,\n\n' + body + '\n\nSincerely,\n' + ownerName,
    );
  });
});

describe('extractActionTasks', () => {
  it.each([
    // 08:30 in Sydney is 21:30 UTC the day before; tomorrow there is the 16th.
    ['Australia/Sydney', Date.UTC(2026, 9, 14, 21, 30), '2026-10-16'],
    // 16:30 in Los Angeles is 23:30 UTC; tomorrow there is still the 15th.
    ['America/Los_Angeles', Date.UTC(2026, 9, 14, 23, 30), '2026-10-15'],
  ])(
    'dates the tasks by tomorrow of the local calendar in %s, urgency first',
    async (zone, now, due) => {
      const zoneBefore = process.env.TZ;
      process.env.TZ = zone;
      try {
        setAiClock({
          wallClock: () => now,
          setTimeout: (fn, ms) => setTimeout(fn, ms === 650 ? 0 : ms),
        });
        const config = await modelAnswering('Sum\n- First\n- Second\nUrgency: low');
        expect(await extractActionTasks(mail(), config)).toStrictEqual([
          { title: 'First', dueDate: due, priority: 'low' },
          { title: 'Second', dueDate: due, priority: 'medium' },
        ]);
      } finally {
        process.env.TZ = zoneBefore;
      }
    },
  );

  it('makes tasks from the canned summary without a server', async () => {
    const tasks = await extractActionTasks(mail(), offline);
    expect(tasks.map((t) => [t.title, t.priority])).toStrictEqual([
      ['Review details in "Launch plan"', 'medium'],
      ['Follow up with Ann', 'medium'],
    ]);
  });
});
