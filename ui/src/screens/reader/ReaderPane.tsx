// The mail module's reader: the selected message with its actions, an AI summary with
// action items, the read-receipt state, the message or its thread, and the quick-reply
// box. The pane's state belongs to the pane and outlives a change of selection, except
// the reply text, which belongs to the message it was typed for.

import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { MailOpen } from 'lucide-react';
import { draftReply, rewriteDraft, summarizeEmail } from '../../ai/emailTasks';
import { placeAnswer } from '../../ai/placeAnswer';
import type { AiConfig, AiShortfall, ReplyTone, RewriteMode } from '../../ai/types';
import { openExternalUrl } from '../../bridge/commands';
import { useWindowHeight } from '../../components/useWindowHeight';
import { ownerName } from '../../settings';
import type { Contact, Email, Task, Template } from '../../workspace/types';
import { SingleMessage, ThreadMessages, type ViewMode } from './MessageBody';
import { sampleNoteFor } from '../SampleNote';
import QuickReplyBox from './QuickReplyBox';
import ReaderHeader from './ReaderHeader';
import {
  draftNotInsertedNotice,
  keptNotice,
  polishNotInsertedNotice,
  withOfferBelow,
} from './replyNotices';
import { ReadReceiptPanel, SummaryLine, SummaryPanel } from './ReaderPanels';
import {
  actionItemTask,
  fillTemplateVariables,
  findUnsubscribeLink,
  replyFoldable,
  replyTextFor,
  showsUnsubscribe,
  subjectLines,
  summaryFolded,
  unsubscribeSource,
  withReplyText,
  type HeldSummary,
  type ReplyTexts,
} from './readerRules';

export interface ReaderPaneProps {
  darkMode: boolean;
  email: Email | null;
  templates: Template[];
  ollamaConfig: AiConfig;
  onOpenFullComposer: (email: Email) => void;
  onForward: (email: Email) => void;
  onSendQuickReply: (email: Email, text: string) => void;
  onAddTask?: (task: Task) => void;
  onOpenOllamaSettings?: () => void;
  onConfirmReadReceipt: (id: string) => void;
  onMoveToJunk: (id: string, block: boolean) => void;
  onDeleteEmail: (id: string) => void;
  contacts: Contact[];
  /** Opens a link outside the page; the desktop's handler unless a test gives one. */
  openUrl?: (url: string) => Promise<unknown>;
}

export const unsubscribedMarkMs = 5000;
/** The longest body whose unsubscribe tests run in the pane's first render. */
export const testedAtOnceLength = 1_000_000;
export { noModelNotice } from './replyNotices';

interface ReplyNotice {
  emailId: string;
  text: string;
  /** An answer kept out of the reply, offered until used or dismissed. */
  offered?: string;
}

type OpenMenu = 'tone' | 'template' | 'junk' | 'more' | null;

export default function ReaderPane(p: ReaderPaneProps) {
  const dark = p.darkMode;
  const email = p.email;
  const [replies, setReplies] = useState<ReplyTexts>({});
  const [mode, setMode] = useState<ViewMode>('html');
  const [summary, setSummary] = useState<HeldSummary | null>(null);
  // The user's "Show more" (true) or "Show less" (false) for the summary shown; until
  // then the window's height decides.
  const [summaryOpened, setSummaryOpened] = useState<boolean | null>(null);
  // The summary shown, whole, would leave the message too little of the reading area:
  // until the user asks for it, it shows folded, at every height.
  const [summaryCrowds, setSummaryCrowds] = useState(false);
  const onSummaryCrowds = useCallback(() => setSummaryCrowds(true), []);
  const readingArea = useRef<HTMLDivElement>(null);
  const windowHeight = useWindowHeight();
  const [summarizing, setSummarizing] = useState(false);
  const [drafting, setDrafting] = useState(false);
  const [menu, setMenu] = useState<OpenMenu>(null);
  const [unsubscribed, setUnsubscribed] = useState(false);
  const [added, setAdded] = useState<Record<string, boolean>>({});
  const [unfolding, setUnfolding] = useState<Record<string, boolean>>({});
  const [notice, setNotice] = useState<ReplyNotice | null>(null);
  // The replies as last set, read when an answer arrives: what the user typed meanwhile.
  const repliesRef = useRef(replies);
  repliesRef.current = replies;
  const textareaRef = useRef<HTMLTextAreaElement>(null);
  const shownId = useRef<string | null>(null);
  shownId.current = email?.id ?? null;

  // The pane's timers and late answers must not touch a pane that has gone away.
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // Escape closes whichever menu of the pane is open.
  useEffect(() => {
    if (menu === null) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setMenu(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [menu]);

  const toggleMenu = (which: Exclude<OpenMenu, null>) =>
    setMenu((open) => (open === which ? null : which));

  const setReplyFor = useCallback((emailId: string, text: string) => {
    repliesRef.current = withReplyText(repliesRef.current, emailId, text);
    setReplies((r) => withReplyText(r, emailId, text));
    // An offered answer stays through typing: only its buttons take it away.
    setNotice((n) => (n?.emailId === emailId && n.offered === undefined ? null : n));
  }, []);

  // Focus follows the user into the reply once the box holds the start of one.
  const focusReply = (emailId: string) => {
    if (shownId.current !== emailId) return;
    requestAnimationFrame(() => textareaRef.current?.focus());
  };

  // Each test reads the whole body, tens of milliseconds over one of megabytes: done
  // once a message, not on every render of the pane. A body that large is tested in a
  // render of its own after the pane is drawn, so the window answers in between; its
  // Unsubscribe button stays hidden until then, never offering the wrong action.
  // A stored record may lack a body field altogether.
  const source: string = (email ? unsubscribeSource(email) : '') ?? '';
  const bodyText: string = email?.bodyText ?? '';
  const deferredSource = useDeferredValue(source, '');
  const deferredText = useDeferredValue(bodyText, '');
  const tested =
    Math.max(source.length, bodyText.length) <= testedAtOnceLength ||
    (deferredSource === source && deferredText === bodyText);
  const link = useMemo(() => (tested ? findUnsubscribeLink(source) : null), [tested, source]);
  const category = email?.category ?? '';
  const subject = email?.subject ?? '';
  const unsubscribeShown = useMemo(
    () => tested && showsUnsubscribe({ category, bodyText, subject }, link),
    [tested, category, bodyText, subject, link],
  );

  if (!email) {
    return (
      <section
        aria-label="Reader"
        className={`flex min-w-0 flex-1 flex-col items-center justify-center gap-2 px-6 text-center ${
          dark ? 'bg-slate-950 text-slate-300' : 'bg-white text-slate-600'
        }`}
      >
        <MailOpen size={36} className="opacity-40" />
        <h2 className="text-sm font-semibold">No message selected</h2>
        <p className="text-xs opacity-70">
          Select an email from the list to preview the conversation.
        </p>
      </section>
    );
  }

  const text = replyTextFor(replies, email.id);
  const thread = email.threadMessages ?? [];
  const receipt = email.readReceipt;

  const onSummarize = () => {
    if (summary) return setSummary(null);
    const source = email;
    setSummarizing(true);
    summarizeEmail(source, p.ollamaConfig)
      .then((s) => {
        if (!alive.current) return;
        setSummaryOpened(null);
        setSummaryCrowds(false);
        setSummary({
          summary: s.summary,
          actionItems: s.actionItems,
          urgency: s.urgency,
          modelName: s.modelName,
          tokenSpeed: s.tokenSpeed,
          isSimulated: s.isSimulated,
          shortfall: s.shortfall,
          emailId: source.id,
          accountId: source.accountId,
        });
      })
      .catch(() => undefined)
      .finally(() => alive.current && setSummarizing(false));
  };

  const folded = summary !== null && summaryFolded(summaryOpened, windowHeight, summaryCrowds);

  const onAddTask = (index: number) => {
    // Sample items (no model gave a text) are never saved as tasks.
    if (!p.onAddTask || !summary || summary.isSimulated) return;
    p.onAddTask(actionItemTask(summary, index, new Date()));
    const item = summary.actionItems[index];
    setAdded((a) => ({ ...a, [item]: true }));
  };

  /**
   * Puts an answer asked for with the reply `before` into the reply, unless the reply
   * changed meanwhile: then what the user typed stays and the answer is offered.
   */
  const placeReplyAnswer = (
    emailId: string,
    before: string,
    answer: { text: string; isSimulated: boolean; shortfall?: AiShortfall },
    notInserted: string,
  ) => {
    const placed = placeAnswer(before, answer, replyTextFor(repliesRef.current, emailId));
    if (placed.kind === 'kept') {
      setNotice({ emailId, text: keptNotice(placed.shortfall) });
    } else if (placed.kind === 'changed') {
      setNotice({ emailId, text: notInserted, offered: placed.text });
    } else {
      setReplyFor(emailId, placed.text);
      // Canned text in an empty box is said to be what it is.
      if (placed.kind === 'sample') {
        setNotice({ emailId, text: sampleNoteFor(placed.shortfall) });
      }
      focusReply(emailId);
    }
  };

  const onTone = (tone: ReplyTone) => {
    const source = email;
    const before = text;
    setMenu(null);
    setDrafting(true);
    draftReply(source, tone, '', p.ollamaConfig)
      .then((draft) => {
        if (!alive.current) return;
        placeReplyAnswer(
          source.id,
          before,
          { text: draft.replyText, isSimulated: draft.isSimulated, shortfall: draft.shortfall },
          draftNotInsertedNotice,
        );
      })
      .catch(() => undefined)
      .finally(() => alive.current && setDrafting(false));
  };

  const onPolish = (polishMode: RewriteMode) => {
    if (text.trim() === '') return;
    const source = email;
    const draft = text;
    setMenu(null);
    setDrafting(true);
    rewriteDraft(draft, polishMode, p.ollamaConfig)
      .then((result) => {
        if (!alive.current) return;
        placeReplyAnswer(source.id, draft, result, polishNotInsertedNotice);
      })
      .catch(() => undefined)
      .finally(() => alive.current && setDrafting(false));
  };

  const shownNotice = notice?.emailId === email.id ? notice : null;
  const insertOffered = () => {
    if (shownNotice?.offered === undefined) return;
    setNotice(null);
    setReplyFor(email.id, withOfferBelow(text, shownNotice.offered));
    focusReply(email.id);
  };

  const onTemplate = (template: Template) => {
    setReplyFor(email.id, fillTemplateVariables(template.body, email, ownerName));
    setMenu(null);
    focusReply(email.id);
  };

  const onSend = () => {
    if (text.trim() === '') return;
    p.onSendQuickReply(email, text);
    setReplyFor(email.id, '');
  };

  const onUnsubscribe = () => {
    if (link === null) return p.onMoveToJunk(email.id, true);
    (p.openUrl ?? openExternalUrl)(link).then(
      () => {
        if (!alive.current) return;
        setUnsubscribed(true);
        setTimeout(() => alive.current && setUnsubscribed(false), unsubscribedMarkMs);
      },
      () => undefined,
    );
  };

  return (
    <section
      aria-label="Reader"
      data-testid="reader-pane"
      className={`flex min-w-0 flex-1 flex-col overflow-hidden ${dark ? 'bg-slate-950 text-slate-100' : 'bg-white text-slate-900'}`}
    >
      <ReaderHeader
        dark={dark}
        email={email}
        modelName={p.ollamaConfig.selectedModel}
        summaryShown={summary !== null}
        summarizing={summarizing}
        onSummarize={onSummarize}
        onReply={() => p.onOpenFullComposer(email)}
        onForward={() => p.onForward(email)}
        junkMenuOpen={menu === 'junk'}
        onToggleJunkMenu={() => toggleMenu('junk')}
        moreMenuOpen={menu === 'more'}
        onToggleMoreMenu={() => toggleMenu('more')}
        onMoveToJunk={(block) => {
          setMenu(null);
          p.onMoveToJunk(email.id, block);
        }}
        onDelete={() => {
          setMenu(null);
          p.onDeleteEmail(email.id);
        }}
        unsubscribe={{
          shown: unsubscribeShown,
          link,
          done: unsubscribed,
          // The menu stays open: its entry shows the unsubscribed mark.
          onClick: onUnsubscribe,
        }}
        subjectLines={subjectLines(windowHeight)}
        summaryLine={
          summary &&
          folded && (
            <SummaryLine dark={dark} summary={summary} onOpen={() => setSummaryOpened(true)} />
          )
        }
      />
      <div
        ref={readingArea}
        data-testid="reading-area"
        className="min-h-0 flex-1 space-y-3 overflow-y-auto px-4 py-3"
      >
        {summary && !folded && (
          <SummaryPanel
            dark={dark}
            summary={summary}
            added={added}
            onAddTask={onAddTask}
            onFold={() => setSummaryOpened(false)}
            readingArea={readingArea}
            onCrowds={onSummaryCrowds}
          />
        )}
        {receipt?.requested && (
          <ReadReceiptPanel
            receipt={receipt}
            to={email.to}
            onConfirm={() => p.onConfirmReadReceipt(email.id)}
          />
        )}
        {thread.length > 0 ? (
          <ThreadMessages
            dark={dark}
            messages={thread}
            unfolding={unfolding}
            onUnfolding={setUnfolding}
            mode={mode}
            contacts={p.contacts}
          />
        ) : (
          <SingleMessage
            dark={dark}
            email={email}
            mode={mode}
            onMode={setMode}
            contacts={p.contacts}
          />
        )}
      </div>
      <QuickReplyBox
        dark={dark}
        text={text}
        onText={(t) => setReplyFor(email.id, t)}
        textareaRef={textareaRef}
        modelName={p.ollamaConfig.selectedModel}
        drafting={drafting}
        toneMenuOpen={menu === 'tone'}
        onToggleToneMenu={() => toggleMenu('tone')}
        onTone={onTone}
        onPolish={onPolish}
        templateMenuOpen={menu === 'template'}
        onToggleTemplateMenu={() => toggleMenu('template')}
        templates={p.templates}
        onTemplate={onTemplate}
        onClear={() => setReplyFor(email.id, '')}
        onFullComposer={() => p.onOpenFullComposer(email)}
        onSend={onSend}
        notice={shownNotice?.text ?? null}
        offer={
          shownNotice?.offered === undefined
            ? null
            : { onInsert: insertOffered, onDismiss: () => setNotice(null) }
        }
        foldable={replyFoldable(windowHeight)}
      />
    </section>
  );
}
