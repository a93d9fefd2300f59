// The movable "New Message" dialog: sender, recipients, subject and body, with
// templates, AI drafting and polishing, a signature per message, a read-receipt request
// and placeholder attachments. It stays mounted while closed, so what it holds lasts
// until the next opening resets it.

import {
  Bold,
  Check,
  ChevronDown,
  Code,
  Eye,
  EyeOff,
  FileText,
  Italic,
  List,
  ListOrdered,
  Paperclip,
  Quote,
  Send,
  ShieldCheck,
  Sparkles,
  X,
} from 'lucide-react';
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentProps,
  type FormEvent,
  type KeyboardEvent,
  type ReactNode,
} from 'react';
import { chatWithModel } from '../../ai/client';
import { rewriteDraft } from '../../ai/emailTasks';
import { placeAnswer, type AnswerPlacement } from '../../ai/placeAnswer';
import type { AiConfig, RewriteMode } from '../../ai/types';
import { DialogFrame } from '../../components/DialogFrame';
import { IsolatedHtmlFrame } from '../../components/IsolatedHtmlFrame';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import type { OutgoingMessage } from '../../mail/mailboxActions';
import type {
  Account,
  Attachment,
  Signature,
  SignatureAssignment,
  Template,
} from '../../workspace/types';
import { useOutsidePress } from '../useOutsidePress';
import {
  accountLabel,
  composedBodyHtml,
  defaultSignatureId,
  draftPrompt,
  fillTemplateVariables,
  fromAccount,
  keptBodyError,
  sampleBodyNotice,
  placeholderAttachment,
  recipientError,
  shortModelName,
  splitRecipients,
  subjectFirstError,
  templateReplacedNotice,
} from './composerRules';

export interface ComposerProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  accounts: Account[];
  templates: Template[];
  initialRecipient?: string;
  initialSubject?: string;
  initialBody?: string;
  ollamaConfig: AiConfig;
  signatures?: Signature[];
  signatureAssignments?: SignatureAssignment[];
  onOpenSignaturesSettings?: () => void;
  onSendEmail: (message: OutgoingMessage) => void;
  /**
   * Filled with a question App asks before it opens the composer anew: whether the
   * open composer holds anything the user has written, which a new opening would replace.
   */
  editsProbe?: { current: () => boolean };
}

type Menu = 'template' | 'ai' | 'signature' | null;

const polishEntries: { mode: RewriteMode; label: string }[] = [
  { mode: 'improve', label: '✨ Enhance Phrasing & Clarity' },
  { mode: 'concise', label: '✂️ Make More Concise' },
  { mode: 'formal', label: '👔 Formal / Executive Tone' },
  { mode: 'proofread', label: '✓ Fix Grammar & Typos' },
];

const formatButtons = [
  { title: 'Bold', icon: Bold },
  { title: 'Italic', icon: Italic },
  { title: 'Bullet List', icon: List },
  { title: 'Numbered List', icon: ListOrdered },
  { title: 'Quote', icon: Quote },
  { title: 'Code block', icon: Code },
];

export default function Composer({
  darkMode,
  isOpen,
  onClose,
  accounts,
  templates,
  initialRecipient = '',
  initialSubject = '',
  initialBody = '',
  ollamaConfig,
  signatures = [],
  signatureAssignments = [],
  onOpenSignaturesSettings,
  onSendEmail,
  editsProbe,
}: ComposerProps) {
  const [fromId, setFromId] = useState(() => accounts[0]?.id ?? '');
  const [to, setTo] = useState('');
  const [cc, setCc] = useState('');
  const [subject, setSubject] = useState('');
  const [body, setBody] = useState('');
  const [ccRevealed, setCcRevealed] = useState(false);
  const [attachments, setAttachments] = useState<Attachment[]>([]);
  const [readReceipt, setReadReceipt] = useState(false);
  const [signatureId, setSignatureId] = useState('');
  const [error, setError] = useState<string | null>(null);
  // What a template replaced, for its Undo: the Body held text before it came.
  const [replaced, setReplaced] = useState<{ title: string; body: string; subject: string } | null>(
    null,
  );
  const [menu, setMenu] = useState<Menu>(null);
  const [aiBusy, setAiBusy] = useState(false);
  const [previewOpen, setPreviewOpen] = useState(false);
  const [focusTarget, setFocusTarget] = useState<{ field: 'to' | 'cc' | 'body' } | null>(null);
  const drag = useDraggableDialog();

  const account = fromAccount(accounts, fromId);
  const signature = signatures.find((s) => s.id === signatureId);

  // The latest values for the reset, which must not run again when only they change:
  // a synchronisation that replaces the lists must never wipe what is being typed.
  const latest = useRef({ account, signatures, signatureAssignments });
  latest.current = { account, signatures, signatureAssignments };
  // Each opening has its own number; an AI answer for an earlier one is dropped.
  const opening = useRef(0);

  const toRef = useRef<HTMLInputElement>(null);
  const ccRef = useRef<HTMLInputElement>(null);
  const bodyRef = useRef<HTMLTextAreaElement>(null);
  const formRef = useRef<HTMLFormElement>(null);

  // Before paint: the dialog must never show, even for a frame, what the last opening held.
  // What this opening started with: anything else in the fields was written here.
  const openedWith = useRef({ to: '', subject: '', body: '' });
  useLayoutEffect(() => {
    if (!isOpen) return;
    opening.current += 1;
    openedWith.current = { to: initialRecipient, subject: initialSubject, body: initialBody };
    const { account: from, signatures: sigs, signatureAssignments: map } = latest.current;
    setTo(initialRecipient);
    setSubject(initialSubject);
    setBody(initialBody);
    setCc('');
    setAttachments([]);
    setReadReceipt(false);
    setError(null);
    setReplaced(null);
    setAiBusy(false);
    setSignatureId(from ? defaultSignatureId(from.id, sigs, map) : '');
    // A reply, or any message whose recipient is filled, starts where the user writes.
    setFocusTarget({ field: initialRecipient === '' ? 'to' : 'body' });
  }, [isOpen, initialRecipient, initialSubject, initialBody]);

  // Runs after the render that shows the reset values, so they do not move the caret.
  useEffect(() => {
    if (focusTarget === null) return;
    if (focusTarget.field === 'to') toRef.current?.focus();
    else if (focusTarget.field === 'cc') ccRef.current?.focus();
    else {
      bodyRef.current?.focus();
      bodyRef.current?.setSelectionRange(0, 0);
      bodyRef.current?.scrollTo?.(0, 0);
    }
  }, [focusTarget]);

  const closeMenu = useCallback(() => setMenu(null), []);
  const toggleMenu = (which: Exclude<Menu, null>) => setMenu((m) => (m === which ? null : which));
  const templateMenuRef = useRef<HTMLDivElement>(null);
  const aiMenuRef = useRef<HTMLDivElement>(null);
  const signatureMenuRef = useRef<HTMLDivElement>(null);
  const openMenuRef =
    menu === 'template' ? templateMenuRef : menu === 'ai' ? aiMenuRef : signatureMenuRef;
  useOutsidePress(openMenuRef, menu !== null, closeMenu);

  const edited =
    isOpen &&
    (to !== openedWith.current.to ||
      subject !== openedWith.current.subject ||
      body !== openedWith.current.body ||
      cc !== '' ||
      attachments.length > 0);
  useLayoutEffect(() => {
    if (editsProbe) editsProbe.current = () => edited;
  });

  if (!isOpen) return null;

  const chooseFrom = (id: string) => {
    setFromId(id);
    setSignatureId(defaultSignatureId(id, signatures, signatureAssignments));
  };

  const insertTemplate = (template: Template) => {
    const filled = fillTemplateVariables(template, { to, subject });
    // An empty Body simply takes the template; text in it can be had back.
    setReplaced(body.trim() === '' ? null : { title: template.title, body, subject });
    setBody(filled.body);
    setSubject(filled.subject);
    setMenu(null);
  };
  const undoTemplate = () => {
    if (!replaced) return;
    setBody(replaced.body);
    setSubject(replaced.subject);
    setReplaced(null);
  };

  // The Body cannot be typed into while the AI is busy, so the Body an answer was asked
  // for is still the one shown.
  const showAnswer = (placed: AnswerPlacement) => {
    if (placed.kind === 'kept') {
      setError(keptBodyError(ollamaConfig.provider, placed.shortfall));
      return;
    }
    // Asked for without the Body as it is now: it cannot have changed meanwhile.
    if (placed.kind === 'changed') return;
    setBody(placed.text);
    if (placed.kind === 'sample')
      setError(sampleBodyNotice(ollamaConfig.provider, placed.shortfall));
  };

  const draftFromSubject = async () => {
    if (subject.trim() === '') {
      setError(subjectFirstError);
      return;
    }
    setError(null);
    setMenu(null);
    setAiBusy(true);
    const mine = opening.current;
    try {
      const result = await chatWithModel(ollamaConfig, [
        { role: 'user', content: draftPrompt(subject, to) },
      ]);
      if (opening.current === mine) showAnswer(placeAnswer(body, result));
    } finally {
      if (opening.current === mine) setAiBusy(false);
    }
  };

  const polish = async (mode: RewriteMode) => {
    if (body.trim() === '') return;
    setMenu(null);
    setAiBusy(true);
    const mine = opening.current;
    try {
      const result = await rewriteDraft(body, mode, ollamaConfig);
      if (opening.current === mine) showAnswer(placeAnswer(body, result));
    } finally {
      if (opening.current === mine) setAiBusy(false);
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (to.trim() === '') {
      setError(recipientError);
      return;
    }
    setError(null);
    onSendEmail({
      accountId: account?.id ?? fromId,
      to: splitRecipients(to),
      cc: splitRecipients(cc),
      subject: subject || '(No Subject)',
      bodyHtml: composedBodyHtml(body, signature),
      bodyText: body,
      attachments,
      requestReadReceipt: readReceipt,
    });
    onClose();
  };

  const onDialogKey = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && menu !== null) {
      event.stopPropagation();
      setMenu(null);
    }
  };
  const onBodyKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      formRef.current?.requestSubmit();
    }
  };

  const t = theme(darkMode);
  const aiLabel = aiBusy ? 'Ollama...' : 'Ollama Assistant';

  return (
    <DialogFrame
      dark={darkMode}
      overlayClass="z-[60] bg-black/50 p-3"
      overlayTestId="composer-overlay"
      panelClass="flex max-w-[42rem] flex-col"
      label="New Message"
      onEscape={null}
      form={{ ref: formRef, onSubmit: submit, onKeyDown: onDialogKey }}
      drag={drag}
      maxHeight="min(670px, 92vh)"
      landmarks
      headerClass={`relative items-center gap-2 rounded-t-2xl px-4 py-2.5 ${t.header}`}
      close={{ label: 'Close composer', onClose, className: `rounded-lg p-1 ${t.ghost}` }}
      header={
        <>
          <h2 className="min-w-0 flex-1 truncate text-sm font-bold">
            New Message — Kestle Pendrel
          </h2>
          <div ref={templateMenuRef} className="relative">
            <button
              type="button"
              onClick={() => toggleMenu('template')}
              aria-expanded={menu === 'template'}
              className={`flex items-center gap-1 rounded-lg px-2 py-1 text-xs font-medium ${t.ghost}`}
            >
              <FileText size={14} /> Template <ChevronDown size={12} />
            </button>
            {menu === 'template' && (
              <Popover
                darkMode={darkMode}
                className="right-0 w-72"
                heading="Quick Insert Templates"
              >
                {templates.length === 0 && (
                  <p className="px-3 py-2 text-xs opacity-60">No templates yet.</p>
                )}
                {templates.map((tmpl) => (
                  <button
                    key={tmpl.id}
                    type="button"
                    onClick={() => insertTemplate(tmpl)}
                    className={`block w-full px-3 py-2 text-left ${t.item}`}
                  >
                    <span className="block truncate text-xs font-semibold">{tmpl.title}</span>
                    <span className="block truncate text-[11px] opacity-60">{tmpl.subject}</span>
                  </button>
                ))}
              </Popover>
            )}
          </div>
        </>
      }
      footerClass={`flex-wrap gap-2 rounded-b-2xl px-4 py-2.5 text-[11px] ${t.header}`}
      footer={
        <>
          <span className="flex min-w-0 flex-1 items-center gap-1 opacity-70">
            <ShieldCheck size={13} className="shrink-0 text-emerald-500" />
            <span className="truncate">Sent through your account's own server</span>
          </span>
          {readReceipt && (
            <span className="font-semibold text-emerald-500">Read Receipt Requested</span>
          )}
          <button
            type="button"
            onClick={onClose}
            className={`rounded-lg px-3 py-1.5 text-xs font-medium ${t.ghost}`}
          >
            Discard
          </button>
          <button
            type="submit"
            className="flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
          >
            <Send size={13} /> Send Message
          </button>
        </>
      }
    >
      {replaced !== null && (
        <div
          role="status"
          className={`flex shrink-0 items-center gap-2 border-b px-4 py-2 text-xs ${
            darkMode
              ? 'border-blue-500/30 bg-blue-500/10 text-blue-200'
              : 'border-blue-200 bg-blue-50 text-blue-800'
          }`}
        >
          <span className="min-w-0 flex-1">{templateReplacedNotice(replaced.title)}</span>
          <button
            type="button"
            onClick={undoTemplate}
            className="rounded-md bg-blue-600 px-2 py-0.5 font-semibold text-white hover:bg-blue-500"
          >
            Undo
          </button>
          <button
            type="button"
            aria-label="Dismiss"
            onClick={() => setReplaced(null)}
            className={`rounded p-0.5 ${darkMode ? 'hover:bg-blue-500/20' : 'hover:bg-blue-100'}`}
          >
            <X size={13} />
          </button>
        </div>
      )}
      {error !== null && (
        <div
          role="alert"
          className="flex shrink-0 items-start gap-2 border-b border-red-500/30 bg-red-500/10 px-4 py-2 text-xs text-red-500"
        >
          <span className="min-w-0 flex-1">{error}</span>
          <button
            type="button"
            aria-label="Dismiss error"
            onClick={() => setError(null)}
            className="rounded p-0.5 hover:bg-red-500/20"
          >
            <X size={13} />
          </button>
        </div>
      )}

      <div className="shrink-0 space-y-1.5 px-4 pt-3 text-xs">
        <Row label="From:" htmlFor="composer-from">
          <select
            id="composer-from"
            value={account?.id ?? ''}
            onChange={(e) => chooseFrom(e.target.value)}
            className={`min-w-0 flex-1 rounded-md border px-2 py-1 ${t.field}`}
          >
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {accountLabel(a)}
              </option>
            ))}
          </select>
        </Row>
        <InputRow
          label="To:"
          id="composer-to"
          fieldClass={t.field}
          ref={toRef}
          required
          value={to}
          onChange={(e) => setTo(e.target.value)}
          placeholder="colleague@example.com (comma separated)"
        >
          {!ccRevealed && (
            <button
              type="button"
              onClick={() => {
                setCcRevealed(true);
                setFocusTarget({ field: 'cc' });
              }}
              className={`rounded-md px-2 py-1 font-semibold ${t.ghost}`}
            >
              CC
            </button>
          )}
        </InputRow>
        {ccRevealed && (
          <InputRow
            label="CC:"
            id="composer-cc"
            fieldClass={t.field}
            ref={ccRef}
            value={cc}
            onChange={(e) => setCc(e.target.value)}
            placeholder="CC recipients..."
          />
        )}
        <InputRow
          label="Subject:"
          id="composer-subject"
          fieldClass={t.field}
          value={subject}
          onChange={(e) => setSubject(e.target.value)}
          placeholder="Message Subject..."
        />
      </div>

      <div
        className={`mx-4 mt-2 flex shrink-0 flex-wrap items-center gap-0.5 border-y py-1.5 text-xs ${t.rule}`}
      >
        {formatButtons.map(({ title, icon: Icon }) => (
          <button
            key={title}
            type="button"
            title={title}
            aria-label={title}
            className={`rounded p-1 ${t.ghost}`}
          >
            <Icon size={14} />
          </button>
        ))}
        <div ref={aiMenuRef} className="relative">
          <button
            type="button"
            title="Draft or polish with local Ollama model"
            disabled={aiBusy}
            onClick={() => toggleMenu('ai')}
            aria-expanded={menu === 'ai'}
            className="flex items-center gap-1 rounded-md bg-violet-600/15 px-2 py-1 font-semibold text-violet-500 hover:bg-violet-600/25 disabled:opacity-60"
          >
            <Sparkles size={13} /> {aiLabel}
          </button>
          {menu === 'ai' && (
            <Popover
              darkMode={darkMode}
              className="left-0 w-64"
              heading="Local Model Tools"
              chip={shortModelName(ollamaConfig.selectedModel)}
            >
              <button
                type="button"
                onClick={() => void draftFromSubject()}
                className={`block w-full px-3 py-2 text-left ${t.item}`}
              >
                <span className="block text-xs font-semibold">✍️ Draft from Subject</span>
                <span className="block text-[11px] opacity-60">
                  Generate draft based on title & recipient
                </span>
              </button>
              <div className={`my-1 border-t ${t.rule}`} />
              {polishEntries.map(({ mode, label }) => (
                <button
                  key={mode}
                  type="button"
                  onClick={() => void polish(mode)}
                  className={`block w-full px-3 py-1.5 text-left text-xs ${t.item}`}
                >
                  {label}
                </button>
              ))}
            </Popover>
          )}
        </div>
        <button
          type="button"
          title="Attach File"
          onClick={() =>
            setAttachments((list) => [...list, placeholderAttachment(Date.now(), Math.random())])
          }
          className={`flex items-center gap-1 rounded-md px-2 py-1 ${t.ghost}`}
        >
          <Paperclip size={13} /> Attach
        </button>
        <button
          type="button"
          title="Request Read Receipt (Disposition-Notification-To header)"
          aria-pressed={readReceipt}
          onClick={() => setReadReceipt((on) => !on)}
          className={`rounded-md px-2 py-1 font-medium ${
            readReceipt ? 'bg-emerald-500/15 text-emerald-500' : t.ghost
          }`}
        >
          Read Receipt: {readReceipt ? 'ON' : 'OFF'}
        </button>
        <div className="ml-auto flex items-center gap-1">
          <div ref={signatureMenuRef} className="relative">
            <button
              type="button"
              title="Select signature for this outgoing email"
              onClick={() => toggleMenu('signature')}
              aria-expanded={menu === 'signature'}
              className={`flex max-w-[9rem] items-center gap-1 rounded-md border px-2 py-1 ${t.field}`}
            >
              <span className="truncate">{signature ? signature.name : 'No Signature'}</span>
              <ChevronDown size={12} className="shrink-0" />
            </button>
            {menu === 'signature' && (
              <Popover
                darkMode={darkMode}
                className="right-0 w-64"
                heading="Choose Signature"
                chip="HTML"
              >
                <SignatureEntry
                  darkMode={darkMode}
                  ticked={!signature}
                  onClick={() => {
                    setSignatureId('');
                    setMenu(null);
                  }}
                >
                  (None - Do not attach signature)
                </SignatureEntry>
                {signatures.map((s) => (
                  <SignatureEntry
                    key={s.id}
                    darkMode={darkMode}
                    ticked={s.id === signature?.id}
                    onClick={() => {
                      setSignatureId(s.id);
                      setMenu(null);
                    }}
                  >
                    {s.name}
                  </SignatureEntry>
                ))}
                {onOpenSignaturesSettings && (
                  <>
                    <div className={`my-1 border-t ${t.rule}`} />
                    <button
                      type="button"
                      onClick={() => {
                        setMenu(null);
                        onOpenSignaturesSettings();
                      }}
                      className={`block w-full px-3 py-1.5 text-left text-xs font-semibold text-orange-500 ${t.item}`}
                    >
                      Manage Signatures...
                    </button>
                  </>
                )}
              </Popover>
            )}
          </div>
          {signature && (
            <button
              type="button"
              title={previewOpen ? 'Hide Signature Preview' : 'Preview Signature'}
              onClick={() => setPreviewOpen((open) => !open)}
              className={`rounded p-1 ${t.ghost}`}
            >
              {previewOpen ? <EyeOff size={14} /> : <Eye size={14} />}
            </button>
          )}
        </div>
      </div>

      {attachments.length > 0 && (
        <ul className="flex shrink-0 flex-wrap gap-1.5 px-4 pt-2" aria-label="Attachments">
          {attachments.map((a) => (
            <li
              key={a.id}
              className={`flex items-center gap-1 rounded-full border px-2 py-0.5 text-[11px] ${t.field}`}
            >
              <Paperclip size={11} />
              <span className="max-w-[12rem] truncate">{a.name}</span>
              <button
                type="button"
                aria-label={'Remove ' + a.name}
                onClick={() => setAttachments((list) => list.filter((x) => x.id !== a.id))}
                className="rounded-full p-0.5 hover:bg-red-500/20"
              >
                <X size={10} />
              </button>
            </li>
          ))}
        </ul>
      )}

      {/* A stable gutter: a scroll bar that came and went would change the width of the
            signature frame, whose new height would bring or take the bar again. */}
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto px-4 pt-2 pb-2 [scrollbar-gutter:stable]">
        <textarea
          ref={bodyRef}
          required
          aria-label="Message body"
          value={body}
          readOnly={aiBusy}
          onChange={(e) => setBody(e.target.value)}
          onKeyDown={onBodyKey}
          placeholder="Write your email message here..."
          className={`min-h-[8rem] w-full flex-1 resize-none rounded-lg border p-2.5 text-sm leading-relaxed ${t.field}`}
        />
        {signature && (
          <section
            className={`mt-2 shrink-0 rounded-lg border p-2 ${t.rule}`}
            aria-label="Attached signature"
          >
            <div className="mb-1 flex items-center gap-2 text-[11px]">
              <span className="min-w-0 flex-1 truncate opacity-70">
                Attached Signature: <b>{signature.name}</b>
              </span>
              <button
                type="button"
                onClick={() => setPreviewOpen((open) => !open)}
                className="shrink-0 font-semibold text-orange-500 hover:underline"
              >
                {previewOpen ? 'Close Full Preview' : 'Show Full HTML Preview'}
              </button>
            </div>
            <div
              data-testid="signature-preview"
              className={
                previewOpen
                  ? `rounded-md border p-2 ${darkMode ? 'border-orange-500/50 bg-slate-950' : 'border-orange-300 bg-white'}`
                  : 'max-h-24 overflow-hidden opacity-50'
              }
            >
              <IsolatedHtmlFrame
                html={signature.contentHtml}
                darkMode={darkMode}
                paper
                title="Signature preview"
              />
            </div>
          </section>
        )}
      </div>
    </DialogFrame>
  );
}

function theme(darkMode: boolean) {
  return darkMode
    ? {
        header: 'border-slate-800 bg-slate-900/80',
        field: 'border-slate-700 bg-slate-950 text-slate-100 placeholder:text-slate-500',
        ghost: 'text-slate-300 hover:bg-slate-800',
        item: 'hover:bg-slate-800',
        rule: 'border-slate-800',
      }
    : {
        header: 'border-slate-200 bg-slate-50',
        field: 'border-slate-300 bg-white text-slate-900 placeholder:text-slate-400',
        ghost: 'text-slate-600 hover:bg-slate-100',
        item: 'hover:bg-slate-100',
        rule: 'border-slate-200',
      };
}

function Row({
  label,
  htmlFor,
  children,
}: {
  label: string;
  htmlFor: string;
  children: ReactNode;
}) {
  return (
    <div className="flex items-center gap-2">
      <label htmlFor={htmlFor} className="w-14 shrink-0 font-semibold opacity-70">
        {label}
      </label>
      {children}
    </div>
  );
}

/** A row's text input, and what stands after it. */
function InputRow({
  label,
  id,
  fieldClass,
  children,
  ...input
}: {
  label: string;
  id: string;
  fieldClass: string;
  children?: ReactNode;
} & Omit<ComponentProps<'input'>, 'id' | 'className'>) {
  return (
    <Row label={label} htmlFor={id}>
      <input
        {...input}
        id={id}
        className={`min-w-0 flex-1 rounded-md border px-2 py-1 ${fieldClass}`}
      />
      {children}
    </Row>
  );
}

function Popover({
  darkMode,
  className,
  heading,
  chip,
  children,
}: {
  darkMode: boolean;
  className: string;
  heading: string;
  chip?: string;
  children: ReactNode;
}) {
  return (
    <div
      role="menu"
      className={`absolute top-full z-10 mt-1 max-h-72 overflow-y-auto rounded-xl border py-1 shadow-xl ${className} ${
        darkMode ? 'border-slate-700 bg-slate-900' : 'border-slate-200 bg-white'
      }`}
    >
      <div className="flex items-center gap-2 px-3 py-1.5 text-[10px] font-bold tracking-wide uppercase opacity-60">
        <span className="min-w-0 flex-1 truncate">{heading}</span>
        {chip && (
          <span className="rounded bg-orange-500/15 px-1.5 py-0.5 text-orange-500 normal-case">
            {chip}
          </span>
        )}
      </div>
      {children}
    </div>
  );
}

function SignatureEntry({
  darkMode,
  ticked,
  onClick,
  children,
}: {
  darkMode: boolean;
  ticked: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="menuitemradio"
      aria-checked={ticked}
      onClick={onClick}
      className={`flex w-full items-center gap-2 px-3 py-1.5 text-left text-xs ${
        darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'
      }`}
    >
      <Check size={12} className={ticked ? 'shrink-0 text-orange-500' : 'shrink-0 opacity-0'} />
      <span className="truncate">{children}</span>
    </button>
  );
}
