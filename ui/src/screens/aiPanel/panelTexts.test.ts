import { describe, expect, it } from 'vitest';
import { makeEmail } from '../../workspace/testFixtures';
import { chatContext, contactFor, taskFromSeed, tasksText } from './panelTexts';

describe('chatContext', () => {
  it('says so when no message is selected', () => {
    expect(chatContext(null)).toBe('No email currently selected.');
  });

  it('lists sender, subject, local date and the body between line breaks', () => {
    const email = makeEmail({
      from: { name: 'Ann Lee', email: 'ann@x.test' },
      subject: 'Launch',
      bodyText: 'Line one\nLine two',
      date: '2026-10-14T12:00:00Z',
    });
    expect(chatContext(email).split('\n')).toStrictEqual([
      '',
      'Context of currently selected email:',
      'Sender: Ann Lee <ann@x.test>',
      'Subject: Launch',
      'Date: ' + new Date('2026-10-14T12:00:00Z').toLocaleString(),
      'Body:',
      'Line one',
      'Line two',
      '',
    ]);
  });

  it.each([
    [5000, 1000],
    [1001, 1000],
    [1000, 1000],
    [10, 10],
  ])('cuts a body of %i characters to %i', (length, kept) => {
    // Characters numbered by position, so the cut shows which ones stay.
    const body = Array.from({ length }, (_, i) => String.fromCharCode(65 + (i % 26))).join('');
    const text = chatContext(makeEmail({ bodyText: body }));
    const sent = text.slice(text.indexOf('Body:\n') + 6, -1);
    expect(sent).toBe(body.slice(0, kept));
  });

  it('takes a message without a plain-text body as empty', () => {
    const email = makeEmail({ bodyText: undefined as unknown as string });
    expect(chatContext(email)).toContain('Body:\n\n');
  });
});

describe('tasks taken from a message', () => {
  it('gets distinct ids within one millisecond and the message account', () => {
    const email = makeEmail({ accountId: 'acc-9' });
    const seed = { title: 'Ship it', dueDate: '2026-10-15', priority: 'high' };
    const tasks = [1, 2, 3].map(() => taskFromSeed(seed, email, 1234));
    expect(new Set(tasks.map((t) => t.id)).size).toBe(3);
    for (const t of tasks) {
      expect(t.id).toMatch(/^task-1234-[0-9a-z]+$/);
      expect(t).toMatchObject({
        completed: false,
        listName: 'Ollama Action Items',
        accountId: 'acc-9',
      });
    }
    expect(tasksText(tasks).split('\n')).toStrictEqual([
      'Extracted and synchronized 3 action items into your Tasks list:',
      '✓ [HIGH] Ship it',
      '✓ [HIGH] Ship it',
      '✓ [HIGH] Ship it',
    ]);
    expect(tasksText(tasks.slice(0, 1)).split('\n')[0]).toBe(
      'Extracted and synchronized 1 action item into your Tasks list:',
    );
  });
});

describe('contactFor', () => {
  it('matches the sender address without regard to case, first match first', () => {
    const contacts = [
      { id: 'c1', name: 'Other', email: 'x@y.test', category: 'Work', source: 'local' },
      { id: 'c2', name: 'Ann', email: 'ANN@X.test', category: 'Work', source: 'local' },
      { id: 'c3', name: 'Ann again', email: 'ann@x.test', category: 'Work', source: 'local' },
    ];
    expect(contactFor(contacts, makeEmail())?.id).toBe('c2');
    expect(contactFor(contacts, null)).toBeUndefined();
  });
});
