// The mail module's screen: its sidebar, the message list of the chosen folder, the
// reader of the selected message and the AI column, each behind its own boundary.
// The state is the root's; this view only lays it out and hands the callbacks on.

import { useMemo, type ReactNode } from 'react';
import type { AiConfig } from '../../ai/types';
import ScreenBoundary from '../../components/ScreenBoundary';
import {
  findEmail,
  visibleEmails,
  type EmptyableFolder,
  type RootState,
} from '../../mail/mailboxActions';
import type { Email, Task } from '../../workspace/types';
import AiPanel from '../aiPanel/AiPanel';
import MessageList, { type CategoryTab } from '../MessageList';
import ReaderPane from '../reader/ReaderPane';

/** What the mail view asks of the mailbox. */
export interface MailViewActions {
  onSelectEmail: (id: string) => void;
  onToggleStar: (id: string) => void;
  onReclassifyEmail: (id: string, category: string) => void;
  onRunAutoCategorize: () => void;
  onConfirmReadReceipt: (id: string) => void;
  onMoveToJunk: (id: string, block: boolean) => void;
  onDeleteEmail: (id: string) => void;
  onSendQuickReply: (email: Email, text: string) => void;
  requestEmpty: (folder: EmptyableFolder) => void;
}

/** The composer openings the mail view offers. */
export interface MailViewOpeners {
  onOpenFullComposer: (email: Email) => void;
  onForwardEmail: (email: Email) => void;
  onInsertReplyText: (draft: string) => void;
}

export interface MailViewProps {
  darkMode: boolean;
  root: RootState;
  /** The module's sidebar, built by the root, which every module shares. */
  sidebar: ReactNode;
  selectedAccountId: string;
  selectedFolder: string;
  searchQuery: string;
  activeCategory: string;
  setActiveCategory: (category: CategoryTab) => void;
  isCategorizing: boolean;
  aiConfig: AiConfig;
  onSelectModel: (name: string) => void;
  onOpenAiSettings: () => void;
  aiPanelOpen: boolean;
  onToggleAiPanel: () => void;
  onAddTask: (task: Task) => void;
  mailbox: MailViewActions;
  openers: MailViewOpeners;
}

export default function MailView(p: MailViewProps) {
  const { darkMode, root, mailbox, openers } = p;
  const { emails, contacts } = root;
  const selectedEmail = findEmail(root, root.selectedEmailId);
  const visible = useMemo(
    () => visibleEmails(emails, p.selectedAccountId, p.selectedFolder, p.searchQuery),
    [emails, p.selectedAccountId, p.selectedFolder, p.searchQuery],
  );

  return (
    <>
      {p.sidebar}
      <ScreenBoundary name="The message list" darkMode={darkMode} resetKey={visible}>
        <MessageList
          darkMode={darkMode}
          emails={visible}
          selectedEmailId={root.selectedEmailId}
          onSelectEmail={mailbox.onSelectEmail}
          onToggleStar={mailbox.onToggleStar}
          activeCategory={p.activeCategory}
          setActiveCategory={p.setActiveCategory}
          onReclassifyEmail={mailbox.onReclassifyEmail}
          onRunAutoCategorize={mailbox.onRunAutoCategorize}
          isCategorizing={p.isCategorizing}
          selectedFolder={p.selectedFolder}
          onEmptyTrash={() => mailbox.requestEmpty('trash')}
          onEmptyJunk={() => mailbox.requestEmpty('junk')}
          contacts={contacts}
        />
      </ScreenBoundary>
      <ScreenBoundary name="The reader pane" darkMode={darkMode} resetKey={selectedEmail}>
        <ReaderPane
          darkMode={darkMode}
          email={selectedEmail}
          templates={root.templates}
          ollamaConfig={p.aiConfig}
          onOpenFullComposer={openers.onOpenFullComposer}
          onForward={openers.onForwardEmail}
          onSendQuickReply={mailbox.onSendQuickReply}
          onAddTask={p.onAddTask}
          onOpenOllamaSettings={p.onOpenAiSettings}
          onConfirmReadReceipt={mailbox.onConfirmReadReceipt}
          onMoveToJunk={mailbox.onMoveToJunk}
          onDeleteEmail={mailbox.onDeleteEmail}
          contacts={contacts}
        />
      </ScreenBoundary>
      <ScreenBoundary name="The AI panel" darkMode={darkMode} resetKey={selectedEmail}>
        <AiPanel
          darkMode={darkMode}
          selectedEmail={selectedEmail}
          contacts={contacts}
          events={root.events}
          tasks={root.tasks}
          templates={root.templates}
          ollamaConfig={p.aiConfig}
          onSelectOllamaModel={p.onSelectModel}
          onOpenOllamaSettings={p.onOpenAiSettings}
          onInsertReplyText={openers.onInsertReplyText}
          onAddTask={p.onAddTask}
          isOpen={p.aiPanelOpen}
          onToggleOpen={p.onToggleAiPanel}
        />
      </ScreenBoundary>
    </>
  );
}
