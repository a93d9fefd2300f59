// The dialog "Email Signatures & Brand Identity": a library of HTML signatures with
// starter designs and a preview, and the per-account default signatures. New copies and
// deletions apply at once; the form and the mapping apply with "Save & Apply".

import { Copy, Moon, PenLine, Plus, ShieldCheck, Sun, Trash2 } from 'lucide-react';
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { IsolatedHtmlFrame } from '../../components/IsolatedHtmlFrame';
import { DialogFrame } from '../../components/DialogFrame';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import type { Account, Signature, SignatureAssignment } from '../../workspace/types';
import { starterDesign, starterNames } from './signatureDesigns';
import {
  chooseSignature,
  duplicateSignature,
  newSignature,
  savedSignature,
  withoutMissingSignatures,
  type MappingField,
  type SignatureForm,
} from './signatureRules';

export interface SignatureEditorProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  accounts: Account[];
  signatures: Signature[];
  assignments: SignatureAssignment[];
  onSaveSignature: (signature: Signature) => void;
  onDeleteSignature: (id: string) => void;
  onUpdateAssignments: (assignments: SignatureAssignment[]) => void;
}

type Tab = 'editor' | 'assignments';

export const sampleFirstName = 'Jordan';

const formOf = (s: Signature | undefined): SignatureForm => ({
  name: s?.name ?? '',
  html: s?.contentHtml ?? '',
  text: s?.contentText ?? '',
});

export default function SignatureEditor({
  darkMode,
  isOpen,
  onClose,
  accounts,
  signatures,
  assignments,
  onSaveSignature,
  onDeleteSignature,
  onUpdateAssignments,
}: SignatureEditorProps) {
  const [tab, setTab] = useState<Tab>('editor');
  const [selectedId, setSelectedId] = useState('');
  const [form, setForm] = useState<SignatureForm>(formOf(undefined));
  const [htmlMode, setHtmlMode] = useState(false);
  const [sampleShown, setSampleShown] = useState(true);
  const [darkPreview, setDarkPreview] = useState(false);
  const [mapping, setMapping] = useState<SignatureAssignment[]>([]);
  const drag = useDraggableDialog();

  // Each opening starts from the workspace as it is then, unless the last one was left
  // by Escape or × with edits not applied: those are kept for this one. Cancel drops
  // them. Before paint, so the dialog never shows what it is about to replace.
  const latest = useRef({ signatures, assignments });
  latest.current = { signatures, assignments };
  const keptEdits = useRef(false);
  useLayoutEffect(() => {
    if (!isOpen || keptEdits.current) return;
    const first = latest.current.signatures[0];
    setSelectedId(first?.id ?? '');
    setForm(formOf(first));
    setMapping(latest.current.assignments.map((a) => ({ ...a })));
  }, [isOpen]);

  if (!isOpen) return null;

  const select = (s: Signature | undefined) => {
    setSelectedId(s?.id ?? '');
    setForm(formOf(s));
  };
  const addAndSelect = (s: Signature) => {
    onSaveSignature(s);
    select(s);
  };
  const remove = (id: string) => {
    onDeleteSignature(id);
    setMapping((m) =>
      withoutMissingSignatures(
        m,
        signatures.filter((s) => s.id !== id),
      ),
    );
    if (id === selectedId) select(undefined);
  };
  const saveAndApply = () => {
    const selected = signatures.find((s) => s.id === selectedId);
    if (selected) onSaveSignature(savedSignature(selected, form, new Date()));
    onUpdateAssignments(withoutMissingSignatures(mapping, signatures));
    keptEdits.current = false;
    onClose();
  };
  const unapplied = () => {
    const applied = formOf(signatures.find((s) => s.id === selectedId));
    return (
      form.name !== applied.name ||
      form.html !== applied.html ||
      form.text !== applied.text ||
      JSON.stringify(mapping) !== JSON.stringify(assignments)
    );
  };
  const closeKeepingEdits = () => {
    keptEdits.current = unapplied();
    onClose();
  };
  const cancel = () => {
    keptEdits.current = false;
    onClose();
  };
  const choose = (accountId: string, field: MappingField, id: string) =>
    setMapping((m) => chooseSignature(m, accountId, field, id));

  const t = palette(darkMode);
  const tabButton = (which: Tab, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === which}
      onClick={() => setTab(which)}
      className={`rounded-md px-3 py-1 text-xs font-semibold ${
        tab === which ? 'bg-orange-500 text-white' : t.ghost
      }`}
    >
      {label}
    </button>
  );

  return (
    <DialogFrame
      dark={darkMode}
      overlayClass="z-[70] bg-black/60 p-3"
      panelClass="flex max-w-[56rem] flex-col overflow-hidden"
      label="Email Signatures & Brand Identity"
      drag={drag}
      maxHeight="min(700px, 94vh)"
      landmarks
      headerClass={`flex-wrap items-center gap-3 px-5 py-3 ${t.bar}`}
      close={{
        label: 'Close signature editor',
        onClose: closeKeepingEdits,
        className: `rounded-lg p-1 ${t.ghost}`,
      }}
      header={
        <>
          <div className="flex h-9 w-9 shrink-0 items-center justify-center rounded-xl bg-orange-500/15 text-orange-500">
            <PenLine size={18} />
          </div>
          <div className="min-w-0 flex-1">
            <h2 className="flex flex-wrap items-center gap-2 text-sm font-bold">
              Email Signatures & Brand Identity
              <span className="rounded bg-orange-500/15 px-1.5 py-0.5 text-[10px] font-semibold text-orange-500">
                HTML & Plain Text
              </span>
            </h2>
            <p className="truncate text-[11px] opacity-60">
              Design, preview, and map custom signatures across your multi-account mailboxes.
            </p>
          </div>
          <div role="tablist" className={`flex gap-1 rounded-lg p-1 ${t.inset}`}>
            {tabButton('editor', 'Signature Editor')}
            {tabButton('assignments', 'Account Defaults (' + accounts.length + ')')}
          </div>
        </>
      }
      footerClass={`flex-wrap gap-2 px-5 py-3 text-[11px] ${t.bar}`}
      footer={
        <>
          <span className="flex min-w-0 flex-1 items-center gap-1 opacity-70">
            <ShieldCheck size={13} className="shrink-0 text-emerald-500" />
            <span className="truncate">The signature's HTML goes into your outgoing messages</span>
          </span>
          <button
            type="button"
            onClick={cancel}
            className={`rounded-lg px-3 py-1.5 text-xs font-medium ${t.ghost}`}
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={saveAndApply}
            className="rounded-lg bg-orange-500 px-3 py-1.5 text-xs font-semibold text-white hover:bg-orange-400"
          >
            Save & Apply Signatures
          </button>
        </>
      }
    >
      {tab === 'editor' ? (
        <div className="flex min-h-0 flex-1 flex-col overflow-y-auto [scrollbar-gutter:stable] md:flex-row md:overflow-hidden">
          <aside
            className={`flex shrink-0 flex-col border-b md:w-60 md:border-r md:border-b-0 ${t.rule}`}
          >
            <div className="flex items-center justify-between px-4 pt-3 pb-2">
              <span className="text-xs font-bold">Saved Signatures ({signatures.length})</span>
              <button
                type="button"
                title="Create new signature"
                onClick={() => addAndSelect(newSignature(new Date()))}
                className="flex items-center gap-1 rounded-md bg-orange-500 px-2 py-1 text-[11px] font-semibold text-white hover:bg-orange-400"
              >
                <Plus size={12} /> New
              </button>
            </div>
            <ul className="max-h-48 min-h-0 flex-1 space-y-1 overflow-y-auto px-2 md:max-h-none">
              {signatures.map((s) => (
                <li
                  key={s.id}
                  className={`group flex items-center gap-1 rounded-lg border px-2 py-1.5 ${
                    s.id === selectedId ? 'border-orange-500 bg-orange-500/10' : t.entry
                  }`}
                >
                  <button
                    type="button"
                    onClick={() => select(s)}
                    aria-current={s.id === selectedId}
                    className="min-w-0 flex-1 text-left"
                  >
                    <span className="block truncate text-xs font-semibold">{s.name}</span>
                    <span className="block text-[10px] opacity-60">
                      {s.isDefault ? '⭐ Default' : 'Custom'}
                    </span>
                  </button>
                  <button
                    type="button"
                    title="Duplicate"
                    onClick={() => addAndSelect(duplicateSignature(s, new Date()))}
                    className={`rounded p-1 ${t.ghost}`}
                  >
                    <Copy size={12} />
                  </button>
                  {signatures.length > 1 && (
                    <button
                      type="button"
                      title="Delete"
                      onClick={() => remove(s.id)}
                      className="rounded p-1 text-red-500 hover:bg-red-500/15"
                    >
                      <Trash2 size={12} />
                    </button>
                  )}
                </li>
              ))}
            </ul>
            <div className={`border-t px-4 py-3 ${t.rule}`}>
              <div className="mb-2 text-[10px] font-bold tracking-wide uppercase opacity-60">
                Starter Templates
              </div>
              <div className="grid grid-cols-2 gap-1.5">
                {starterNames.map((name) => (
                  <button
                    key={name}
                    type="button"
                    onClick={() => {
                      const design = starterDesign(name);
                      setForm((f) => ({ ...f, html: design.html, text: design.text }));
                    }}
                    className={`rounded-md border px-2 py-1 text-[11px] font-medium ${t.entry}`}
                  >
                    {name}
                  </button>
                ))}
              </div>
            </div>
          </aside>

          <section className="flex min-h-0 min-w-0 flex-1 flex-col gap-3 p-4 [scrollbar-gutter:stable] md:overflow-y-auto lg:flex-row">
            <div className="flex min-w-0 flex-1 flex-col gap-2">
              <div className="flex flex-wrap items-center gap-2">
                <label htmlFor="signature-name" className="text-xs font-semibold">
                  Name:
                </label>
                <input
                  id="signature-name"
                  value={form.name}
                  onChange={(e) => setForm((f) => ({ ...f, name: e.target.value }))}
                  placeholder="Signature Name (e.g. Work Signature)"
                  className={`min-w-[10rem] flex-1 rounded-md border px-2 py-1 text-xs ${t.field}`}
                />
                <div className={`flex rounded-md p-0.5 text-[11px] ${t.inset}`}>
                  <ModeButton active={!htmlMode} onClick={() => setHtmlMode(false)}>
                    Visual Editor
                  </ModeButton>
                  <ModeButton active={htmlMode} onClick={() => setHtmlMode(true)}>
                    HTML Source
                  </ModeButton>
                </div>
              </div>
              <div className="flex flex-wrap items-center gap-2">
                <label
                  htmlFor="signature-html"
                  className="flex-1 text-[11px] font-semibold opacity-70"
                >
                  {htmlMode
                    ? 'Raw HTML Code (Supported by all email clients)'
                    : 'Signature HTML Content'}
                </label>
                <button
                  type="button"
                  onClick={() => setForm((f) => ({ ...f, html: f.html + ' {{sender_name}}' }))}
                  className={`rounded border px-1.5 py-0.5 text-[10px] ${t.entry}`}
                >
                  + Name
                </button>
                <button
                  type="button"
                  onClick={() => setForm((f) => ({ ...f, html: f.html + ' {{company}}' }))}
                  className={`rounded border px-1.5 py-0.5 text-[10px] ${t.entry}`}
                >
                  + Company
                </button>
              </div>
              <textarea
                id="signature-html"
                value={form.html}
                onChange={(e) => setForm((f) => ({ ...f, html: e.target.value }))}
                placeholder="Enter HTML formatted signature code..."
                spellCheck={false}
                className={`min-h-[10rem] w-full flex-1 resize-none rounded-lg border p-2 font-mono text-[11px] leading-relaxed ${t.field}`}
              />
            </div>

            <div className="flex min-w-0 flex-1 flex-col gap-2">
              <div className="flex flex-wrap items-center gap-2">
                <span className="flex-1 text-[11px] font-bold tracking-wide uppercase opacity-60">
                  Live Outgoing Mail Preview
                </span>
                <label className="flex items-center gap-1 text-[11px]">
                  <input
                    type="checkbox"
                    checked={sampleShown}
                    onChange={(e) => setSampleShown(e.target.checked)}
                  />
                  Simulate Message
                </label>
                <button
                  type="button"
                  title={darkPreview ? 'Preview in Light Theme' : 'Preview in Dark Theme'}
                  onClick={() => setDarkPreview((d) => !d)}
                  className={`rounded p-1 ${t.ghost}`}
                >
                  {darkPreview ? <Sun size={13} /> : <Moon size={13} />}
                </button>
              </div>
              <div
                data-testid="signature-live-preview"
                // A stable gutter, so a scroll bar never changes the frame's width.
                className={`min-h-[10rem] flex-1 overflow-y-auto rounded-lg border p-3 text-xs [scrollbar-gutter:stable] ${
                  darkPreview
                    ? 'border-slate-700 bg-slate-900 text-slate-100'
                    : 'border-slate-200 bg-white text-slate-800'
                }`}
              >
                {sampleShown && (
                  <div className="mb-2 space-y-2 border-b border-dashed border-slate-400/50 pb-2 opacity-50">
                    <p>Hi {sampleFirstName},</p>
                    <p>
                      Thanks for sending over the project specification. Everything is tested and
                      verified on our Linux workstation setup.
                    </p>
                    <p>Best regards,</p>
                  </div>
                )}
                <IsolatedHtmlFrame
                  html={form.html}
                  darkMode={darkPreview}
                  // The light preview shows the sheet mail programs draw HTML on; the
                  // dark one shows the signature on a dark background as asked.
                  paper={!darkPreview}
                  title="Signature live preview"
                />
              </div>
            </div>
          </section>
        </div>
      ) : (
        <div className="min-h-0 flex-1 overflow-y-auto p-5">
          <h3 className="text-sm font-bold">Account Signature Mapping</h3>
          <p className="mt-1 text-xs opacity-60">
            Select which signature automatically attaches when composing new messages or replying
            from each configured account.
          </p>
          <div className="mt-4 space-y-3">
            {accounts.map((a) => {
              const entry = mapping.find((m) => m.accountId === a.id);
              return (
                <div key={a.id} className={`rounded-xl border p-3 ${t.entry}`}>
                  <div className="flex flex-wrap items-center gap-2 text-xs">
                    <span
                      className="h-2.5 w-2.5 shrink-0 rounded-full"
                      style={{ backgroundColor: a.color }}
                    />
                    <span className="font-semibold">{a.name}</span>
                    <span className="min-w-0 truncate opacity-60">({a.email})</span>
                    <span className="rounded bg-slate-500/15 px-1.5 py-0.5 text-[10px] font-semibold">
                      {a.type.toUpperCase()}
                    </span>
                  </div>
                  <div className="mt-2 grid gap-2 sm:grid-cols-2">
                    <MappingSelect
                      label="For New Messages:"
                      id={'sig-new-' + a.id}
                      value={entry?.newEmailSignatureId ?? ''}
                      signatures={signatures}
                      className={t.field}
                      onChange={(id) => choose(a.id, 'newEmailSignatureId', id)}
                    />
                    <MappingSelect
                      label="For Replies & Forwards:"
                      id={'sig-reply-' + a.id}
                      value={entry?.replyEmailSignatureId ?? ''}
                      signatures={signatures}
                      className={t.field}
                      onChange={(id) => choose(a.id, 'replyEmailSignatureId', id)}
                    />
                  </div>
                </div>
              );
            })}
          </div>
          <p className="mt-4 text-[11px] opacity-60">
            Signatures automatically inject when opening the composer based on the active
            &apos;From&apos; account, and can be swapped with one click using the signature selector
            inside the email composer.
          </p>
        </div>
      )}
    </DialogFrame>
  );
}

function palette(darkMode: boolean) {
  return darkMode
    ? {
        bar: 'border-slate-800 bg-slate-900/80',
        rule: 'border-slate-800',
        inset: 'bg-slate-950',
        entry: 'border-slate-800 hover:bg-slate-800/60',
        field: 'border-slate-700 bg-slate-950 text-slate-100 placeholder:text-slate-500',
        ghost: 'text-slate-300 hover:bg-slate-800',
      }
    : {
        bar: 'border-slate-200 bg-slate-50',
        rule: 'border-slate-200',
        inset: 'bg-slate-100',
        entry: 'border-slate-200 hover:bg-slate-50',
        field: 'border-slate-300 bg-white text-slate-900 placeholder:text-slate-400',
        ghost: 'text-slate-600 hover:bg-slate-100',
      };
}

function ModeButton({
  active,
  onClick,
  children,
}: {
  active: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={`rounded px-2 py-0.5 font-medium ${active ? 'bg-orange-500 text-white' : 'opacity-70'}`}
    >
      {children}
    </button>
  );
}

function MappingSelect({
  label,
  id,
  value,
  signatures,
  className,
  onChange,
}: {
  label: string;
  id: string;
  value: string;
  signatures: Signature[];
  className: string;
  onChange: (id: string) => void;
}) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-[11px] font-semibold opacity-70">
        {label}
      </label>
      <select
        id={id}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className={`rounded-md border px-2 py-1 text-xs ${className}`}
      >
        <option value="">(None)</option>
        {signatures.map((s) => (
          <option key={s.id} value={s.id}>
            {s.name}
          </option>
        ))}
      </select>
    </div>
  );
}
