// The rule engine: pure functions that decide which messages a rule matches and what
// it does to them. Nothing here changes its inputs or keeps state.

import type { Email, Rule } from '../workspace/types';
import { includesLowered } from './caseless';

export interface RulesRunResult {
  updatedEmails: Email[];
  updatedRules: Rule[];
  totalMatches: number;
}

function needle(condition: string | undefined): string {
  return (condition ?? '').toLowerCase().trim();
}

/** The local-time hour of the message, or none when its date does not parse. */
function localHour(date: string): number | undefined {
  const t = new Date(date);
  return Number.isNaN(t.getTime()) ? undefined : t.getHours();
}

function hourOr(value: number | null | undefined, fallback: number): number {
  return value === undefined || value === null ? fallback : value;
}

export function ruleMatches(email: Email, rule: Rule): boolean {
  if (!rule.enabled) return false;
  const c = rule.conditions ?? {};
  const tests: boolean[] = [];

  const sender = needle(c.senderContains);
  if (sender) {
    tests.push(
      includesLowered(email.from?.name ?? '', sender) ||
        includesLowered(email.from?.email ?? '', sender),
    );
  }
  const subject = needle(c.subjectContains);
  if (subject) tests.push(includesLowered(email.subject ?? '', subject));
  const body = needle(c.bodyContains);
  if (body) {
    tests.push(
      includesLowered(email.bodyText ?? '', body) || includesLowered(email.preview ?? '', body),
    );
  }
  if (c.accountFilter !== undefined && c.accountFilter !== 'all') {
    tests.push(email.accountId === c.accountFilter);
  }
  const time = c.timeCondition;
  if (time && (time.type === 'after-hours' || time.type === 'work-hours')) {
    const hour = localHour(email.date);
    if (hour === undefined) tests.push(false);
    else if (time.type === 'after-hours') {
      tests.push(hour >= hourOr(time.afterHour, 18) || hour < hourOr(time.beforeHour, 8));
    } else tests.push(hour >= 8 && hour < 18);
  }

  if (tests.length === 0) return false;
  return rule.matchType === 'all' ? tests.every(Boolean) : tests.some(Boolean);
}

export function applyRuleActions(email: Email, rule: Rule): Email {
  const a = rule.actions ?? {};
  const out: Email = { ...email };
  if (a.moveToFolder) out.folder = a.moveToFolder;
  if (a.assignCategory) {
    out.category = a.assignCategory;
    out.autoCategorized = {
      category: a.assignCategory,
      confidence: 1,
      reason: 'Automated by Rule: "' + rule.name + '"',
    };
  }
  if (a.addTag && a.addTag.name) {
    const name = a.addTag.name.toLowerCase();
    const tags = out.tags ?? [];
    if (!tags.some((t) => t.name.toLowerCase() === name)) out.tags = [...tags, a.addTag];
  }
  if (a.markAsRead !== undefined) out.isRead = a.markAsRead;
  if (a.star !== undefined) out.isStarred = a.star;
  if (a.pin !== undefined) out.isPinned = a.pin;
  return out;
}

function timeOfDay(now: Date): string {
  return now.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' });
}

/** Runs every enabled rule over every message, in list order, and counts the matches. */
export function runRules(emails: Email[], rules: Rule[], now: Date = new Date()): RulesRunResult {
  const enabled = rules.filter((r) => r.enabled);
  const counts = new Map<Rule, number>();
  let totalMatches = 0;
  const updatedEmails = emails.map((email) => {
    let current = { ...email };
    for (const rule of enabled) {
      if (!ruleMatches(current, rule)) continue;
      totalMatches += 1;
      counts.set(rule, (counts.get(rule) ?? 0) + 1);
      current = applyRuleActions(current, rule);
    }
    return current;
  });
  const ranAt = timeOfDay(now);
  const updatedRules = rules.map((rule) => {
    const count = counts.get(rule) ?? 0;
    const updated: Rule = { ...rule, matchCount: (rule.matchCount ?? 0) + count };
    if (count > 0) updated.lastExecuted = ranAt;
    return updated;
  });
  return { updatedEmails, updatedRules, totalMatches };
}
