// "Mail Rules & Automation Engine": lists the workspace's rules in priority order,
// switches and deletes them, and creates or edits one in a form whose dry run counts
// the messages it would match as the user types. It stays mounted while closed, so
// the list or a half-filled form is still there at the next opening.

import { useMemo, useState, type ReactNode } from 'react';
import { ArrowLeft, Clock, Filter, Pencil, Play, Plus, ShieldCheck, Trash2, X } from 'lucide-react';
import { DialogFrame, DialogTitle, dialogRule } from '../../components/DialogFrame';
import { CompactField, compactInputClass, compactLabelClass } from '../../components/LabelledField';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import type { Email, Rule } from '../../workspace/types';
import {
  clearedFlagLabels,
  dryRunCount,
  formFromRule,
  newRuleForm,
  ruleFromForm,
  tagColors,
  type RuleForm,
  type FlagKey,
} from './ruleForm';

const flagKeys: FlagKey[] = ['markAsRead', 'star', 'pin'];

export interface RulesEditorProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  rules: Rule[];
  emails: Email[];
  onSaveRule: (rule: Rule) => void;
  onDeleteRule: (id: string) => void;
  onToggleRule: (id: string) => void;
  onRunRulesNow: () => void;
}

const folderOptions: [string, string][] = [
  ['', '(Keep in original folder)'],
  ['inbox', 'Inbox'],
  ['archive', 'Archive'],
  ['trash', 'Trash'],
  ['junk', 'Junk / Spam'],
];
const categoryOptions: [string, string][] = [
  ['', '(Keep current category)'],
  ['primary', 'Primary'],
  ['updates', 'Updates'],
  ['social', 'Social'],
  ['promotions', 'Promotions'],
  ['other', 'Other'],
];
const timeOptions: [string, string][] = [
  ['any', 'Any Time'],
  ['after-hours', 'After Hours (Arrived after 18:00 or before 08:00)'],
  ['work-hours', 'Work Hours (08:00 - 18:00)'],
];

export default function RulesEditor(p: RulesEditorProps) {
  const { darkMode, isOpen, onClose } = p;
  const [form, setForm] = useState<RuleForm | null>(null);
  const drag = useDraggableDialog();

  const matches = useMemo(() => (form ? dryRunCount(form, p.emails) : 0), [form, p.emails]);

  if (!isOpen) return null;

  const set = (patch: Partial<RuleForm>) => setForm((f) => (f ? { ...f, ...patch } : f));
  const save = () => {
    if (!form) return;
    const rule = ruleFromForm(form);
    if (!rule) return;
    p.onSaveRule(rule);
    setForm(null);
  };

  const border = dialogRule(darkMode);
  const panel = darkMode ? 'border-slate-800 bg-slate-950/40' : 'border-slate-200 bg-slate-50';
  const field = compactInputClass(darkMode);
  const ghost = `rounded-md px-3 py-1.5 text-xs font-medium ${
    darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'
  }`;

  return (
    <DialogFrame
      dark={darkMode}
      overlayClass="z-[70] bg-black/60 p-4"
      panelClass="flex max-h-[min(680px,92vh)] max-w-[48rem] flex-col overflow-hidden"
      titleId="rules-editor-title"
      drag={drag}
      landmarks
      headerClass={`items-start gap-3 px-5 py-3 ${border}`}
      close={{ label: 'Close', tooltip: true, onClose, className: 'shrink-0 rounded-md p-1' }}
      header={
        <>
          <Filter size={20} className="mt-0.5 shrink-0 text-orange-500" />
          <DialogTitle
            titleId="rules-editor-title"
            title="Mail Rules & Automation Engine"
            line="Rules move, categorise, tag and mark matching messages, in list order."
            truncateLine
          />
          {!form && (
            <div className="flex shrink-0 items-center gap-2">
              <button
                type="button"
                title="Evaluate active rules across all emails right now"
                onClick={p.onRunRulesNow}
                className={`flex items-center gap-1 rounded-md border px-2.5 py-1.5 text-xs font-medium ${
                  darkMode
                    ? 'border-slate-700 hover:bg-slate-800'
                    : 'border-slate-300 hover:bg-slate-100'
                }`}
              >
                <Play size={13} /> Run Rules Now
              </button>
              <button
                type="button"
                onClick={() => setForm(newRuleForm())}
                className="flex items-center gap-1 rounded-md bg-orange-500 px-2.5 py-1.5 text-xs font-semibold text-white hover:bg-orange-600"
              >
                <Plus size={13} /> New Rule
              </button>
            </div>
          )}
        </>
      }
      footerClass={`justify-between gap-3 px-5 py-2.5 ${border}`}
      footer={
        <>
          <span className="flex items-center gap-1.5 text-[11px] opacity-70">
            <ShieldCheck size={13} className="text-emerald-500" />
            Rules run locally on this machine; no message leaves it to be filtered.
          </span>
          <button type="button" onClick={onClose} className={ghost}>
            Close
          </button>
        </>
      }
    >
      <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
        {form ? (
          <form
            className="space-y-4"
            onSubmit={(e) => {
              e.preventDefault();
              save();
            }}
          >
            <div className="flex items-center justify-between gap-3">
              <h3 className="min-w-0 truncate text-sm font-bold">
                {form.editing ? `Edit Rule: "${form.editing.name}"` : 'Create New Mail Rule'}
              </h3>
              <button
                type="button"
                onClick={() => setForm(null)}
                className={`flex shrink-0 items-center gap-1 ${ghost}`}
              >
                <ArrowLeft size={13} /> Back to Rules List
              </button>
            </div>
            <Field label="Rule Name">
              <input
                required
                className={field}
                value={form.name}
                placeholder="e.g. Move Invoices to Archive"
                onChange={(e) => set({ name: e.target.value })}
              />
            </Field>

            <section className={`space-y-3 rounded-xl border p-3 ${panel}`}>
              <div className="flex flex-wrap items-center justify-between gap-2">
                <span className="text-xs font-semibold">
                  Conditions (a message matches when they hold)
                </span>
                <div className="flex items-center gap-1 text-[11px]">
                  <span className="opacity-70">Match:</span>
                  {(
                    [
                      ['any', 'ANY condition (OR)'],
                      ['all', 'ALL conditions (AND)'],
                    ] as const
                  ).map(([value, text]) => (
                    <button
                      key={value}
                      type="button"
                      aria-pressed={form.matchType === value}
                      onClick={() => set({ matchType: value })}
                      className={`rounded-md border px-2 py-1 font-medium ${
                        form.matchType === value
                          ? 'border-orange-500 bg-orange-500/15 text-orange-500'
                          : darkMode
                            ? 'border-slate-700'
                            : 'border-slate-300'
                      }`}
                    >
                      {text}
                    </button>
                  ))}
                </div>
              </div>
              <div className="grid gap-3 sm:grid-cols-2">
                <Field label="Sender Contains (Email or Name)">
                  <input
                    className={field}
                    value={form.sender}
                    placeholder="e.g. billing@example.com"
                    onChange={(e) => set({ sender: e.target.value })}
                  />
                </Field>
                <Field label="Subject Keywords Contain">
                  <input
                    className={field}
                    value={form.subject}
                    placeholder="e.g. invoice"
                    onChange={(e) => set({ subject: e.target.value })}
                  />
                </Field>
                <Field label="Message Body Contains">
                  <input
                    className={field}
                    value={form.body}
                    placeholder="e.g. flight ticket"
                    onChange={(e) => set({ body: e.target.value })}
                  />
                </Field>
                <Field label="Arrival Time Constraint">
                  <Select
                    className={field}
                    value={form.timeType}
                    options={timeOptions}
                    onChange={(value) => set({ timeType: value })}
                  />
                </Field>
              </div>
              <p data-testid="rule-dry-run" className="text-[11px] font-medium text-orange-500">
                Dry-run Preview: Matches {matches} existing email(s) currently in mailbox
              </p>
            </section>

            <section className={`space-y-3 rounded-xl border p-3 ${panel}`}>
              <span className="text-xs font-semibold">
                Automated Actions (Then do the following...)
              </span>
              <div className="grid gap-3 sm:grid-cols-2">
                <Field label="Move To Folder">
                  <Select
                    className={field}
                    value={form.moveToFolder}
                    options={folderOptions}
                    onChange={(value) => set({ moveToFolder: value })}
                  />
                </Field>
                <Field label="Assign Category">
                  <Select
                    className={field}
                    value={form.category}
                    options={categoryOptions}
                    onChange={(value) => set({ category: value })}
                  />
                </Field>
                <Field label="Attach Custom Label / Tag">
                  <input
                    className={field}
                    value={form.tagName}
                    placeholder="e.g. Finance"
                    onChange={(e) => set({ tagName: e.target.value })}
                  />
                </Field>
                <div>
                  <span className={compactLabelClass}>Tag Color</span>
                  <div className="flex items-center gap-2 py-1">
                    {tagColors.map((color) => (
                      <button
                        key={color}
                        type="button"
                        title={color}
                        aria-pressed={form.tagColor === color}
                        onClick={() => set({ tagColor: color })}
                        style={{ backgroundColor: color }}
                        className={`h-5 w-5 rounded-full ${
                          form.tagColor === color ? 'ring-2 ring-white ring-offset-1' : ''
                        }`}
                      />
                    ))}
                  </div>
                </div>
              </div>
              <div className="flex flex-wrap gap-4 text-xs">
                {(
                  [
                    ['markAsRead', 'Mark as read'],
                    ['star', 'Star conversation'],
                    ['pin', 'Pin to top'],
                  ] as const
                ).map(([key, text]) => (
                  <label key={key} className="flex items-center gap-1.5">
                    <input
                      type="checkbox"
                      checked={form[key] === true}
                      onChange={(e) => set({ [key]: e.target.checked ? true : null })}
                    />
                    {text}
                  </label>
                ))}
              </div>
              {flagKeys.some((key) => form[key] === false) && (
                <div className="mt-2 flex flex-wrap items-center gap-1.5 text-[11px]">
                  {flagKeys
                    .filter((key) => form[key] === false)
                    .map((key) => (
                      <span
                        key={key}
                        data-testid="cleared-flag-chip"
                        className="flex items-center gap-1 rounded bg-slate-500/15 py-0.5 pl-1.5 pr-0.5 font-mono text-[10px]"
                      >
                        {clearedFlagLabels[key]}
                        <button
                          type="button"
                          title={`Remove "${clearedFlagLabels[key]}"`}
                          onClick={() => set({ [key]: null })}
                          className="rounded p-0.5 hover:bg-slate-500/30"
                        >
                          <X size={10} />
                        </button>
                      </span>
                    ))}
                </div>
              )}
            </section>

            <div className="flex justify-end gap-2">
              <button type="button" onClick={() => setForm(null)} className={ghost}>
                Cancel
              </button>
              <button
                type="submit"
                className="rounded-md bg-orange-500 px-3 py-1.5 text-xs font-semibold text-white hover:bg-orange-600"
              >
                Save Automation Rule
              </button>
            </div>
          </form>
        ) : (
          <RuleList {...p} onEdit={(rule) => setForm(formFromRule(rule))} />
        )}
      </div>
    </DialogFrame>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <CompactField label={label} className="block">
      {children}
    </CompactField>
  );
}

function Select(p: {
  className: string;
  value: string;
  options: [string, string][];
  onChange: (value: string) => void;
}) {
  return (
    <select className={p.className} value={p.value} onChange={(e) => p.onChange(e.target.value)}>
      {p.options.map(([value, text]) => (
        <option key={value} value={value}>
          {text}
        </option>
      ))}
    </select>
  );
}

function Chip({ children, color }: { children: ReactNode; color?: string }) {
  return (
    <span
      style={color ? { backgroundColor: color, color: '#fff' } : undefined}
      className={`rounded px-1.5 py-0.5 font-mono text-[10px] ${color ? '' : 'bg-slate-500/15'}`}
    >
      {children}
    </span>
  );
}

function RuleList(p: RulesEditorProps & { onEdit: (rule: Rule) => void }) {
  const { darkMode } = p;
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h3 className="text-sm font-bold">Configured Mail Filters ({p.rules.length})</h3>
        <span className="text-[11px] opacity-60">Evaluated top to bottom, in this order.</span>
      </div>
      {p.rules.map((rule) => {
        const c = rule.conditions ?? {};
        const a = rule.actions ?? {};
        return (
          <div
            key={rule.id}
            data-testid="rule-card"
            className={`flex items-start gap-3 rounded-xl border p-3 ${
              darkMode ? 'border-slate-800 bg-slate-950/40' : 'border-slate-200 bg-slate-50'
            } ${rule.enabled ? '' : 'opacity-50'}`}
          >
            <button
              type="button"
              role="switch"
              aria-checked={rule.enabled}
              title={rule.enabled ? 'Disable rule' : 'Enable rule'}
              onClick={() => p.onToggleRule(rule.id)}
              className={`mt-0.5 flex h-4 w-7 shrink-0 items-center rounded-full px-0.5 ${
                rule.enabled ? 'justify-end bg-orange-500' : 'justify-start bg-slate-500/50'
              }`}
            >
              <span className="h-3 w-3 rounded-full bg-white" />
            </button>
            <div className="min-w-0 flex-1 space-y-1.5">
              <div className="flex flex-wrap items-center gap-2">
                <span className="min-w-0 truncate text-xs font-semibold">{rule.name}</span>
                {(rule.matchCount ?? 0) > 0 && (
                  <span className="rounded-full bg-emerald-500/15 px-2 py-0.5 text-[10px] font-semibold text-emerald-500">
                    {rule.matchCount} matched
                  </span>
                )}
              </div>
              <div className="flex flex-wrap items-center gap-1.5 text-[11px]">
                <span className="font-semibold opacity-70">IF:</span>
                {c.senderContains && <Chip>sender ~ "{c.senderContains}"</Chip>}
                {c.subjectContains && <Chip>subject ~ "{c.subjectContains}"</Chip>}
                {c.timeCondition && (
                  <Chip>
                    <Clock size={10} className="mr-1 inline" />
                    {c.timeCondition.type}
                  </Chip>
                )}
              </div>
              <div className="flex flex-wrap items-center gap-1.5 text-[11px]">
                <span className="font-semibold opacity-70">THEN:</span>
                {a.moveToFolder && <Chip>Move to {a.moveToFolder.toUpperCase()}</Chip>}
                {a.assignCategory && <Chip>Categorize as {a.assignCategory.toUpperCase()}</Chip>}
                {a.addTag?.name && <Chip color={a.addTag.color}>#{a.addTag.name}</Chip>}
                {a.markAsRead && <Chip>Mark Read</Chip>}
                {a.markAsRead === false && <Chip>{clearedFlagLabels.markAsRead}</Chip>}
                {a.star && <Chip>Star</Chip>}
              </div>
            </div>
            <div className="flex shrink-0 items-center gap-1">
              <button
                type="button"
                title="Edit Rule"
                onClick={() => p.onEdit(rule)}
                className={`rounded-md p-1.5 ${darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-200'}`}
              >
                <Pencil size={13} />
              </button>
              <button
                type="button"
                title="Delete Rule"
                onClick={() => p.onDeleteRule(rule.id)}
                className="rounded-md p-1.5 text-red-500 hover:bg-red-500/10"
              >
                <Trash2 size={13} />
              </button>
            </div>
          </div>
        );
      })}
    </div>
  );
}
