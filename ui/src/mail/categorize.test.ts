import { describe, expect, it } from 'vitest';
import type { Email } from '../workspace/types';
import { categorizeAll, categorizeEmail, categoryTable } from './categorize';

const verdicts = {
  social: {
    category: 'social',
    confidence: 0.94,
    reason: 'Matched developer community & meetup patterns in subject/sender',
  },
  promotions: {
    category: 'promotions',
    confidence: 0.91,
    reason: 'Identified outbound marketing & sales solicitation language',
  },
  updates: {
    category: 'updates',
    confidence: 0.96,
    reason: 'Detected automated system update, code review, or flight confirmation',
  },
  primary: {
    category: 'primary',
    confidence: 0.92,
    reason: 'Direct interpersonal correspondence between identified team members',
  },
};

const msg = (subject: string, bodyText: string, from: string, preview = '') => ({
  subject,
  bodyText,
  preview,
  from: { name: 'Sales Team', email: from },
});

describe('categorizeEmail', () => {
  it.each<[string, ReturnType<typeof msg>, keyof typeof verdicts]>([
    [
      'discount and webinar without a sales- sender',
      msg('Big discount', 'Join our webinar', 'news@shop.test'),
      'primary',
    ],
    [
      'the same with an update word later',
      msg('Big discount', 'webinar ticket', 'news@shop.test'),
      'updates',
    ],
    ['a sales- sender', msg('Hello', 'just checking in', 'sales-team@vendor.test'), 'promotions'],
    ['"coldcall" in the text', msg('coldcall follow-up', '', 'bob@x.test'), 'promotions'],
    [
      'a sales- sender with a social keyword',
      msg('Meetup tonight', '', 'sales-team@vendor.test'),
      'social',
    ],
    [
      'community in the subject over a pull request in the body',
      msg('Community news', 'your pull request', 'bot@x.test'),
      'social',
    ],
    ['a social keyword in the sender only', msg('hi', '', 'team@discord.test'), 'social'],
    ['unsubscribe alone', msg('Hi', 'click to unsubscribe', 'a@x.test'), 'primary'],
    ['blogs contains logs', msg('New blogs', '', 'a@x.test'), 'updates'],
    ['a keyword in the preview', msg('', '', 'a@x.test', 'Security Alert for you'), 'updates'],
    ['a noreply sender', msg('Hello', 'plain', 'noreply@service.test'), 'updates'],
    [
      'a keyword across the preview and the body',
      msg('Hi', 'alert from the bank', 'a@x.test', 'A SECURITY'),
      'updates',
    ],
    ['a keyword split by the blank', msg('Hi', 'lert', 'a@x.test', 'security a'), 'primary'],
    [
      'a keyword at the end of a long body',
      msg('Hi', 'x'.repeat(200_000) + ' Code Review', 'a@x.test'),
      'updates',
    ],
    [
      'the sender name plays no part',
      { ...msg('Hi', '', 'a@x.test'), from: { name: 'Discord Meetup', email: 'a@x.test' } },
      'primary',
    ],
  ])('%s', (_n, email, expected) => {
    expect(categorizeEmail(email)).toStrictEqual(verdicts[expected]);
  });

  it('judges an empty message from an empty sender as primary', () => {
    expect(categorizeEmail({})).toStrictEqual(verdicts.primary);
    expect(categorizeEmail({ subject: '', from: { email: '' } })).toStrictEqual(verdicts.primary);
  });
});

describe('categorizeAll', () => {
  it('replaces manual filings with the verdict and keeps order and inputs', () => {
    const a = {
      id: 'a',
      subject: 'Hackathon',
      category: 'other',
      from: { name: '', email: 'x@x' },
    } as unknown as Email;
    const b = {
      id: 'b',
      subject: 'lunch?',
      category: 'promotions',
      from: { name: '', email: 'y@y' },
    } as unknown as Email;
    const out = categorizeAll([a, b]);
    expect(out.map((e) => [e.id, e.category])).toStrictEqual([
      ['a', 'social'],
      ['b', 'primary'],
    ]);
    expect(out[1].autoCategorized).toStrictEqual(verdicts.primary);
    expect(b.category).toBe('promotions');
    expect(b.autoCategorized).toBeUndefined();
  });
});

describe('categoryTable', () => {
  it('lists the five categories in order with their colours', () => {
    expect(categoryTable.map((c) => [c.id, c.label, c.color])).toStrictEqual([
      ['primary', 'Primary', '#3B82F6'],
      ['updates', 'Updates', '#0284C7'],
      ['promotions', 'Promotions', '#D97706'],
      ['social', 'Social', '#8B5CF6'],
      ['other', 'Other', '#64748B'],
    ]);
  });
});
