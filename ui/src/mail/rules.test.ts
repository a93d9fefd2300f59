import { describe, expect, it } from 'vitest';
import { restoreTimeZoneAfterEach } from '../testTimeZone';
import { makeEmail } from '../workspace/testFixtures';
import type { Email, Rule, RuleConditions } from '../workspace/types';
import { applyRuleActions, ruleMatches, runRules } from './rules';

restoreTimeZoneAfterEach();

const mail = (extra: Partial<Email> = {}): Email =>
  makeEmail({
    id: 'm',
    from: { name: 'Dana SMITH', email: 'dana@corp.test' },
    subject: 'Quarterly Report',
    preview: 'numbers inside',
    bodyText: 'See the attached figures',
    ...extra,
  });

const rule = (conditions: RuleConditions, extra: Partial<Rule> = {}): Rule => ({
  id: 'rule-1',
  name: 'R',
  enabled: true,
  matchType: 'all',
  conditions,
  actions: {},
  matchCount: 0,
  ...extra,
});

describe('ruleMatches', () => {
  it.each<[string, RuleConditions, string, boolean]>([
    [
      'blank texts and time "any"',
      { senderContains: '  ', subjectContains: '', timeCondition: { type: 'any' } },
      'all',
      false,
    ],
    [
      'blank texts and time "any", match any',
      { senderContains: '  ', bodyContains: '' },
      'any',
      false,
    ],
    ['mixed-case sender in the name', { senderContains: ' SmiTh ' }, 'all', true],
    ['mixed-case sender in the address', { senderContains: 'DANA@' }, 'all', true],
    ['subject', { subjectContains: 'report' }, 'all', true],
    ['body in the preview', { bodyContains: 'NUMBERS' }, 'all', true],
    ['a comma is part of the needle', { subjectContains: 'quarterly,report' }, 'all', false],
    ['account filter "all"', { accountFilter: 'all' }, 'all', false],
    ['account filter', { accountFilter: 'acc-1' }, 'all', true],
    ['all: one failing test', { subjectContains: 'report', accountFilter: 'acc-2' }, 'all', false],
    ['any: one holding test', { subjectContains: 'report', accountFilter: 'acc-2' }, 'any', true],
    ['an unknown time type adds no test', { timeCondition: { type: 'weekends' } }, 'all', false],
  ])('%s', (_n, conditions, matchType, expected) => {
    expect(ruleMatches(mail(), rule(conditions, { matchType }))).toBe(expected);
  });

  it('matches nothing when disabled', () => {
    expect(ruleMatches(mail(), rule({ subjectContains: 'report' }, { enabled: false }))).toBe(
      false,
    );
  });

  describe.each([
    ['UTC', 'UTC', 0],
    ['east of UTC', 'Asia/Kolkata', 5.5],
  ])('hours in %s', (_n, tz, offsetHours) => {
    // The instant whose local time in `tz` is hh:mm on 14 October 2026.
    const at = (hh: number, mm: number) =>
      new Date(Date.UTC(2026, 9, 14, hh, mm) - offsetHours * 3_600_000).toISOString();
    const afterHours = (afterHour?: number | null, beforeHour?: number | null) =>
      rule({ timeCondition: { type: 'after-hours', afterHour, beforeHour } });

    it.each<[string, number, number, Rule, boolean]>([
      ['18:00 after hours', 18, 0, afterHours(18, 8), true],
      ['07:59 after hours', 7, 59, afterHours(18, 8), true],
      ['08:00 not after hours', 8, 0, afterHours(18, 8), false],
      ['17:59 not after hours', 17, 59, afterHours(18, 8), false],
      ['defaults when absent', 23, 0, afterHours(undefined, null), true],
      ['defaults when absent, daytime', 12, 0, afterHours(undefined, undefined), false],
      ['2 and 6 match every hour', 12, 0, afterHours(2, 6), true],
      ['0 is not replaced by the default', 5, 0, afterHours(0, 0), true],
      [
        'work hours 08:00',
        8,
        0,
        rule({ timeCondition: { type: 'work-hours', afterHour: 2, beforeHour: 3 } }),
        true,
      ],
      ['work hours 17:59', 17, 59, rule({ timeCondition: { type: 'work-hours' } }), true],
      ['work hours 18:00', 18, 0, rule({ timeCondition: { type: 'work-hours' } }), false],
    ])('%s', (_c, hh, mm, r, expected) => {
      process.env.TZ = tz;
      expect(ruleMatches(mail({ date: at(hh, mm) }), r)).toBe(expected);
    });
  });

  it('fails both time tests for a date that does not parse', () => {
    const bad = mail({ date: 'not a date' });
    expect(ruleMatches(bad, rule({ timeCondition: { type: 'after-hours' } }))).toBe(false);
    expect(ruleMatches(bad, rule({ timeCondition: { type: 'work-hours' } }))).toBe(false);
  });
});

describe('applyRuleActions', () => {
  it('applies every action to a copy', () => {
    const input = mail({ tags: [{ name: 'Old', color: '#111111' }], isRead: true });
    const out = applyRuleActions(
      input,
      rule(
        {},
        {
          name: 'Sort',
          actions: {
            moveToFolder: 'archive',
            assignCategory: 'updates',
            addTag: { name: 'New', color: '#222222' },
            markAsRead: false,
            star: true,
            pin: true,
          },
        },
      ),
    );
    expect(out).toMatchObject({
      folder: 'archive',
      category: 'updates',
      autoCategorized: { category: 'updates', confidence: 1, reason: 'Automated by Rule: "Sort"' },
      tags: [
        { name: 'Old', color: '#111111' },
        { name: 'New', color: '#222222' },
      ],
      isRead: false,
      isStarred: true,
      isPinned: true,
    });
    expect(input.folder).toBe('inbox');
    expect(input.tags).toHaveLength(1);
  });

  it('keeps the tags when one differs only in letter case, and skips empty actions', () => {
    const input = mail({ tags: [{ name: 'AfterHours', color: '#111111' }] });
    const out = applyRuleActions(
      input,
      rule(
        {},
        {
          actions: {
            addTag: { name: 'afterhours', color: '#999999' },
            moveToFolder: '',
            assignCategory: '',
          },
        },
      ),
    );
    expect(out.tags).toBe(input.tags);
    expect(out.folder).toBe('inbox');
    expect(out.autoCategorized).toBeUndefined();
  });
});

describe('runRules', () => {
  const now = new Date(2026, 9, 14, 9, 5);
  const stamp = now.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });

  it('runs enabled rules in order over copies and updates the counts', () => {
    const rules: Rule[] = [
      rule(
        { subjectContains: 'report' },
        {
          id: 'a',
          actions: { moveToFolder: 'archive', addTag: { name: 'One', color: '#1' } },
          matchCount: 3,
          lastExecuted: 'Ready',
        },
      ),
      rule(
        { subjectContains: 'report' },
        {
          id: 'b',
          actions: { moveToFolder: 'junk', addTag: { name: 'Two', color: '#2' } },
          matchCount: undefined,
        },
      ),
      rule(
        { subjectContains: 'report' },
        { id: 'off', enabled: false, matchCount: 7, lastExecuted: '01:00' },
      ),
      rule({ subjectContains: 'nothing' }, { id: 'none', lastExecuted: 'Ready' }),
    ];
    const emails = [mail({ id: 'x' }), mail({ id: 'y', subject: 'other' })];
    const r = runRules(emails, rules, now);
    expect(r.totalMatches).toBe(2);
    expect(r.updatedEmails[0]).toMatchObject({
      folder: 'junk',
      tags: [
        { name: 'One', color: '#1' },
        { name: 'Two', color: '#2' },
      ],
    });
    expect(r.updatedEmails[1]).toStrictEqual(emails[1]);
    expect(r.updatedEmails[1]).not.toBe(emails[1]);
    expect(r.updatedRules.map((x) => [x.id, x.matchCount, x.lastExecuted])).toStrictEqual([
      ['a', 4, stamp],
      ['b', 1, stamp],
      ['off', 7, '01:00'],
      ['none', 0, 'Ready'],
    ]);
    expect(emails[0].folder).toBe('inbox');
    expect(rules[0].matchCount).toBe(3);
  });

  it('lets a later rule see what an earlier one did', () => {
    const rules = [
      rule({ subjectContains: 'report' }, { id: 'a', actions: { moveToFolder: 'archive' } }),
      rule(
        { subjectContains: 'report', accountFilter: 'acc-1' },
        { id: 'b', actions: { markAsRead: false } },
      ),
    ];
    const r = runRules([mail({ isRead: true })], rules, now);
    expect(r.updatedEmails[0]).toMatchObject({ folder: 'archive', isRead: false });
  });
});
