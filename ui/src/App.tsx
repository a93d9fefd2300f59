// The page's root: its state (the workspace in useWorkspace), the start-up calls, the
// shortcuts, the toasts and the wiring of every screen. What the mailbox operations do
// lives in mailboxActions.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { probeMesh, sendEmail, syncImapAccount } from './bridge/commands';
import { toUiEmail } from './bridge/toUiEmail';
import ScreenBoundary from './components/ScreenBoundary';
import { categorizeAll } from './mail/categorize';
import {
  confirmReadReceipt,
  countInFolder,
  emptiedToast,
  emptyFolder,
  emptyFolderTexts,
  findEmail,
  folderCounts,
  moveEmail,
  moveToJunk,
  reclassifyEmail,
  selectEmail,
  sendComposedEmail,
  sendQuickReply,
  syncAccount,
  syncAllAccounts,
  testNotificationEmail,
  noNotificationToast,
  togglePin,
  toggleStar,
  trashEmail,
  undoTrash,
  type EmptyableFolder,
  type MailboxEffects,
  type OutgoingMessage,
} from './mail/mailboxActions';
import { runRules } from './mail/rules';
import AccountManager from './screens/accounts/AccountManager';
import AccountWizard from './screens/accounts/AccountWizard';
import EmptyFolderDialog from './screens/app/EmptyFolderDialog';
import Footer from './screens/app/Footer';
import ReplaceDraftDialog from './screens/app/ReplaceDraftDialog';
import SavingOffNotice from './screens/app/SavingOffNotice';
import Toast from './screens/app/Toast';
import {
  aiDraftFields,
  contactFields,
  emptyComposer,
  forwardFields,
  fullReplyFields,
  notificationFields,
  replyFields,
  templateFields,
  type ComposerFields,
} from './screens/app/composerOpeners';
import { makeRecordCallbacks } from './screens/app/recordCallbacks';
import { modalDialogShown, shortcutFor, suppressesDefault } from './screens/app/shortcuts';
import { useAi } from './screens/app/useAi';
import { useComposerOpening } from './screens/app/useComposerOpening';
import { useDialogs } from './screens/app/useDialogs';
import { useToast } from './screens/app/useToast';
import AiSettingsDialog from './screens/aiSettings/AiSettingsDialog';
import Composer from './screens/composer/Composer';
import MailView from './screens/mail/MailView';
import RulesEditor from './screens/rules/RulesEditor';
import MeshWindow from './screens/monitor/MeshWindow';
import SignatureEditor from './screens/signatures/SignatureEditor';
import NotificationCard from './screens/notifications/NotificationCard';
import ShortcutsDialog from './screens/notifications/ShortcutsDialog';
import Sidebar, { type Module } from './screens/Sidebar';
import CalendarView from './screens/calendar/CalendarView';
import ContactsView from './screens/contacts/ContactsView';
import TasksView from './screens/tasks/TasksView';
import TemplatesView from './screens/templates/TemplatesView';
import TopBar from './screens/TopBar';
import { useWorkspace } from './screens/app/useWorkspace';
import type { StartupModal } from './workspace/load';
import type { Account, Email, Template } from './workspace/types';

export const categorizeDelayMs = 750;

export default function App() {
  const [darkMode, setDarkMode] = useState(true);
  const [activeModule, setActiveModule] = useState<string>('mail');
  const [selectedAccountId, setSelectedAccountId] = useState('all');
  const [selectedFolder, setSelectedFolder] = useState('inbox');
  const [activeCategory, setActiveCategory] = useState('all');
  const [isCategorizing, setIsCategorizing] = useState(false);
  const [searchQuery, setSearchQuery] = useState('');
  const { dialogs, openNames, openDialog, closeDialog, toggleDialog } = useDialogs();
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [emptyTarget, setEmptyTarget] = useState<EmptyableFolder | null>(null);
  const [isSyncing, setIsSyncing] = useState(false);
  const [lastSyncText, setLastSyncText] = useState('Ready');
  const [memoryMb, setMemoryMb] = useState(28.4);
  const [serviceText, setServiceText] = useState('Kestle Mesh Active');
  const [notification, setNotification] = useState<{ email: Email } | null>(null);
  const { toast, toastTone, toastOffersUndo, alert, showToast, showAlert, clearToast } = useToast();
  const { aiConfig, setAiConfig, aiPanelOpen, toggleAiPanel, probeDefaultServer, selectModel } =
    useAi(showToast);

  // Work queued for the next task; whatever is still queued when the page goes away
  // is dropped with it.
  const queued = useRef(new Set<ReturnType<typeof setTimeout>>());
  const later = useCallback((work: () => void) => {
    const timer = setTimeout(() => {
      queued.current.delete(timer);
      work();
    }, 0);
    queued.current.add(timer);
  }, []);
  useEffect(() => {
    const pending = queued.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const openStartupModal = useCallback(
    (modal: StartupModal) => openDialog(modal === 'mesh' ? 'monitor' : 'aiSettings'),
    [openDialog],
  );
  const { root, setRoot, rootRef, loaded, savingOffNotice } = useWorkspace({
    showAlert,
    openStartupModal,
    later,
  });

  const selectedEmail = findEmail(root, root.selectedEmailId);

  // Theme: a class on <html> for the style sheet, and the same on App's own element.
  useEffect(() => {
    const html = document.documentElement;
    html.classList.toggle('dark', darkMode);
    html.classList.toggle('light', !darkMode);
  }, [darkMode]);

  const effects: MailboxEffects = useMemo(
    () => ({
      update: setRoot,
      setSyncing: setIsSyncing,
      setLastSyncText,
      toast: showToast,
      syncImapAccount,
      sendEmail,
      toUiEmail,
    }),
    [showToast],
  );

  // Start-up: three calls at once (the workspace load above), none waiting for
  // another; never repeated.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;

    probeDefaultServer();

    probeMesh().then(
      (status) => {
        if (!status) return;
        setMemoryMb(status.rss_mb);
        setServiceText(`Kestle Mesh: ${status.online_count}/${status.total_count} Online`);
      },
      () => undefined,
    );
  }, [probeDefaultServer]);

  const { accounts, emails, contacts } = root;

  const syncStarted = useRef(false);
  const triggerSync = useCallback(() => {
    void syncAllAccounts(effects, rootRef.current.accounts);
  }, [effects]);
  useEffect(() => {
    if (!loaded || syncStarted.current) return;
    syncStarted.current = true;
    // Queued behind the first save's task, so the seeds are saved before any sync.
    later(triggerSync);
  }, [loaded, later, triggerSync]);

  // Composer openers. None replaces what the user wrote in the open composer unasked.
  const openComposer = useCallback(() => openDialog('composer'), [openDialog]);
  const closeComposer = useCallback(() => closeDialog('composer'), [closeDialog]);
  const composerOpening = useComposerOpening({
    isOpen: dialogs.composer,
    open: openComposer,
    close: closeComposer,
    showToast,
    later,
  });
  const { composerFields, composerEdits, openComposerWith } = composerOpening;
  const current = () => findEmail(rootRef.current, rootRef.current.selectedEmailId);
  const fromSelected = (verb: string, fields: (e: Email) => ComposerFields) => () => {
    const e = current();
    if (!e) return showToast(`Please select a conversation from the list to ${verb}.`);
    openComposerWith(fields(e));
  };
  const openers = {
    onOpenComposer: () => openComposerWith(emptyComposer),
    onReply: fromSelected('reply', replyFields),
    onForward: fromSelected('forward', forwardFields),
    onForwardEmail: (e: Email) => openComposerWith(forwardFields(e)),
    onOpenFullComposer: (e: Email) => openComposerWith(fullReplyFields(e)),
    onOpenComposerWithRecipient: (address: string) => openComposerWith(contactFields(address)),
    onInsertReplyText: (draft: string) =>
      openComposerWith(aiDraftFields(current(), draft), 'Draft inserted into message composer.'),
    onInsertTemplate: (t: Template) =>
      openComposerWith(
        templateFields(t, current()),
        `Template "${t.title}" inserted into composer.`,
      ),
    onNotificationComposer: (e: Email) => openComposerWith(notificationFields(e)),
  };

  // Mailbox actions for the screens.
  const withSelected = (message: string, action: (id: string) => void) => () => {
    const id = rootRef.current.selectedEmailId;
    if (id === null || !findEmail(rootRef.current, id)) return showToast(message);
    action(id);
  };
  const archive = (id: string) => {
    setRoot((s) => moveEmail(s, id, 'archive'));
    showToast('Email moved to Archive.');
  };
  const trash = (id: string) => {
    if (!findEmail(rootRef.current, id)) return;
    setRoot((s) => trashEmail(s, id));
    showToast('Email moved to Trash.', { undo: true });
  };
  const mailbox = {
    onSelectEmail: (id: string) => setRoot((s) => selectEmail(s, id)),
    onToggleStar: (id: string) => setRoot((s) => toggleStar(s, id)),
    onTogglePin: () => {
      if (rootRef.current.selectedEmailId === null) return;
      setRoot(togglePin);
      showToast('Conversation pin state updated.');
    },
    onArchive: withSelected('Please select a conversation to archive.', archive),
    onDelete: withSelected('Please select a conversation to delete.', trash),
    onDeleteEmail: trash,
    onUndo: () => {
      setRoot(undoTrash);
      clearToast();
    },
    onMoveToJunk: (id: string, block: boolean) => {
      const e = findEmail(rootRef.current, id);
      if (!e) return;
      setRoot((s) => moveToJunk(s, id, block));
      showToast(
        block
          ? `Moved to Junk & blocked sender <${e.from.email.toLowerCase().trim()}> from Inbox.`
          : 'Email moved to Junk / Spam.',
      );
    },
    onReclassifyEmail: (id: string, category: string) => {
      setRoot((s) => reclassifyEmail(s, id, category));
      showToast(`Conversation reassigned to ${category.toUpperCase()}.`);
    },
    onConfirmReadReceipt: (id: string) => {
      setRoot((s) => confirmReadReceipt(s, id));
      showToast('Read confirmation acknowledged: Recipient opened message.');
    },
    onRunAutoCategorize: () => {
      setIsCategorizing(true);
      setTimeout(() => {
        setRoot((s) => ({ ...s, emails: categorizeAll(s.emails) }));
        setIsCategorizing(false);
        showToast(
          'AI Classification Complete: Automatically categorized emails into Primary, Updates, Social, and Promotions.',
        );
      }, categorizeDelayMs);
    },
    onRunRulesNow: () => {
      // The toast reports the run on the list as shown; the lists are replaced from the
      // state current when the update applies, with the same clock.
      const now = new Date();
      const shown = rootRef.current;
      const { totalMatches } = runRules(shown.emails, shown.rules, now);
      setRoot((cur) => {
        const result = runRules(cur.emails, cur.rules, now);
        return { ...cur, emails: result.updatedEmails, rules: result.updatedRules };
      });
      showToast(
        `Rules processed: Evaluated across ${shown.emails.length} emails with ${totalMatches} actions applied.`,
      );
    },
    requestEmpty: (folder: EmptyableFolder) => {
      if (countInFolder(rootRef.current.emails, folder) === 0)
        return showToast(emptyFolderTexts[folder].already);
      setEmptyTarget(folder);
    },
    confirmEmpty: () => {
      if (emptyTarget === null) return;
      const { purged } = emptyFolder(rootRef.current, emptyTarget);
      setRoot((s) => emptyFolder(s, emptyTarget).state);
      showToast(emptiedToast(emptyTarget, purged));
      setEmptyTarget(null);
    },
    onTestNotification: () => {
      const e = testNotificationEmail(rootRef.current.emails, rootRef.current.accounts);
      if (e) setNotification({ email: e });
      else showToast(noNotificationToast);
    },
    onSyncAccount: (account: Account) => void syncAccount(effects, account),
    onSendEmail: (message: OutgoingMessage) =>
      void sendComposedEmail(effects, rootRef.current.accounts, message),
    onSendQuickReply: (e: Email, text: string) =>
      void sendQuickReply(effects, rootRef.current.accounts, e, text),
  };

  const records = makeRecordCallbacks({
    update: setRoot,
    current: () => rootRef.current,
    toast: showToast,
    onAccountRemoved: (id) => setSelectedAccountId((cur) => (cur === id ? 'all' : cur)),
  });

  const windowButtons = {
    onMinimizeWindow: () =>
      showToast('Kestle Pendrel went to the system tray and keeps running in the background.'),
    onCloseWindow: () => showToast('Application minimized to Linux tray. Daemon active.'),
    onMaximizeWindow: () => {
      if (document.fullscreenElement) {
        document.exitFullscreen?.().catch(() => undefined);
        showToast('Window restored to normal size.');
      } else {
        document.documentElement.requestFullscreen?.().catch(() => undefined);
        showToast('Window maximized to desktop view.');
      }
    },
  };

  // One key handler for the whole page; it reads the latest state through refs.
  const keyActions = useRef<Record<string, () => void>>({});
  keyActions.current = {
    // An open composer keeps what is being typed: the key never empties it.
    compose: () => !dialogs.composer && openers.onOpenComposer(),
    shortcuts: () => openDialog('shortcuts'),
    toggleMonitor: () => toggleDialog('monitor'),
    toggleAiSettings: () => toggleDialog('aiSettings'),
    mail: () => setActiveModule('mail'),
    calendar: () => setActiveModule('calendar'),
    contacts: () => setActiveModule('contacts'),
    archive: () => rootRef.current.selectedEmailId !== null && mailbox.onArchive(),
    trash: () => rootRef.current.selectedEmailId !== null && mailbox.onDelete(),
  };
  const shownDialogs = useRef<string[]>([]);
  shownDialogs.current = [...openNames];
  if (emptyTarget !== null) shownDialogs.current.push('emptyFolder');
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const shown = [...shownDialogs.current, ...(modalDialogShown() ? ['page'] : [])];
      const action = shortcutFor(event, shown);
      if (!action) return;
      if (suppressesDefault.has(action)) event.preventDefault();
      keyActions.current[action]();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const counts = useMemo(() => folderCounts(emails), [emails]);

  // Screens of later work read these through the same names; kept here so the root
  // owns every flag and callback from the start.
  void [notification, setNotification, composerFields, records, closeDialog];

  // Keyed by module: each module shows a sidebar of its own, with fresh folding flags.
  const sidebar = (
    <ScreenBoundary name="The sidebar" darkMode={darkMode} key={activeModule}>
      <Sidebar
        darkMode={darkMode}
        accounts={accounts}
        selectedFolder={selectedFolder}
        onSelectFolder={setSelectedFolder}
        selectedAccountId={selectedAccountId}
        onSelectAccount={setSelectedAccountId}
        activeModule={activeModule}
        onSelectModule={(m: Module) => setActiveModule(m)}
        onOpenNewAccountModal={() => openDialog('accountWizard')}
        onEmptyTrash={() => mailbox.requestEmpty('trash')}
        onEmptyJunk={() => mailbox.requestEmpty('junk')}
        onOpenComposer={openers.onOpenComposer}
        counts={counts}
        collapsed={sidebarCollapsed}
        onToggleCollapse={() => setSidebarCollapsed((c) => !c)}
      />
    </ScreenBoundary>
  );

  const knownModules = ['mail', 'calendar', 'contacts', 'tasks', 'templates'];
  let main;
  if (!knownModules.includes(activeModule)) {
    main = (
      <div className="flex flex-1 items-center justify-center">
        <button
          type="button"
          onClick={() => setActiveModule('mail')}
          className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white"
        >
          Return to Mail
        </button>
      </div>
    );
  } else if (activeModule === 'mail') {
    main = (
      <MailView
        darkMode={darkMode}
        root={root}
        sidebar={sidebar}
        selectedAccountId={selectedAccountId}
        selectedFolder={selectedFolder}
        searchQuery={searchQuery}
        activeCategory={activeCategory}
        setActiveCategory={setActiveCategory}
        isCategorizing={isCategorizing}
        aiConfig={aiConfig}
        onSelectModel={selectModel}
        onOpenAiSettings={() => openDialog('aiSettings')}
        aiPanelOpen={aiPanelOpen}
        onToggleAiPanel={toggleAiPanel}
        onAddTask={records.onAddTaskFromMessage}
        mailbox={mailbox}
        openers={openers}
      />
    );
  } else if (activeModule === 'calendar') {
    main = (
      <>
        {sidebar}
        <ScreenBoundary name="The calendar" darkMode={darkMode} resetKey={root.events}>
          <CalendarView
            darkMode={darkMode}
            events={root.events}
            onAddEvent={records.onAddEvent}
            onTriggerSync={triggerSync}
            isSyncing={isSyncing}
          />
        </ScreenBoundary>
      </>
    );
  } else if (activeModule === 'contacts') {
    main = (
      <>
        {sidebar}
        <ScreenBoundary name="The contacts view" darkMode={darkMode} resetKey={contacts}>
          <ContactsView
            darkMode={darkMode}
            contacts={contacts}
            onAddContact={records.onAddContact}
            onImportContacts={records.onImportContacts}
            onUpdateContact={records.onUpdateContact}
            onDeleteContact={records.onDeleteContact}
            onOpenComposerWithRecipient={openers.onOpenComposerWithRecipient}
            onTriggerSync={triggerSync}
            isSyncing={isSyncing}
          />
        </ScreenBoundary>
      </>
    );
  } else if (activeModule === 'tasks') {
    main = (
      <>
        {sidebar}
        <ScreenBoundary name="The tasks view" darkMode={darkMode} resetKey={root.tasks}>
          <TasksView
            darkMode={darkMode}
            tasks={root.tasks}
            accounts={accounts}
            onAddTask={records.onAddTask}
            onUpdateTask={records.onUpdateTask}
            onDeleteTask={records.onDeleteTask}
            onToggleComplete={records.onToggleComplete}
          />
        </ScreenBoundary>
      </>
    );
  } else if (activeModule === 'templates') {
    main = (
      <>
        {sidebar}
        <ScreenBoundary name="The templates view" darkMode={darkMode} resetKey={root.templates}>
          <TemplatesView
            darkMode={darkMode}
            templates={root.templates}
            accounts={accounts}
            onAddTemplate={records.onAddTemplate}
            onUpdateTemplate={records.onUpdateTemplate}
            onDeleteTemplate={records.onDeleteTemplate}
            onInsertTemplate={openers.onInsertTemplate}
          />
        </ScreenBoundary>
      </>
    );
  } else {
    main = (
      <>
        {sidebar}
        <div className="min-w-0 flex-1" data-testid={activeModule + '-area'} />
      </>
    );
  }

  return (
    <div
      className={`${darkMode ? 'dark bg-slate-950 text-slate-100' : 'light bg-slate-100 text-slate-900'} flex h-screen w-screen flex-col overflow-hidden`}
      data-module={activeModule}
      data-open-dialogs={openNames.join(' ')}
    >
      <ScreenBoundary name="The top bar" darkMode={darkMode} strip>
        <TopBar
          darkMode={darkMode}
          setDarkMode={setDarkMode}
          selectedEmail={selectedEmail}
          onOpenComposer={openers.onOpenComposer}
          onOpenNewEvent={() => setActiveModule('calendar')}
          onOpenNewContact={() => setActiveModule('contacts')}
          onOpenNewTask={() => setActiveModule('tasks')}
          onTriggerSync={triggerSync}
          isSyncing={isSyncing}
          onReply={openers.onReply}
          onForward={openers.onForward}
          onArchive={mailbox.onArchive}
          onDelete={mailbox.onDelete}
          onTogglePin={mailbox.onTogglePin}
          onOpenMeshWindow={() => openDialog('monitor')}
          onOpenSyncModal={() => openDialog('accountManager')}
          onOpenShortcuts={() => openDialog('shortcuts')}
          onOpenRulesModal={() => openDialog('rules')}
          onOpenSignaturesModal={() => openDialog('signatures')}
          searchQuery={searchQuery}
          setSearchQuery={setSearchQuery}
          ollamaConfig={aiConfig}
          onSelectOllamaModel={selectModel}
          onOpenOllamaSettings={() => openDialog('aiSettings')}
          {...windowButtons}
        />
      </ScreenBoundary>
      <main className="relative flex min-h-0 min-w-0 flex-1">{main}</main>
      <SavingOffNotice darkMode={darkMode} text={savingOffNotice} />
      <ScreenBoundary name="The footer" darkMode={darkMode} strip>
        <Footer
          darkMode={darkMode}
          memoryMb={memoryMb}
          modelName={aiConfig.selectedModel}
          aiConnected={aiConfig.isConnected}
          serviceText={serviceText}
          lastSyncText={lastSyncText}
          onOpenAiSettings={() => openDialog('aiSettings')}
          onOpenMonitor={() => openDialog('monitor')}
          onTestNotification={mailbox.onTestNotification}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The composer"
        darkMode={darkMode}
        onClose={() => closeDialog('composer')}
      >
        <Composer
          darkMode={darkMode}
          isOpen={dialogs.composer}
          onClose={() => closeDialog('composer')}
          accounts={accounts}
          templates={root.templates}
          initialRecipient={composerFields.to}
          initialSubject={composerFields.subject}
          initialBody={composerFields.body}
          ollamaConfig={aiConfig}
          signatures={root.signatures}
          signatureAssignments={root.signatureAssignments}
          onOpenSignaturesSettings={() => openDialog('signatures')}
          onSendEmail={mailbox.onSendEmail}
          editsProbe={composerEdits}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The draft question"
        darkMode={darkMode}
        onClose={composerOpening.keepDraft}
      >
        <ReplaceDraftDialog
          darkMode={darkMode}
          shown={composerOpening.replaceQuestionShown}
          onKeep={composerOpening.keepDraft}
          onReplace={composerOpening.replaceDraft}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The signature editor"
        darkMode={darkMode}
        onClose={() => closeDialog('signatures')}
      >
        <SignatureEditor
          darkMode={darkMode}
          isOpen={dialogs.signatures}
          onClose={() => closeDialog('signatures')}
          accounts={accounts}
          signatures={root.signatures}
          assignments={root.signatureAssignments}
          onSaveSignature={records.onSaveSignature}
          onDeleteSignature={records.onDeleteSignature}
          onUpdateAssignments={records.onUpdateAssignments}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The AI settings"
        darkMode={darkMode}
        onClose={() => closeDialog('aiSettings')}
      >
        <AiSettingsDialog
          darkMode={darkMode}
          isOpen={dialogs.aiSettings}
          onClose={() => closeDialog('aiSettings')}
          config={aiConfig}
          onUpdateConfig={setAiConfig}
          onSelectModel={selectModel}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The rules editor"
        darkMode={darkMode}
        onClose={() => closeDialog('rules')}
      >
        <RulesEditor
          darkMode={darkMode}
          isOpen={dialogs.rules}
          onClose={() => closeDialog('rules')}
          rules={root.rules}
          emails={root.emails}
          onSaveRule={records.onSaveRule}
          onDeleteRule={records.onDeleteRule}
          onToggleRule={records.onToggleRule}
          onRunRulesNow={mailbox.onRunRulesNow}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The service monitor"
        darkMode={darkMode}
        onClose={() => closeDialog('monitor')}
      >
        <MeshWindow
          darkMode={darkMode}
          isOpen={dialogs.monitor}
          onClose={() => closeDialog('monitor')}
          initialTab="mesh"
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The empty-folder question"
        darkMode={darkMode}
        onClose={() => setEmptyTarget(null)}
      >
        <EmptyFolderDialog
          darkMode={darkMode}
          target={emptyTarget}
          onCancel={() => setEmptyTarget(null)}
          onConfirm={mailbox.confirmEmpty}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The account wizard"
        darkMode={darkMode}
        onClose={() => closeDialog('accountWizard')}
      >
        <AccountWizard
          darkMode={darkMode}
          isOpen={dialogs.accountWizard}
          onClose={() => closeDialog('accountWizard')}
          onAddAccount={records.onAddAccount}
          accounts={accounts}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The account manager"
        darkMode={darkMode}
        onClose={() => closeDialog('accountManager')}
      >
        <AccountManager
          darkMode={darkMode}
          isOpen={dialogs.accountManager}
          onClose={() => closeDialog('accountManager')}
          accounts={accounts}
          onUpdateAccount={records.onUpdateAccount}
          onDeleteAccount={records.onDeleteAccount}
          onAddNew={() => {
            closeDialog('accountManager');
            openDialog('accountWizard');
          }}
          onSyncAccount={mailbox.onSyncAccount}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The shortcuts list"
        darkMode={darkMode}
        onClose={() => closeDialog('shortcuts')}
      >
        <ShortcutsDialog
          darkMode={darkMode}
          isOpen={dialogs.shortcuts}
          onClose={() => closeDialog('shortcuts')}
        />
      </ScreenBoundary>
      <ScreenBoundary
        name="The notification"
        darkMode={darkMode}
        onClose={() => setNotification(null)}
      >
        <NotificationCard
          darkMode={darkMode}
          notification={notification}
          onClose={() => setNotification(null)}
          onSendQuickReply={mailbox.onSendQuickReply}
          onOpenComposer={openers.onNotificationComposer}
        />
      </ScreenBoundary>
      <Toast
        darkMode={darkMode}
        text={toast}
        tone={toastTone}
        alert={alert}
        onUndo={toastOffersUndo && root.lastTrashed ? mailbox.onUndo : undefined}
      />
    </div>
  );
}
