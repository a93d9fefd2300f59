// The mail module's foldable right-hand column: a chat with the configured model about
// the selected message, one-click actions on it, and four tabs of related records.
// Results leave the panel only through App's callbacks.

import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import {
  CalendarDays,
  FileText,
  ListChecks,
  PanelRightClose,
  PanelRightOpen,
  Settings,
  UserRound,
} from 'lucide-react';
import { chatWithModel } from '../../ai/client';
import { draftReply, summarizeEmail, taskSeedsFrom } from '../../ai/emailTasks';
import type { AiConfig, ReplyTone } from '../../ai/types';
import type { CalendarEvent, Contact, Email, Task, Template } from '../../workspace/types';
import AgentTab from './AgentTab';
import { AgendaTab, ContactTab, TasksTab, TemplatesTab } from './InfoTabs';
import {
  chatContext,
  chatFailureText,
  greeting,
  insertedMarkMs,
  summaryText,
  taskFromSeed,
  sampleTasksText,
  tasksText,
  type PanelMessage,
} from './panelTexts';

export type PanelTab = 'ollama' | 'contact' | 'agenda' | 'tasks' | 'templates';

export interface AiPanelProps {
  darkMode: boolean;
  selectedEmail: Email | null;
  contacts: Contact[];
  events: CalendarEvent[];
  tasks: Task[];
  templates: Template[];
  ollamaConfig: AiConfig;
  onSelectOllamaModel: (name: string) => void;
  onOpenOllamaSettings: () => void;
  onInsertReplyText: (text: string) => void;
  onAddTask: (task: Task) => void;
  isOpen: boolean;
  onToggleOpen: () => void;
}

const titles: Record<PanelTab, string> = {
  ollama: 'Local Ollama Agent',
  contact: 'Contact Profile',
  agenda: 'Upcoming Agenda',
  tasks: 'Active Tasks',
  templates: 'Quick Templates',
};

interface TabButton {
  tab: PanelTab;
  icon: ReactNode;
  railTitle: string;
  barTitle: string;
}

const tabButtons: TabButton[] = [
  {
    tab: 'ollama',
    icon: <span aria-hidden>🦙</span>,
    railTitle: 'AI Agent',
    barTitle: 'Ollama Local AI Agent',
  },
  {
    tab: 'contact',
    icon: <UserRound size={15} />,
    railTitle: 'Contact',
    barTitle: 'Contact Profile',
  },
  {
    tab: 'agenda',
    icon: <CalendarDays size={15} />,
    railTitle: 'Agenda',
    barTitle: 'Agenda & Calendar',
  },
  { tab: 'tasks', icon: <ListChecks size={15} />, railTitle: 'Tasks', barTitle: 'Tasks' },
  { tab: 'templates', icon: <FileText size={15} />, railTitle: 'Templates', barTitle: 'Templates' },
];

// Below this window width the sidebar, the list and an unfolded column would leave the
// reader too narrow to read, so the unfolded column lies over the reader's right side
// instead of beside it, and narrowing the window past it folds the column.
const overlayClasses =
  'max-[1180px]:absolute max-[1180px]:inset-y-0 max-[1180px]:right-0 max-[1180px]:z-30 max-[1180px]:shadow-2xl';

export default function AiPanel(props: AiPanelProps) {
  const { darkMode, selectedEmail, ollamaConfig, isOpen, onToggleOpen } = props;
  const [tab, setTab] = useState<PanelTab>('ollama');
  const [input, setInput] = useState('');
  const [busy, setBusy] = useState(false);
  const [tone, setTone] = useState<ReplyTone>('professional');
  const [inserted, setInserted] = useState(false);
  // The conversation after the greeting; the greeting names the model in use at each render.
  const [messages, setMessages] = useState<PanelMessage[]>([]);

  // Read at the time of each call, so an answer is about the message selected then.
  const latest = useRef({ selectedEmail, ollamaConfig });
  latest.current = { selectedEmail, ollamaConfig };
  // Refuses a second request in the same tick, before the disabled buttons render.
  const busyRef = useRef(false);

  const run = useCallback(async (user: string, work: () => Promise<PanelMessage>) => {
    if (busyRef.current) return;
    busyRef.current = true;
    setBusy(true);
    setMessages((list) => [...list, { sender: 'user', text: user }]);
    try {
      const answer = await work();
      setMessages((list) => [...list, answer]);
    } catch (err) {
      // The model client turns every server failure into a simulated answer; reaching
      // here means the page itself failed, so the conversation says so.
      const reason = err instanceof Error && err.message ? ' (' + err.message + ')' : '';
      setMessages((list) => [
        ...list,
        {
          sender: 'assistant',
          text: chatFailureText + reason,
          model: latest.current.ollamaConfig.selectedModel,
        },
      ]);
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
  }, []);

  const send = () => {
    const text = input;
    if (text.trim() === '' || busyRef.current) return;
    setInput('');
    const { selectedEmail: email, ollamaConfig: config } = latest.current;
    void run(text, async () => {
      const answer = await chatWithModel(config, [
        { role: 'system', content: config.systemPrompt + '\n\n' + chatContext(email) },
        { role: 'user', content: text },
      ]);
      return {
        sender: 'assistant',
        text: answer.text,
        model: config.selectedModel,
        tokenSpeed: answer.tokenSpeed,
        sample: answer.shortfall,
      };
    });
  };

  const summarize = () => {
    const { selectedEmail: email, ollamaConfig: config } = latest.current;
    if (!email) return;
    void run('Summarize "' + email.subject + '"', async () => {
      const s = await summarizeEmail(email, config);
      return {
        sender: 'assistant',
        text: summaryText(s),
        model: s.modelName,
        tokenSpeed: s.tokenSpeed,
        actionType: 'summary',
        actionPayload: s.actionItems,
        sample: s.shortfall,
      };
    });
  };

  const extractTasks = () => {
    const { selectedEmail: email, ollamaConfig: config } = latest.current;
    if (!email) return;
    void run('Extract action items & tasks from "' + email.subject + '"', async () => {
      const summary = await summarizeEmail(email, config);
      const tasks = taskSeedsFrom(summary).map((seed) => taskFromSeed(seed, email));
      // Canned items are shown as what they are; they never become the user's tasks.
      if (!summary.isSimulated) for (const task of tasks) props.onAddTask(task);
      return {
        sender: 'assistant',
        text: summary.isSimulated ? sampleTasksText(tasks) : tasksText(tasks),
        model: config.selectedModel,
        actionType: 'tasks',
        sample: summary.shortfall,
      };
    });
  };

  const draft = (chosen: ReplyTone) => {
    const { selectedEmail: email, ollamaConfig: config } = latest.current;
    if (!email || busyRef.current) return;
    setTone(chosen);
    void run('Draft ' + chosen.toUpperCase() + ' reply to ' + email.from.name, async () => {
      const d = await draftReply(email, chosen, '', config);
      return {
        sender: 'assistant',
        text: d.replyText,
        model: d.modelName,
        tokenSpeed: d.tokenSpeed,
        actionType: 'reply',
        actionPayload: d.replyText,
        sample: d.shortfall,
      };
    });
  };

  const insertTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(insertTimer.current), []);
  const insert = (text: string) => {
    props.onInsertReplyText(text);
    setInserted(true);
    clearTimeout(insertTimer.current);
    insertTimer.current = setTimeout(() => setInserted(false), insertedMarkMs);
  };

  const surface = darkMode ? 'border-slate-800 bg-slate-900/60' : 'border-slate-200 bg-white';
  const hover = darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100';
  const activeTab = darkMode ? 'bg-orange-500/20 text-orange-300' : 'bg-orange-100 text-orange-700';

  if (!isOpen) {
    return (
      <aside
        data-testid="ai-panel"
        data-open="false"
        className={`flex w-[44px] shrink-0 flex-col items-center gap-1 border-l py-2 ${surface}`}
      >
        <button
          type="button"
          title="Open AI Agent (foldable sidebar)"
          onClick={onToggleOpen}
          className={`flex h-8 w-8 items-center justify-center rounded-lg text-lg ${hover}`}
        >
          <span aria-hidden>🦙</span>
        </button>
        <div
          className={`my-1 w-6 border-t ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
        />
        {tabButtons.map((b) => (
          <button
            key={b.tab}
            type="button"
            title={b.railTitle}
            aria-pressed={tab === b.tab}
            onClick={() => {
              setTab(b.tab);
              onToggleOpen();
            }}
            className={`flex h-8 w-8 items-center justify-center rounded-lg ${tab === b.tab ? activeTab : hover}`}
          >
            {b.icon}
          </button>
        ))}
        <button
          type="button"
          title="Expand Side Inspector"
          onClick={onToggleOpen}
          className={`mt-auto flex h-8 w-8 items-center justify-center rounded-lg ${hover}`}
        >
          <PanelRightOpen size={15} />
        </button>
      </aside>
    );
  }

  return (
    <aside
      data-testid="ai-panel"
      data-open="true"
      className={`flex w-64 shrink-0 flex-col border-l xl:w-72 ${surface} ${overlayClasses} ${
        darkMode ? 'max-[1180px]:bg-slate-900' : ''
      }`}
    >
      <div
        className={`flex h-11 shrink-0 items-center gap-2 border-b px-3 ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
      >
        <h2 className="min-w-0 flex-1 truncate text-sm font-semibold">{titles[tab]}</h2>
        {tab === 'ollama' && (
          <button
            type="button"
            title="Configure Ollama Models & Endpoint"
            onClick={props.onOpenOllamaSettings}
            className={`rounded-md p-1.5 ${hover}`}
          >
            <Settings size={14} />
          </button>
        )}
        <button
          type="button"
          title="Collapse Panel"
          onClick={onToggleOpen}
          className={`rounded-md p-1.5 ${hover}`}
        >
          <PanelRightClose size={14} />
        </button>
      </div>
      <div className="flex min-h-0 flex-1 flex-col">
        {tab === 'ollama' && (
          <AgentTab
            darkMode={darkMode}
            config={ollamaConfig}
            selectedEmail={selectedEmail}
            messages={[greeting(ollamaConfig.selectedModel), ...messages]}
            busy={busy}
            tone={tone}
            inserted={inserted}
            input={input}
            onInput={setInput}
            onSend={send}
            onSummarize={summarize}
            onExtractTasks={extractTasks}
            onDraft={draft}
            onInsert={insert}
            onSelectModel={props.onSelectOllamaModel}
            onOpenSettings={props.onOpenOllamaSettings}
          />
        )}
        {tab === 'contact' && (
          <ContactTab darkMode={darkMode} contacts={props.contacts} email={selectedEmail} />
        )}
        {tab === 'agenda' && <AgendaTab darkMode={darkMode} events={props.events} />}
        {tab === 'tasks' && <TasksTab darkMode={darkMode} tasks={props.tasks} />}
        {tab === 'templates' && (
          <TemplatesTab
            darkMode={darkMode}
            templates={props.templates}
            onInsert={props.onInsertReplyText}
          />
        )}
      </div>
      <nav
        className={`flex shrink-0 items-center justify-around border-t px-2 py-1.5 ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
      >
        {tabButtons.map((b) => (
          <button
            key={b.tab}
            type="button"
            title={b.barTitle}
            aria-pressed={tab === b.tab}
            onClick={() => setTab(b.tab)}
            className={`flex h-8 w-9 items-center justify-center rounded-lg ${tab === b.tab ? activeTab : hover}`}
          >
            {b.icon}
          </button>
        ))}
      </nav>
    </aside>
  );
}
