// The rules editor's form: what it shows for a new or an edited rule, the rule it
// stands for (saved, and counted in the dry run), and that count.

import { ruleMatches } from '../../mail/rules';
import type { Email, Rule, RuleActions, RuleConditions } from '../../workspace/types';

export type TimeType = 'any' | 'after-hours' | 'work-hours';

export interface RuleForm {
  /** The rule being edited, or null while creating one. */
  editing: Rule | null;
  name: string;
  matchType: 'any' | 'all';
  sender: string;
  subject: string;
  body: string;
  timeType: TimeType | string;
  moveToFolder: string;
  category: string;
  tagName: string;
  tagColor: string;
  /** true: set the flag; false: clear it (an edited rule's explicit false); null: leave it. */
  markAsRead: ActionFlag;
  star: ActionFlag;
  pin: ActionFlag;
}

export type ActionFlag = boolean | null;
export type FlagKey = 'markAsRead' | 'star' | 'pin';

/** What a flag set to false does, as the form's removable chip says it. */
export const clearedFlagLabels: Record<FlagKey, string> = {
  markAsRead: 'Mark as unread',
  star: 'Remove star',
  pin: 'Unpin',
};

export const defaultTagColor = '#3B82F6';
export const tagColors = ['#3B82F6', '#EF4444', '#10B981', '#F59E0B', '#8B5CF6', '#EC4899'];

export function newRuleForm(): RuleForm {
  return {
    editing: null,
    name: 'New Custom Filter Rule',
    matchType: 'any',
    sender: '',
    subject: '',
    body: '',
    timeType: 'any',
    moveToFolder: '',
    category: 'updates',
    tagName: '',
    tagColor: defaultTagColor,
    markAsRead: null,
    star: null,
    pin: null,
  };
}

export function formFromRule(rule: Rule): RuleForm {
  const c = rule.conditions ?? {};
  const a = rule.actions ?? {};
  return {
    editing: rule,
    name: rule.name,
    matchType: rule.matchType === 'all' ? 'all' : 'any',
    sender: c.senderContains ?? '',
    subject: c.subjectContains ?? '',
    body: c.bodyContains ?? '',
    timeType: c.timeCondition?.type ?? 'any',
    moveToFolder: a.moveToFolder ?? '',
    category: a.assignCategory ?? '',
    tagName: a.addTag?.name ?? '',
    tagColor: a.addTag?.color ?? defaultTagColor,
    markAsRead: a.markAsRead ?? null,
    star: a.star ?? null,
    pin: a.pin ?? null,
  };
}

// Sets a key to a value, or leaves it out when the value is undefined.
function put<T extends object, K extends keyof T>(target: T, key: K, value: T[K] | undefined) {
  if (value === undefined) delete target[key];
  else target[key] = value;
}

const text = (value: string) => value.trim() || undefined;

/**
 * The conditions and actions the form stands for. An edited rule keeps whatever the
 * form does not show (its account filter, the custom hours of an unchanged time
 * condition): editing replaces only what is on screen.
 */
function conditionsAndActions(form: RuleForm): Pick<Rule, 'conditions' | 'actions'> {
  const base = form.editing;
  const conditions: RuleConditions = { ...(base?.conditions ?? {}) };
  put(conditions, 'senderContains', text(form.sender));
  put(conditions, 'subjectContains', text(form.subject));
  put(conditions, 'bodyContains', text(form.body));
  const kept = base?.conditions?.timeCondition;
  put(
    conditions,
    'timeCondition',
    form.timeType === 'any'
      ? undefined
      : kept?.type === form.timeType
        ? kept
        : { type: form.timeType },
  );

  const actions: RuleActions = { ...(base?.actions ?? {}) };
  put(actions, 'moveToFolder', form.moveToFolder || undefined);
  put(actions, 'assignCategory', form.category || undefined);
  const tagName = form.tagName.trim();
  put(actions, 'addTag', tagName ? { name: tagName, color: form.tagColor } : undefined);
  for (const key of ['markAsRead', 'star', 'pin'] as const)
    put(actions, key, form[key] ?? undefined);
  return { conditions, actions };
}

/** The rule to save; `now` gives a new rule its id. Null for a blank name. */
export function ruleFromForm(form: RuleForm, now: number = Date.now()): Rule | null {
  if (form.name.trim() === '') return null;
  const base = form.editing;
  const rule: Rule = {
    ...(base ?? {}),
    id: base?.id ?? `rule-${now}`,
    name: form.name,
    enabled: base?.enabled ?? true,
    matchType: form.matchType,
    ...conditionsAndActions(form),
    matchCount: base?.matchCount ?? 0,
  };
  if (base?.lastExecuted === undefined) delete rule.lastExecuted;
  return rule;
}

/** How many messages an enabled rule built from the form matches; 0 without conditions. */
export function dryRunCount(form: RuleForm, emails: readonly Email[]): number {
  const rule: Rule = {
    id: 'dry-run',
    name: form.name,
    enabled: true,
    matchType: form.matchType,
    ...conditionsAndActions(form),
  };
  let n = 0;
  for (const email of emails) if (ruleMatches(email, rule)) n++;
  return n;
}
