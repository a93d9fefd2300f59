// The assistant panel's main tab: the model card, the actions on the selected message,
// the conversation and the question field.

import { useEffect, useRef } from 'react';
import {
  Check,
  CornerDownLeft,
  ListChecks,
  LoaderCircle,
  Send,
  ShieldCheck,
  Sparkles,
} from 'lucide-react';
import { fallbackModels, providerName } from '../../ai/providers';
import type { AiConfig, ReplyTone } from '../../ai/types';
import type { Email } from '../../workspace/types';
import { shortModelName } from '../ModelPicker';
import SampleNote from '../SampleNote';
import {
  capitalised,
  insertLabel,
  insertSampleLabel,
  replyTones,
  type PanelMessage,
} from './panelTexts';

export interface AgentTabProps {
  darkMode: boolean;
  config: AiConfig;
  selectedEmail: Email | null;
  messages: PanelMessage[];
  busy: boolean;
  tone: ReplyTone;
  inserted: boolean;
  input: string;
  onInput: (text: string) => void;
  onSend: () => void;
  onSummarize: () => void;
  onExtractTasks: () => void;
  onDraft: (tone: ReplyTone) => void;
  onInsert: (text: string) => void;
  onSelectModel: (name: string) => void;
  onOpenSettings: () => void;
}

export default function AgentTab(p: AgentTabProps) {
  const { darkMode, config, busy } = p;
  const connected = config.isConnected;
  const card = darkMode ? 'border-slate-800 bg-slate-950/60' : 'border-slate-200 bg-slate-50';
  const field = darkMode
    ? 'border-slate-700 bg-slate-900 text-slate-100'
    : 'border-slate-300 bg-white text-slate-900';
  const action = `flex items-center justify-center gap-1 rounded-md border px-2 py-1.5 text-[11px] font-medium disabled:cursor-not-allowed disabled:opacity-50 ${
    darkMode ? 'border-slate-700 hover:bg-slate-800' : 'border-slate-300 hover:bg-slate-100'
  }`;

  // Keep the newest message (or the thinking line) in view.
  const scroller = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = scroller.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [p.messages.length, busy]);

  const canSend = p.input.trim() !== '' && !busy;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      <div className="min-h-0 space-y-2 overflow-y-auto p-3">
        <div className={`rounded-lg border p-2 ${card}`}>
          <div className="flex items-center justify-between text-[11px]">
            <span className="font-semibold">
              <span aria-hidden>🦙</span> Active Local Model
            </span>
            <span className="flex items-center gap-1 opacity-80">
              <span
                className={`h-2 w-2 rounded-full ${connected ? 'animate-pulse bg-emerald-400' : 'bg-amber-400'}`}
              />
              {connected && config.latencyMs !== undefined
                ? `${config.latencyMs}ms`
                : 'Local Ready'}
            </span>
          </div>
          <select
            aria-label="Active Local Model"
            value={config.selectedModel}
            onChange={(e) => p.onSelectModel(e.target.value)}
            className={`mt-1.5 w-full rounded-md border px-1.5 py-1 text-xs ${field}`}
          >
            {!fallbackModels.some((m) => m.name === config.selectedModel) && (
              <option value={config.selectedModel}>{config.selectedModel}</option>
            )}
            {fallbackModels.map((m) => (
              <option key={m.name} value={m.name}>
                {m.name} ({m.details?.parameter_size ?? 'local'})
              </option>
            ))}
          </select>
          <div className="mt-1.5 flex items-center justify-between text-[10px] opacity-80">
            <span className="flex items-center gap-1">
              <ShieldCheck size={11} className="text-emerald-500" /> 100% Local • Zero Cloud
              Telemetry
            </span>
            <button
              type="button"
              onClick={p.onOpenSettings}
              className="font-semibold text-orange-500 hover:underline"
            >
              Manage
            </button>
          </div>
        </div>

        {p.selectedEmail ? (
          <div>
            <div className="mb-1 text-[10px] font-semibold uppercase tracking-wider opacity-60">
              Instant Actions for Selected Message
            </div>
            <div className="grid grid-cols-2 gap-1.5">
              <button
                type="button"
                title="Summarize thread and extract key deliverables"
                disabled={busy}
                onClick={p.onSummarize}
                className={action}
              >
                <Sparkles size={12} /> Summarize
              </button>
              <button
                type="button"
                title="Extract to-dos into Tasks list"
                disabled={busy}
                onClick={p.onExtractTasks}
                className={action}
              >
                <ListChecks size={12} /> Extract Tasks
              </button>
            </div>
            <div className="mb-1 mt-2 text-[10px] opacity-70">Draft reply with custom tone:</div>
            <div className="flex flex-wrap gap-1">
              {replyTones.map((t) => (
                <button
                  key={t}
                  type="button"
                  disabled={busy}
                  aria-pressed={p.tone === t}
                  onClick={() => p.onDraft(t)}
                  className={`rounded-full border px-2 py-0.5 text-[10px] font-medium disabled:cursor-not-allowed disabled:opacity-50 ${
                    p.tone === t
                      ? 'border-orange-500 bg-orange-500/15 text-orange-500'
                      : darkMode
                        ? 'border-slate-700 hover:bg-slate-800'
                        : 'border-slate-300 hover:bg-slate-100'
                  }`}
                >
                  {capitalised(t)}
                </button>
              ))}
            </div>
          </div>
        ) : (
          <p className="text-[11px] italic opacity-60">
            Select an email to enable one-click local actions.
          </p>
        )}
      </div>

      <div
        ref={scroller}
        data-testid="ai-conversation"
        className={`min-h-[40%] flex-1 space-y-2 overflow-y-auto border-t px-3 py-2 ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
      >
        {p.messages.map((m, i) =>
          m.sender === 'user' ? (
            <div key={i} className="flex justify-end">
              <div
                data-sender="user"
                className="max-w-[85%] whitespace-pre-wrap break-words rounded-lg bg-orange-500 px-2.5 py-1.5 text-xs text-white"
              >
                {m.text}
              </div>
            </div>
          ) : (
            <div key={i} data-testid="ai-answer" className="flex flex-col items-start">
              <div
                data-sender="assistant"
                className={`max-w-[92%] whitespace-pre-wrap break-words rounded-lg border px-2.5 py-1.5 text-xs ${card}`}
              >
                {m.text}
              </div>
              {m.sample ? (
                <SampleNote dark={darkMode} className="mt-0.5" shortfall={m.sample} />
              ) : (
                <div className="mt-0.5 text-[10px] opacity-60">
                  {m.model ?? config.selectedModel}
                  {m.tokenSpeed ? ' · ' + m.tokenSpeed : ''}
                </div>
              )}
              {m.actionType === 'reply' && typeof m.actionPayload === 'string' && (
                <button
                  type="button"
                  onClick={() => p.onInsert(m.actionPayload as string)}
                  className="mt-1 flex items-center gap-1 rounded-md bg-orange-500 px-2 py-1 text-[10px] font-semibold text-white hover:bg-orange-400"
                >
                  {p.inserted ? (
                    <Check size={11} aria-label="Inserted" />
                  ) : (
                    <CornerDownLeft size={11} />
                  )}{' '}
                  {m.sample ? insertSampleLabel : insertLabel}
                </button>
              )}
            </div>
          ),
        )}
        {busy && (
          <div
            className="flex items-center gap-1.5 text-[11px] opacity-70"
            data-testid="ai-thinking"
          >
            <LoaderCircle size={12} className="animate-spin" />
            {`${providerName(config.provider)} (${config.selectedModel}) is thinking...`}
          </div>
        )}
      </div>

      <form
        className={`shrink-0 border-t p-2 ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
        onSubmit={(e) => {
          e.preventDefault();
          p.onSend();
        }}
      >
        <label htmlFor="ai-question" className="mb-1 block text-[10px] opacity-70">
          Ask {shortModelName(config.selectedModel)}
        </label>
        <div className="flex gap-1.5">
          <input
            id="ai-question"
            value={p.input}
            onChange={(e) => p.onInput(e.target.value)}
            placeholder="Ask about email, draft response..."
            className={`min-w-0 flex-1 rounded-md border px-2 py-1.5 text-xs ${field}`}
          />
          <button
            type="submit"
            title="Send"
            disabled={!canSend}
            className="rounded-md bg-orange-500 px-2 text-white disabled:cursor-not-allowed disabled:opacity-40"
          >
            <Send size={13} />
          </button>
        </div>
      </form>
    </div>
  );
}
