// The contacts module: a searchable list with category filters beside a details pane,
// forms to add and edit, deletion with a question, and vCard export and import.

import { useRef, useState, type FormEvent } from 'react';
import {
  Download,
  Mail,
  Pencil,
  Plus,
  RefreshCw,
  Search,
  ShieldCheck,
  Trash2,
  Upload,
  X,
} from 'lucide-react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { openExternalUrl, saveDownload } from '../../bridge/commands';
import { layoutFreeRows } from '../../components/virtualRows';
import type { SavedDownload } from '../../bridge/types';
import type { Contact } from '../../workspace/types';
import {
  buildContact,
  emptyContactForm,
  filterContacts,
  formOf,
  shownContact,
  type ContactForm,
} from './contactRules';
import { Backdrop, DeleteQuestion, DialogButtons, Field, SelectField, palette } from '../formKit';
import { exportVCard, vCardFileName } from './vcard';
import {
  contactCategories,
  contactSources,
  importedSource,
  importVCards,
  maxVCardFileBytes,
} from './vcardRead';

export interface ContactsViewProps {
  darkMode: boolean;
  contacts: Contact[];
  onAddContact: (contact: Contact) => void;
  /** Takes the contacts of one imported file, and how many of its cards held none. */
  onImportContacts: (contacts: Contact[], skipped: number) => void;
  onUpdateContact: (contact: Contact) => void;
  onDeleteContact: (id: string) => void;
  onOpenComposerWithRecipient: (address: string) => void;
  onTriggerSync: () => void;
  isSyncing: boolean;
  /** Hands a mail link to the desktop; the page's link opener unless a test sets one. */
  openLink?: (url: string) => Promise<unknown>;
  /** Saves a file for the user and tells where; `saveDownload` unless a test sets one. */
  saveFile?: (name: string, text: string, type: string) => Promise<SavedDownload>;
}

const sources = contactSources;
const sourceLabels: Record<string, string> = {
  carddav: 'CardDAV',
  google: 'Google',
  microsoft: 'Microsoft',
  local: 'Local only',
  [importedSource]: 'Imported from a file',
};
// The badge names the source in capitals; an imported card's says where it came from.
const sourceBadge = (source: string) =>
  source === importedSource ? 'IMPORTED FROM FILE' : source.toUpperCase();

function readText(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('the file could not be read'));
    reader.readAsText(file);
  });
}

function Picture({ c, size }: { c: Contact; size: string }) {
  return c.avatar ? (
    <img src={c.avatar} alt="" className={`${size} shrink-0 rounded-full object-cover`} />
  ) : (
    <span
      className={`${size} flex shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-indigo-600 font-bold text-white`}
    >
      {c.name.charAt(0).toUpperCase()}
    </span>
  );
}

type FormState = { kind: 'closed' } | { kind: 'add' } | { kind: 'edit'; contact: Contact };

export default function ContactsView(p: ContactsViewProps) {
  const dark = p.darkMode;
  const openLink = p.openLink ?? openExternalUrl;
  const saveFile = p.saveFile ?? saveDownload;
  const [search, setSearch] = useState('');
  const [category, setCategory] = useState('All');
  const [selectedId, setSelectedId] = useState(() => p.contacts[0]?.id ?? '');
  const [formState, setFormState] = useState<FormState>({ kind: 'closed' });
  const [form, setForm] = useState<ContactForm>(emptyContactForm);
  // A new contact's form left by Escape or ×, kept for the next "Add"; Cancel and
  // saving drop it.
  const addDraft = useRef<ContactForm | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [notice, setNotice] = useState<{ text: string; error: boolean } | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);

  const listed = filterContacts(p.contacts, category, search);
  const scroller = useRef<HTMLDivElement>(null);
  const rows = useVirtualizer({
    count: listed.length,
    getScrollElement: () => scroller.current,
    getItemKey: (i) => listed[i].id,
    estimateSize: () => 52,
    overscan: 6,
    useFlushSync: false,
    ...layoutFreeRows,
  });
  const selected = p.contacts.find((c) => c.id === selectedId) ?? listed[0];
  // What the pane draws; editing, export and the mail link take the contact whole.
  const shown = selected && shownContact(selected);

  const openAdd = () => {
    setForm(addDraft.current ?? emptyContactForm);
    setFormState({ kind: 'add' });
  };
  const closeKeepingDraft = () => {
    if (formState.kind === 'add') addDraft.current = form;
    setFormState({ kind: 'closed' });
  };
  const cancelForm = () => {
    if (formState.kind === 'add') addDraft.current = null;
    setFormState({ kind: 'closed' });
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const editing = formState.kind === 'edit' ? formState.contact : null;
    const contact = buildContact(form, editing);
    if (!contact) return;
    if (editing) p.onUpdateContact(contact);
    else {
      p.onAddContact(contact);
      setSelectedId(contact.id);
      addDraft.current = null;
    }
    setFormState({ kind: 'closed' });
  };

  const importFile = async (file: File | undefined) => {
    if (fileRef.current) fileRef.current.value = '';
    if (!file) return;
    const refuse = (why: string) =>
      setNotice({ text: `Could not import "${file.name}": ${why}.`, error: true });
    if (file.size > maxVCardFileBytes) {
      refuse(`the file is larger than ${maxVCardFileBytes / (1024 * 1024)} MB`);
      return;
    }
    let text: string;
    try {
      text = await readText(file);
    } catch (err) {
      setNotice({ text: `Could not read "${file.name}": ${String(err)}`, error: true });
      return;
    }
    setNotice({ text: `Reading "${file.name}"...`, error: false });
    const { contacts, cards } = await importVCards(text);
    if (cards === 0) return refuse('not a vCard file');
    if (contacts.length === 0) return refuse('no contact found');
    p.onImportContacts(contacts, cards - contacts.length);
    setSelectedId(contacts[0].id);
    setNotice(null);
  };

  // The notice names the file the native side wrote, once it is written: it may have
  // made the name plainer, or numbered it beside an earlier export.
  const exportShown = async (c: Contact) => {
    const name = vCardFileName(c);
    setNotice({ text: `Saving "${name}"...`, error: false });
    try {
      const saved = await saveFile(name, exportVCard(c), 'text/vcard;charset=utf-8;');
      setNotice({
        text:
          saved.path === null
            ? `Offered "${saved.file_name}" as a download.`
            : `Saved "${saved.file_name}" to your Downloads folder.`,
        error: false,
      });
    } catch (err) {
      setNotice({ text: `Could not save "${name}": ${String(err)}`, error: true });
    }
  };

  const mailTo = (c: Contact) => {
    const url = 'mailto:' + c.email;
    openLink(url).catch((err) =>
      setNotice({ text: `Could not open the mail link: ${String(err)}`, error: true }),
    );
  };

  const { surface, page, muted, hover, label } = palette(dark);
  const input = palette(dark).input + ' w-full';
  const iconButton = `rounded-lg p-1.5 ${hover} disabled:opacity-50`;
  const adding = formState.kind === 'add';

  const field = (
    key: keyof ContactForm,
    text: string,
    placeholder: string,
    extra: { type?: string; required?: boolean } = {},
  ) => (
    <Field id={'contact-' + key} label={text} dark={dark}>
      <input
        id={'contact-' + key}
        type={extra.type ?? 'text'}
        required={extra.required}
        placeholder={adding ? placeholder : undefined}
        value={form[key]}
        onChange={(e) => setForm({ ...form, [key]: e.target.value })}
        className={input}
      />
    </Field>
  );

  return (
    <section
      aria-label="Contacts"
      data-testid="contacts-view"
      className={`flex min-w-0 flex-1 ${page}`}
    >
      <div className={`flex w-72 shrink-0 flex-col border-r ${surface}`}>
        <div className="flex items-center gap-1 px-3 pb-2 pt-3">
          <h2 className="flex-1 truncate text-sm font-bold">Contacts ({listed.length})</h2>
          <button
            type="button"
            title="Import vCard file (.vcf)"
            onClick={() => fileRef.current?.click()}
            className={iconButton}
          >
            <Upload size={15} />
          </button>
          <input
            ref={fileRef}
            type="file"
            accept=".vcf,text/vcard"
            data-testid="vcard-file-input"
            className="hidden"
            onChange={(e) => void importFile(e.target.files?.[0])}
          />
          <button
            type="button"
            title="Synchronise all accounts"
            onClick={p.onTriggerSync}
            disabled={p.isSyncing}
            className={iconButton}
          >
            <RefreshCw size={15} className={p.isSyncing ? 'animate-spin' : ''} />
          </button>
          <button
            type="button"
            title="Add a new contact"
            onClick={openAdd}
            className="flex items-center gap-1 rounded-lg bg-blue-600 px-2.5 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
          >
            <Plus size={13} />
            New
          </button>
        </div>
        <div className="px-3 pb-2">
          <div className="relative">
            <Search size={13} className={`absolute left-2.5 top-2.5 ${muted}`} />
            <input
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Search contacts, emails, or company..."
              className={`${input} pl-8 pr-7 text-xs`}
            />
            {search && (
              <button
                type="button"
                title="Clear search"
                onClick={() => setSearch('')}
                className={`absolute right-1.5 top-1.5 rounded p-0.5 ${hover}`}
              >
                <X size={13} />
              </button>
            )}
          </div>
        </div>
        <div className="flex flex-wrap gap-1 px-3 pb-2">
          {['All', ...contactCategories].map((c) => (
            <button
              key={c}
              type="button"
              aria-pressed={category === c}
              onClick={() => setCategory(c)}
              className={`rounded-full px-2 py-0.5 text-[11px] font-semibold ${
                category === c
                  ? 'bg-blue-600 text-white'
                  : dark
                    ? 'bg-slate-800 text-slate-300'
                    : 'bg-slate-100 text-slate-600'
              }`}
            >
              {c}
            </button>
          ))}
        </div>
        <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto">
          <ul
            className="relative w-full"
            style={listed.length > 0 ? { height: rows.getTotalSize() } : undefined}
          >
            {listed.length === 0 && (
              <li className={`flex flex-col items-center gap-2 px-3 py-10 text-xs ${muted}`}>
                <p>No contacts match your query.</p>
                <button type="button" onClick={openAdd} className="font-semibold text-blue-500">
                  + Create new contact
                </button>
              </li>
            )}
            {/* Only the rows in view (and a few either side) are drawn: an address book
              of 100,000 imported cards lists as quickly as one of ten. */}
            {rows.getVirtualItems().map((v) => {
              const c = shownContact(listed[v.index]);
              return (
                <li
                  key={c.id}
                  data-index={v.index}
                  ref={rows.measureElement}
                  className="absolute left-0 top-0 w-full"
                  style={{ transform: `translateY(${v.start}px)` }}
                >
                  <button
                    type="button"
                    data-testid="contact-row"
                    data-contact-id={c.id}
                    onClick={() => setSelectedId(c.id)}
                    className={`flex w-full items-center gap-2.5 border-l-4 px-3 py-2 text-left ${
                      shown?.id === c.id
                        ? `border-blue-500 ${dark ? 'bg-slate-800' : 'bg-blue-50'}`
                        : `border-transparent ${hover}`
                    }`}
                  >
                    <Picture c={c} size="h-8 w-8 text-sm" />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-sm font-semibold">{c.name}</span>
                      <span className={`block truncate text-xs ${muted}`}>
                        {c.company || c.email}
                      </span>
                    </span>
                    <span
                      className={`rounded px-1.5 py-0.5 text-[10px] font-semibold ${
                        dark ? 'bg-slate-700 text-slate-300' : 'bg-slate-100 text-slate-600'
                      }`}
                    >
                      {c.category}
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      </div>

      <div className="min-h-0 min-w-0 flex-1 overflow-y-auto p-5">
        {notice && (
          <p
            role={notice.error ? 'alert' : 'status'}
            data-testid="contacts-notice"
            className={`mb-3 flex items-center gap-2 rounded-lg border px-3 py-2 text-xs ${
              notice.error ? 'border-red-500/50 text-red-500' : `${surface} ${muted}`
            }`}
          >
            <span className="flex-1">{notice.text}</span>
            <button type="button" title="Dismiss" onClick={() => setNotice(null)}>
              <X size={12} />
            </button>
          </p>
        )}
        {!shown ? (
          <p className={`py-16 text-center text-sm ${muted}`}>
            Select a contact to view details or add a new one.
          </p>
        ) : (
          <div data-testid="contact-details" className="mx-auto flex max-w-2xl flex-col gap-4">
            <div className="flex flex-wrap items-center gap-4">
              <Picture c={shown} size="h-16 w-16 text-2xl" />
              <div className="min-w-0 flex-1">
                <div className="flex flex-wrap items-center gap-2">
                  <h2 className="truncate text-xl font-bold" data-testid="contact-name">
                    {shown.name}
                  </h2>
                  <span className="rounded bg-blue-600/15 px-2 py-0.5 text-[11px] font-semibold text-blue-500">
                    {shown.category}
                  </span>
                </div>
                <p className={`text-sm ${muted}`}>
                  {shown.role || 'Member'}
                  {shown.company ? ' at ' + shown.company : ''}
                </p>
                <span
                  title="Where this contact came from"
                  className={`mt-1 inline-block rounded px-1.5 py-0.5 text-[10px] font-bold tracking-wide ${
                    dark ? 'bg-slate-800 text-slate-300' : 'bg-slate-200 text-slate-600'
                  }`}
                >
                  {sourceBadge(shown.source)}
                </span>
              </div>
            </div>
            <div className="flex flex-wrap gap-2">
              <button
                type="button"
                title="Compose message to this contact"
                onClick={() => p.onOpenComposerWithRecipient(shown.email)}
                className="flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
              >
                <Mail size={14} />
                Send Email
              </button>
              <button
                type="button"
                title="Edit Contact Details"
                onClick={() => {
                  setForm(formOf(selected));
                  setFormState({ kind: 'edit', contact: selected });
                }}
                className={`flex items-center gap-1.5 rounded-lg border px-3 py-1.5 text-xs font-semibold ${surface} ${hover}`}
              >
                <Pencil size={14} />
                Edit
              </button>
              <button
                type="button"
                title="Export vCard (.vcf)"
                onClick={() => void exportShown(selected)}
                className={`rounded-lg border p-1.5 ${surface} ${hover}`}
              >
                <Download size={15} />
              </button>
              <button
                type="button"
                title="Delete Contact"
                onClick={() => setDeleteOpen(true)}
                className={`rounded-lg border p-1.5 text-red-500 ${surface} ${hover}`}
              >
                <Trash2 size={15} />
              </button>
            </div>
            <dl className={`grid gap-3 rounded-xl border p-4 text-sm ${surface}`}>
              <div>
                <dt className={label}>Email Address</dt>
                <dd>
                  <a
                    href={'mailto:' + selected.email}
                    data-testid="contact-mailto"
                    onClick={(e) => {
                      e.preventDefault();
                      mailTo(selected);
                    }}
                    className="break-all text-blue-500 hover:underline"
                  >
                    {shown.email}
                  </a>
                </dd>
              </div>
              <div>
                <dt className={label}>Phone Number</dt>
                <dd>
                  {shown.phone ?? (
                    <span className={`italic opacity-60 ${muted}`}>Not provided</span>
                  )}
                </dd>
              </div>
              {shown.company && (
                <div>
                  <dt className={label}>Organization</dt>
                  <dd>{shown.company}</dd>
                </div>
              )}
              {shown.address && (
                <div>
                  <dt className={label}>Postal Address</dt>
                  <dd>{shown.address}</dd>
                </div>
              )}
              {shown.notes && (
                <div>
                  <dt className={label}>Notes &amp; Biography</dt>
                  <dd className="whitespace-pre-line">{shown.notes}</dd>
                </div>
              )}
            </dl>
            <div
              className={`flex flex-wrap items-center justify-between gap-2 text-[11px] ${muted}`}
            >
              <span className="flex items-center gap-1">
                <ShieldCheck size={12} />
                Kept in your local workspace
              </span>
              <span className="font-mono">ID: {shown.id}</span>
            </div>
          </div>
        )}
      </div>

      {formState.kind !== 'closed' && (
        <Backdrop onEscape={closeKeepingDraft}>
          <form
            onSubmit={submit}
            role="dialog"
            aria-modal="true"
            aria-labelledby="contact-form-title"
            className={`flex max-h-full w-[34rem] max-w-full flex-col rounded-xl border shadow-xl ${surface}`}
          >
            <div className="flex items-center px-5 pt-4">
              <h2 id="contact-form-title" className="text-base font-bold">
                {adding ? 'Add New Contact' : 'Edit Contact Details'}
              </h2>
              <button
                type="button"
                title="Close"
                onClick={closeKeepingDraft}
                className={`ml-auto rounded p-1 ${hover}`}
              >
                <X size={16} />
              </button>
            </div>
            <div className="grid min-h-0 grid-cols-2 gap-3 overflow-y-auto px-5 py-4">
              {field('name', 'Full Name *', 'e.g. Maya Lindqvist', { required: true })}
              {field('email', 'Email Address *', 'e.g. maya@lindqvist.studio', {
                type: 'email',
                required: true,
              })}
              {field('phone', 'Phone Number', 'e.g. +46 70 123 45 67', { type: 'tel' })}
              {field('company', 'Company / Organization', 'e.g. Lindqvist Studio')}
              {field('role', 'Role / Job Title', 'e.g. Principal Architect')}
              <SelectField
                id="contact-category"
                label="Category"
                dark={dark}
                value={form.category}
                onChange={(category) => setForm({ ...form, category })}
                options={contactCategories.map((c) => [c, c] as const)}
                selectClass={input}
              />
              <SelectField
                id="contact-source"
                label="Address book"
                dark={dark}
                value={form.source}
                onChange={(source) => setForm({ ...form, source })}
                options={sources.map((s) => [s, sourceLabels[s]] as const)}
                selectClass={input}
              />
              {field('address', 'Postal Address', 'e.g. Portland, OR, USA')}
              <Field id="contact-notes" label="Notes" dark={dark} className="col-span-2">
                <textarea
                  id="contact-notes"
                  rows={2}
                  placeholder={adding ? 'Notes, background, tags...' : undefined}
                  value={form.notes}
                  onChange={(e) => setForm({ ...form, notes: e.target.value })}
                  className={input}
                />
              </Field>
            </div>
            <div className="px-5 pb-4">
              <DialogButtons
                dark={dark}
                onCancel={cancelForm}
                confirmLabel={adding ? 'Save Contact' : 'Update & Commit Changes'}
              />
            </div>
          </form>
        </Backdrop>
      )}

      {deleteOpen && shown && (
        <DeleteQuestion
          dark={dark}
          title="Delete Contact?"
          confirmLabel="Delete Contact"
          onCancel={() => setDeleteOpen(false)}
          onConfirm={() => {
            const id = shown.id;
            p.onDeleteContact(id);
            setDeleteOpen(false);
            setSelectedId(p.contacts.find((c) => c.id !== id)?.id ?? '');
          }}
        >
          <strong className={dark ? 'text-slate-100' : 'text-slate-900'}>{shown.name}</strong> (
          {shown.email}) will be removed from your address book.
        </DeleteQuestion>
      )}
    </section>
  );
}
