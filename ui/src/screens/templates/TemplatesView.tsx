// The templates module: the grouped, searchable library with preview, copy, create,
// edit and delete, the hand-over of a template to the composer, and the variables guide.

import { useEffect, useMemo, useState, type FormEvent } from 'react';
import {
  Briefcase,
  CalendarDays,
  Copy,
  Eye,
  FileText,
  Folder,
  HelpCircle,
  LifeBuoy,
  Pencil,
  Plus,
  RotateCcw,
  Search,
  Send,
  ShieldCheck,
  Trash2,
  X,
  type LucideIcon,
} from 'lucide-react';
import { DialogFrame, type DialogFrameProps } from '../../components/DialogFrame';
import type { Account, Template } from '../../workspace/types';
import {
  bodyExcerpt,
  groupTemplates,
  libraryFigures,
  templateCategories,
  templateFromForm,
  templateVariables,
  type TemplateForm,
} from './templateRules';

export interface TemplatesViewProps {
  darkMode: boolean;
  templates: Template[];
  accounts?: Account[];
  onAddTemplate: (template: Template) => void;
  onUpdateTemplate: (template: Template) => void;
  onDeleteTemplate: (id: string) => void;
  onInsertTemplate: (template: Template) => void;
}

const categoryIcons: Record<string, LucideIcon> = {
  General: FileText,
  Work: Briefcase,
  Meeting: CalendarDays,
  Support: LifeBuoy,
  'Follow-up': RotateCcw,
};

const emptyFields = { title: '', subject: '', body: '', shortcut: '' };

/** The library's dialogs: above the composer, dimmed, sized by `className`. */
function Overlay({
  className,
  ...frame
}: Omit<DialogFrameProps, 'overlayClass' | 'panelClass'> & { className: string }) {
  return (
    <DialogFrame
      {...frame}
      overlayClass="z-[80] bg-black/60 p-4"
      panelClass={'flex flex-col overflow-hidden ' + className}
    />
  );
}

export default function TemplatesView(p: TemplatesViewProps) {
  const dark = p.darkMode;
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState('all');
  const [formOpen, setFormOpen] = useState(false);
  const [editing, setEditing] = useState<Template | null>(null);
  const [form, setForm] = useState<TemplateForm>({ ...emptyFields, category: 'General' });
  const [deleting, setDeleting] = useState<Template | null>(null);
  const [previewing, setPreviewing] = useState<Template | null>(null);
  const [guideOpen, setGuideOpen] = useState(false);

  const closeForm = () => {
    setFormOpen(false);
    setEditing(null);
    setForm((f) => ({ ...f, ...emptyFields }));
  };

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      setFormOpen(false);
      setEditing(null);
      setForm((f) => ({ ...f, ...emptyFields }));
      setDeleting(null);
      setPreviewing(null);
      setGuideOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const groups = useMemo(
    () => groupTemplates(p.templates, search, filter),
    [p.templates, search, filter],
  );
  const figures = libraryFigures(p.templates);

  const openNew = () => {
    setEditing(null);
    setForm({ ...emptyFields, category: 'General' });
    setFormOpen(true);
  };
  const openEdit = (t: Template) => {
    setEditing(t);
    setForm({
      title: t.title,
      category: t.category,
      subject: t.subject,
      body: t.body,
      shortcut: t.shortcut ?? '',
    });
    setFormOpen(true);
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const saved = templateFromForm(form, editing, new Date());
    if (!saved) return;
    if (editing) p.onUpdateTemplate(saved);
    else p.onAddTemplate(saved);
    closeForm();
  };
  const copyBody = (t: Template) => {
    void navigator.clipboard?.writeText(t.body).catch(() => undefined);
  };

  const fieldLook = `rounded-lg border px-3 py-2 text-xs outline-none focus:border-blue-500 ${
    dark ? 'border-slate-700 bg-slate-950' : 'border-slate-200 bg-white'
  }`;
  const field = 'w-full ' + fieldLook;
  const plainButton = `rounded-lg px-3 py-1.5 text-xs font-medium ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`;
  const iconButton = `rounded-md p-1.5 ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`;
  const border = dark ? 'border-slate-800' : 'border-slate-200';

  return (
    <section
      aria-label="Templates"
      className={`flex min-w-0 flex-1 flex-col ${dark ? 'bg-slate-950 text-slate-100' : 'bg-white text-slate-900'}`}
    >
      <div className={`flex shrink-0 flex-wrap items-center gap-2 border-b px-4 py-3 ${border}`}>
        <div className="relative min-w-[10rem] flex-1">
          <Search size={13} className="absolute top-1/2 left-2.5 -translate-y-1/2 opacity-50" />
          <input
            type="search"
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder="Search templates..."
            aria-label="Search templates"
            className={field + ' pl-8'}
          />
        </div>
        <select
          value={filter}
          onChange={(event) => setFilter(event.target.value)}
          aria-label="Category"
          className={fieldLook + ' shrink-0 pr-6'}
        >
          <option value="all">All Categories</option>
          {templateCategories.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
        </select>
        <button
          type="button"
          title="Template variables guide"
          onClick={() => setGuideOpen(true)}
          className={iconButton}
        >
          <HelpCircle size={15} />
        </button>
        <button
          type="button"
          title="New template"
          onClick={openNew}
          className="flex items-center gap-1 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold whitespace-nowrap text-white hover:bg-blue-500"
        >
          <Plus size={13} /> New Template
        </button>
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        {formOpen ? (
          <form
            onSubmit={submit}
            className={`mx-auto max-w-2xl space-y-3 rounded-xl border p-4 ${border}`}
          >
            <h2 className="text-sm font-bold">{editing ? 'Edit Template' : 'New Template'}</h2>
            <label className="block text-[11px] font-semibold">
              Title
              <input
                required
                value={form.title}
                onChange={(e) => setForm({ ...form, title: e.target.value })}
                placeholder="Brief, descriptive name"
                className={field + ' mt-1 font-normal'}
              />
            </label>
            <label className="block text-[11px] font-semibold">
              Category
              <select
                value={form.category}
                onChange={(e) => setForm({ ...form, category: e.target.value })}
                className={field + ' mt-1 font-normal'}
              >
                {templateCategories.map((c) => (
                  <option key={c} value={c}>
                    {c}
                  </option>
                ))}
              </select>
            </label>
            <label className="block text-[11px] font-semibold">
              Subject
              <input
                required
                value={form.subject}
                onChange={(e) => setForm({ ...form, subject: e.target.value })}
                placeholder="e.g. Re: {{subject}}"
                className={field + ' mt-1 font-normal'}
              />
            </label>
            <label className="block text-[11px] font-semibold">
              Shortcut (optional)
              <input
                value={form.shortcut}
                onChange={(e) => setForm({ ...form, shortcut: e.target.value })}
                placeholder="e.g. /followup"
                className={field + ' mt-1 font-normal'}
              />
            </label>
            <label className="block text-[11px] font-semibold">
              Body
              <textarea
                required
                rows={6}
                value={form.body}
                onChange={(e) => setForm({ ...form, body: e.target.value })}
                placeholder="Use {{name}}, {{subject}}, {{my_name}} for dynamic substitution"
                className={field + ' mt-1 resize-y font-normal'}
              />
            </label>
            <p className="font-mono text-[10px] opacity-60">
              {templateVariables
                .slice(0, 2)
                .map((v) => v.name)
                .join('  ')}
            </p>
            <div className="flex justify-end gap-2">
              <button type="button" onClick={closeForm} className={plainButton}>
                Cancel
              </button>
              <button
                type="submit"
                className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
              >
                {editing ? 'Update Template' : 'Save Template'}
              </button>
            </div>
          </form>
        ) : groups.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-16 text-center text-xs opacity-70">
            <FileText size={28} className="opacity-50" />
            <p>No templates found.</p>
            {search !== '' && (
              <button
                type="button"
                onClick={() => setSearch('')}
                className="text-blue-500 hover:underline"
              >
                Clear search
              </button>
            )}
          </div>
        ) : (
          <div className="space-y-4">
            {groups.map((group) => {
              const Icon = categoryIcons[group.category] ?? Folder;
              return (
                <section key={group.category} aria-label={group.category}>
                  <h3 className="mb-1.5 flex items-center gap-1.5 text-[11px] font-semibold tracking-wider uppercase opacity-70">
                    <Icon size={13} /> {group.category}
                  </h3>
                  <ul className="space-y-2">
                    {group.templates.map((t) => (
                      <li
                        key={t.id}
                        data-testid="template-entry"
                        className={`group flex items-start gap-3 rounded-xl border px-3 py-2.5 ${border} ${
                          dark ? 'hover:bg-slate-900' : 'hover:bg-slate-50'
                        }`}
                      >
                        <div className="min-w-0 flex-1">
                          <div className="flex items-center gap-2">
                            <span className="truncate text-xs font-semibold">{t.title}</span>
                            {t.shortcut && (
                              <span
                                data-testid="template-shortcut"
                                className={`shrink-0 rounded px-1.5 font-mono text-[10px] ${dark ? 'bg-slate-800' : 'bg-slate-100'}`}
                              >
                                {t.shortcut}
                              </span>
                            )}
                          </div>
                          <div className="truncate text-[11px] opacity-80">{t.subject}</div>
                          <div className="mt-0.5 text-[11px] break-words opacity-60">
                            {bodyExcerpt(t.body)}
                          </div>
                        </div>
                        <div className="flex shrink-0 items-center gap-0.5">
                          <div className="flex opacity-0 group-focus-within:opacity-100 group-hover:opacity-100">
                            <button
                              type="button"
                              title="Preview"
                              onClick={() => setPreviewing(t)}
                              className={iconButton}
                            >
                              <Eye size={13} />
                            </button>
                            <button
                              type="button"
                              title="Copy body"
                              onClick={() => copyBody(t)}
                              className={iconButton}
                            >
                              <Copy size={13} />
                            </button>
                            <button
                              type="button"
                              title="Edit"
                              onClick={() => openEdit(t)}
                              className={iconButton}
                            >
                              <Pencil size={13} />
                            </button>
                            <button
                              type="button"
                              title="Delete"
                              onClick={() => setDeleting(t)}
                              className={iconButton + ' text-red-500'}
                            >
                              <Trash2 size={13} />
                            </button>
                          </div>
                          <button
                            type="button"
                            title="Insert into composer"
                            onClick={() => p.onInsertTemplate(t)}
                            className="ml-1 flex items-center gap-1 rounded-lg bg-blue-600/15 px-2 py-1 text-[11px] font-semibold text-blue-500 hover:bg-blue-600/25"
                          >
                            <Send size={11} /> Insert
                          </button>
                        </div>
                      </li>
                    ))}
                  </ul>
                </section>
              );
            })}
          </div>
        )}
      </div>

      <footer
        className={`flex shrink-0 items-center justify-between border-t px-4 py-2 text-[11px] opacity-80 ${border}`}
      >
        <span>
          📄 {figures.count} templates across {figures.categories} categories
        </span>
        <span className="flex items-center gap-1">
          <ShieldCheck size={12} /> Template Library
        </span>
      </footer>

      {deleting && (
        <Overlay
          dark={dark}
          label="Delete Template?"
          className="max-w-sm p-5"
          onEscape={() => setDeleting(null)}
        >
          <h2 className="text-sm font-bold text-red-500">Delete Template?</h2>
          <p className="mt-2 text-xs opacity-80">
            Are you sure you want to permanently delete this template?
          </p>
          <div className="mt-4 flex justify-end gap-2">
            <button type="button" onClick={() => setDeleting(null)} className={plainButton}>
              Cancel
            </button>
            <button
              type="button"
              onClick={() => {
                p.onDeleteTemplate(deleting.id);
                setDeleting(null);
              }}
              className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-red-500"
            >
              Delete Template
            </button>
          </div>
        </Overlay>
      )}

      {previewing && (
        <Overlay
          dark={dark}
          label={previewing.title}
          className="h-[520px] max-w-xl"
          maxHeight="90vh"
          headerClass={`items-center gap-2 px-4 py-3 ${border}`}
          header={
            <>
              <Eye size={14} className="text-blue-500" />
              <h2 className="min-w-0 flex-1 truncate text-sm font-bold">{previewing.title}</h2>
            </>
          }
          close={{
            label: 'Close preview',
            onClose: () => setPreviewing(null),
            className: 'rounded-md p-1.5',
            size: 14,
          }}
          footerClass={`justify-end gap-2 px-4 py-3 ${border}`}
          footer={
            <>
              <button type="button" onClick={() => setPreviewing(null)} className={plainButton}>
                Close
              </button>
              <button
                type="button"
                onClick={() => {
                  p.onInsertTemplate(previewing);
                  setPreviewing(null);
                }}
                className="rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
              >
                Insert into Composer
              </button>
            </>
          }
        >
          <div className="min-h-0 flex-1 space-y-3 overflow-y-auto px-4 py-3 text-xs">
            <div>
              <div className="text-[10px] font-semibold tracking-wider uppercase opacity-60">
                Subject
              </div>
              <code className="font-mono">{previewing.subject}</code>
            </div>
            <div>
              <div className="text-[10px] font-semibold tracking-wider uppercase opacity-60">
                Body
              </div>
              <pre className="font-sans break-words whitespace-pre-wrap">{previewing.body}</pre>
            </div>
          </div>
        </Overlay>
      )}

      {guideOpen && (
        <Overlay
          dark={dark}
          label="Template Variables"
          className="max-w-md p-5"
          onEscape={() => setGuideOpen(false)}
        >
          <div className="flex items-center gap-2">
            <HelpCircle size={15} className="text-blue-500" />
            <h2 className="flex-1 text-sm font-bold">Template Variables</h2>
            <button
              type="button"
              aria-label="Close guide"
              onClick={() => setGuideOpen(false)}
              className={iconButton}
            >
              <X size={14} />
            </button>
          </div>
          <p className="mt-2 text-xs opacity-80">
            Use these variables in your template subject and body. They will be replaced
            automatically.
          </p>
          <dl className="mt-3 space-y-1.5 text-xs">
            {templateVariables.map((v) => (
              <div key={v.name} className="flex items-center justify-between gap-3">
                <dt>
                  <code
                    className={`rounded px-1.5 font-mono ${dark ? 'bg-slate-800' : 'bg-slate-100'}`}
                  >
                    {v.name}
                  </code>
                </dt>
                <dd className="opacity-80">{v.description}</dd>
              </div>
            ))}
          </dl>
        </Overlay>
      )}
    </section>
  );
}
