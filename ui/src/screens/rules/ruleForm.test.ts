import { describe, expect, it } from 'vitest';
import { makeEmail } from '../../workspace/testFixtures';
import type { Rule } from '../../workspace/types';
import { dryRunCount, formFromRule, newRuleForm, ruleFromForm } from './ruleForm';

const limited: Rule = {
  id: 'rule-7',
  name: 'Invoices',
  enabled: false,
  matchType: 'all',
  conditions: {
    subjectContains: 'invoice',
    accountFilter: 'acc-work',
    timeCondition: { type: 'after-hours', afterHour: 20, beforeHour: 6 },
  },
  actions: { moveToFolder: 'archive', markAsRead: false, star: true },
  matchCount: 4,
  lastExecuted: '09:12',
};

describe('saving the rule form', () => {
  it('a new rule gets the defaults, a fresh id, and lands enabled with no count', () => {
    const rule = ruleFromForm({ ...newRuleForm(), subject: ' Offer ' }, 1234);
    expect(rule).toEqual({
      id: 'rule-1234',
      name: 'New Custom Filter Rule',
      enabled: true,
      matchType: 'any',
      conditions: { subjectContains: 'Offer' },
      actions: { assignCategory: 'updates' },
      matchCount: 0,
    });
  });

  it('keeps the name as typed and refuses one of blanks only', () => {
    expect(ruleFromForm({ ...newRuleForm(), name: '  Padded  ' })?.name).toBe('  Padded  ');
    expect(ruleFromForm({ ...newRuleForm(), name: ' \t ' })).toBeNull();
  });

  // Editing replaces what the form shows and nothing else.
  it.each([
    ['a rename', { name: 'Invoices (work)' }, (r: Rule) => r],
    [
      'another subject',
      { subject: 'receipt' },
      (r: Rule) => ({ ...r, conditions: { ...r.conditions, subjectContains: 'receipt' } }),
    ],
    [
      'unticking star',
      { star: null },
      (r: Rule) => ({ ...r, actions: { moveToFolder: 'archive', markAsRead: false } }),
    ],
    [
      'another time type',
      { timeType: 'work-hours' },
      (r: Rule) => ({
        ...r,
        conditions: { ...r.conditions, timeCondition: { type: 'work-hours' } },
      }),
    ],
    [
      'any time',
      { timeType: 'any' },
      (r: Rule) => ({
        ...r,
        conditions: { subjectContains: 'invoice', accountFilter: 'acc-work' },
      }),
    ],
  ])('%s keeps the account filter, custom hours and false actions', (_, change, expected) => {
    const form = { ...formFromRule(limited), ...change };
    const base = { ...limited, ...('name' in change ? { name: change.name as string } : {}) };
    expect(ruleFromForm(form)).toEqual(expected(base));
  });

  it('ticking an action that was false makes it true; clearing a tag removes it', () => {
    const tagged = {
      ...limited,
      actions: { ...limited.actions, addTag: { name: 'Bills', color: '#EF4444' } },
    };
    const rule = ruleFromForm({ ...formFromRule(tagged), markAsRead: true, tagName: '  ' });
    expect(rule?.actions).toEqual({ moveToFolder: 'archive', markAsRead: true, star: true });
  });
});

describe('the dry run', () => {
  const emails = [
    makeEmail({
      id: 'a',
      subject: 'Invoice 12',
      from: { name: 'Billing', email: 'billing@shop.test' },
    }),
    makeEmail({ id: 'b', subject: 'Lunch', from: { name: 'Ada', email: 'ada@example.test' } }),
    makeEmail({
      id: 'c',
      subject: 'Your invoice',
      from: { name: 'Ada', email: 'ada@example.test' },
    }),
  ];

  it.each([
    ['no condition', {}, 0],
    ['a subject', { subject: 'INVOICE' }, 2],
    ['any of subject and sender', { subject: 'invoice', sender: 'ada' }, 3],
    [
      'all of subject and sender',
      { subject: 'invoice', sender: 'ada', matchType: 'all' as const },
      1,
    ],
    ['blanks only', { subject: '   ' }, 0],
  ])('%s', (_, change, count) => {
    expect(dryRunCount({ ...newRuleForm(), ...change }, emails)).toBe(count);
  });

  it('counts an edited rule with its hidden account filter, even when it is switched off', () => {
    const form = { ...formFromRule(limited), timeType: 'any' };
    const mixed = emails.map((e, i) => ({ ...e, accountId: i === 0 ? 'acc-work' : 'acc-home' }));
    expect(dryRunCount(form, mixed)).toBe(1);
  });
});
