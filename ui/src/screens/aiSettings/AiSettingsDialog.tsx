// "AI Provider & Email Agent": chooses the provider, endpoint, model and key, tests the
// endpoint, sets temperature and system prompt. It stays mounted while closed and keeps
// what the user typed; App's configuration changes only on Save (and by arming a model).

import { useEffect, useRef, useState } from 'react';
import { Check, Copy, RefreshCw, ShieldCheck, SlidersHorizontal, Terminal } from 'lucide-react';
import { probeAiServer } from '../../ai/client';
import { fallbackModels, providerTable } from '../../ai/providers';
import type { AiConfig, ModelInfo, ProviderKey } from '../../ai/types';
import { DialogFrame, DialogTitle, dialogRule } from '../../components/DialogFrame';
import { CompactField, compactInputClass } from '../../components/LabelledField';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import {
  activeLabel,
  chipState,
  chipText,
  chooseProvider,
  copiedMarkMs,
  initialForm,
  listedModelsAfter,
  modelListHeading,
  serverModelCount,
  quickCommands,
  savedConfig,
  temperatureWord,
  testResultText,
  type SettingsForm,
  type TestOutcome,
} from './settingsForm';

export interface AiSettingsDialogProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  config: AiConfig;
  onUpdateConfig: (config: AiConfig) => void;
  onSelectModel: (name: string) => void;
}

const providerKeys = Object.keys(providerTable) as ProviderKey[];

export default function AiSettingsDialog({
  darkMode,
  isOpen,
  onClose,
  config,
  onUpdateConfig,
  onSelectModel,
}: AiSettingsDialogProps) {
  const [form, setForm] = useState<SettingsForm>(() => initialForm(config));
  const [testing, setTesting] = useState(0);
  const [lastTest, setLastTest] = useState<TestOutcome | null>(null);
  const [models, setModels] = useState<ModelInfo[]>(fallbackModels);
  const [copied, setCopied] = useState<string | null>(null);
  const drag = useDraggableDialog();
  const row = providerTable[form.provider];

  const configRef = useRef(config);
  configRef.current = config;
  const formRef = useRef(form);
  formRef.current = form;

  const test = async () => {
    const { endpoint, provider, apiKey } = formRef.current;
    setTesting((n) => n + 1);
    const probe = await probeAiServer(endpoint, {
      ...configRef.current,
      host: endpoint,
      provider,
      apiKey,
    });
    setTesting((n) => n - 1);
    // Overlapping tests: the last one to end wins.
    setLastTest({
      endpoint,
      provider,
      apiKey,
      connected: probe.connected,
      latencyMs: probe.latencyMs,
      error: probe.error,
      testedAt: new Date().toLocaleString(),
      listedCount: serverModelCount(probe),
    });
    setModels((current) => listedModelsAfter(current, probe));
  };

  useEffect(() => {
    if (isOpen) void test();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a test on each opening only
  }, [isOpen]);

  const copyTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copyTimer.current), []);
  const copy = (id: string, text: string) => {
    navigator.clipboard?.writeText(text).then(
      () => {
        setCopied(id);
        clearTimeout(copyTimer.current);
        copyTimer.current = setTimeout(() => setCopied(null), copiedMarkMs);
      },
      () => undefined,
    );
  };

  if (!isOpen) return null;

  const set = (patch: Partial<SettingsForm>) => setForm((f) => ({ ...f, ...patch }));
  const arm = (name: string) => {
    set({ modelId: name });
    onSelectModel(name);
  };
  const save = () => {
    onUpdateConfig(savedConfig(config, form, lastTest));
    onClose();
  };

  const panel = darkMode ? 'border-slate-800 bg-slate-950/50' : 'border-slate-200 bg-slate-50';
  const field = compactInputClass(darkMode);
  const chip = chipState(config, lastTest);
  const isTesting = testing > 0;

  return (
    <DialogFrame
      dark={darkMode}
      overlayClass="z-[70] bg-black/60 p-4"
      panelClass="flex max-h-[min(660px,92vh)] max-w-[42rem] flex-col overflow-hidden"
      titleId="ai-settings-title"
      drag={drag}
      landmarks
      headerClass={`items-start gap-3 px-5 py-3 ${dialogRule(darkMode)}`}
      close={{ label: 'Close', tooltip: true, onClose, className: 'rounded-md p-1' }}
      header={
        <>
          <span className="text-2xl" aria-hidden>
            🦙
          </span>
          <DialogTitle
            titleId="ai-settings-title"
            title="AI Provider & Email Agent"
            badges={
              <span
                data-testid="ai-status-chip"
                className={`flex items-center gap-1 rounded-full px-2 py-0.5 text-[10px] font-semibold ${
                  chip.connected
                    ? 'bg-emerald-500/15 text-emerald-500'
                    : 'bg-amber-500/15 text-amber-500'
                }`}
              >
                {chip.connected && (
                  <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-emerald-400" />
                )}
                {chipText(chip)}
              </span>
            }
            line="Local-first (Ollama / LM Studio / llama.cpp) or OpenAI BYOK for summarization, drafting, and task extraction."
          />
        </>
      }
      footerClass={`gap-2 px-5 py-3 ${dialogRule(darkMode)}`}
      footer={
        <>
          <span
            className="min-w-0 flex-1 truncate text-[11px] opacity-70"
            data-testid="ai-active-label"
          >
            Active: {activeLabel(config, form)}
          </span>
          <button
            type="button"
            onClick={onClose}
            className={`rounded-lg px-3 py-1.5 text-xs font-medium ${darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
          >
            Cancel
          </button>
          <button
            type="button"
            onClick={save}
            className="rounded-lg bg-orange-500 px-3 py-1.5 text-xs font-semibold text-white hover:bg-orange-400"
          >
            Save AI Config
          </button>
        </>
      }
    >
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto px-5 py-4">
        <section>
          <div className="grid grid-cols-2 gap-1.5 sm:grid-cols-4">
            {providerKeys.map((key) => (
              <button
                key={key}
                type="button"
                title={providerTable[key].hint}
                aria-pressed={form.provider === key}
                onClick={() => setForm((f) => chooseProvider(f, key, config))}
                className={`truncate rounded-lg border px-2 py-1.5 text-[11px] font-medium ${
                  form.provider === key
                    ? 'border-orange-500 bg-orange-500/15 text-orange-500'
                    : darkMode
                      ? 'border-slate-700 hover:bg-slate-800'
                      : 'border-slate-300 hover:bg-slate-100'
                }`}
              >
                {providerTable[key].label}
              </button>
            ))}
          </div>
          <p className="mt-1.5 text-[11px] opacity-70" data-testid="provider-hint">
            {row.hint}
          </p>
        </section>

        <section className="flex gap-2 rounded-lg border border-emerald-500/30 bg-emerald-500/10 p-3 text-[11px]">
          <ShieldCheck size={16} className="shrink-0 text-emerald-500" />
          {form.provider === 'openai' ? (
            <div>
              <div className="font-semibold">
                BYOK Cloud Mode — key never leaves this machine except to OpenAI
              </div>
              <p className="mt-0.5 opacity-80">
                Your OpenAI key is kept in memory for this run only and sent only to the configured
                endpoint. Prefer local providers for 100% offline privacy.
              </p>
            </div>
          ) : (
            <div>
              <div className="font-semibold">100% Local-First Privacy Guarantee</div>
              <p className="mt-0.5 opacity-80">
                All email bodies, calendar data, contacts, and prompts are processed strictly on
                your localhost via {row.label}. Zero network requests leave your machine to external
                cloud AI providers.
              </p>
            </div>
          )}
        </section>

        <section className={`space-y-2 rounded-lg border p-3 ${panel}`}>
          <div className="flex items-center justify-between gap-2">
            <span className="text-xs font-semibold">{row.label} Endpoint</span>
            <button
              type="button"
              disabled={isTesting}
              onClick={() => void test()}
              className="flex items-center gap-1 rounded-md bg-orange-500 px-2.5 py-1 text-[11px] font-semibold text-white hover:bg-orange-400 disabled:opacity-60"
            >
              <RefreshCw size={12} className={isTesting ? 'animate-spin' : ''} /> Test Connection
            </button>
          </div>
          <div className="grid gap-2 sm:grid-cols-2">
            <CompactField htmlFor="ai-endpoint" label="Endpoint Base URL">
              <input
                id="ai-endpoint"
                value={form.endpoint}
                placeholder={row.endpoint}
                onChange={(e) => set({ endpoint: e.target.value })}
                className={field + ' font-mono'}
              />
            </CompactField>
            {row.openAiCompatible ? (
              <CompactField htmlFor="ai-model-id" label="Model ID">
                <input
                  id="ai-model-id"
                  value={form.modelId}
                  placeholder={row.defaultModel}
                  onChange={(e) => set({ modelId: e.target.value })}
                  className={field + ' font-mono'}
                />
              </CompactField>
            ) : (
              <CompactField htmlFor="ai-active-model" label="Active Model">
                <select
                  id="ai-active-model"
                  value={config.selectedModel}
                  onChange={(e) => arm(e.target.value)}
                  className={field}
                >
                  {!models.some((m) => m.name === config.selectedModel) && (
                    <option value={config.selectedModel}>{config.selectedModel}</option>
                  )}
                  {models.map((m) => (
                    <option key={m.name} value={m.name}>
                      {m.name}
                      {m.details?.parameter_size ? ` (${m.details.parameter_size})` : ''}
                    </option>
                  ))}
                </select>
              </CompactField>
            )}
          </div>
          {(row.requiresKey || form.provider !== 'ollama') && (
            <CompactField
              htmlFor="ai-key"
              label={
                <>
                  API Key{' '}
                  {row.requiresKey
                    ? '(required for OpenAI BYOK)'
                    : '(optional — LM Studio / llama.cpp usually need none)'}
                </>
              }
            >
              <input
                id="ai-key"
                type="password"
                autoComplete="off"
                value={form.apiKey}
                placeholder={
                  form.provider === 'openai' ? 'sk-proj-…' : 'leave empty for local servers'
                }
                onChange={(e) => set({ apiKey: e.target.value })}
                className={field + ' font-mono'}
              />
            </CompactField>
          )}
          {lastTest && (
            <p
              data-testid="ai-test-result"
              className={`rounded-md px-2 py-1.5 text-[11px] ${
                lastTest.connected
                  ? 'bg-emerald-500/10 text-emerald-500'
                  : 'bg-amber-500/10 text-amber-500'
              }`}
            >
              {testResultText(lastTest)}
            </p>
          )}
        </section>

        <section>
          <div className="flex items-baseline justify-between gap-2">
            <h3 className="text-xs font-semibold">{modelListHeading(models)}</h3>
            <span className="text-[10px] opacity-60">
              Click any model to arm as default email agent
            </span>
          </div>
          <div className="mt-2 grid gap-1.5 sm:grid-cols-2">
            {models.map((m) => {
              const armed = m.name === config.selectedModel;
              const facts = [
                m.details?.parameter_size ? `${m.details.parameter_size} params` : '',
                m.details?.quantization_level ?? '',
                m.size ?? '',
              ].filter(Boolean);
              return (
                <button
                  key={m.name}
                  type="button"
                  data-testid="model-card"
                  onClick={() => arm(m.name)}
                  className={`flex items-center justify-between gap-2 rounded-lg border px-2.5 py-2 text-left ${
                    armed
                      ? 'border-orange-500 bg-orange-500/10'
                      : darkMode
                        ? 'border-slate-700 hover:bg-slate-800'
                        : 'border-slate-300 hover:bg-slate-100'
                  }`}
                >
                  <span className="min-w-0">
                    <span className="block truncate font-mono text-[11px] font-semibold">
                      {m.name}
                    </span>
                    {facts.length > 0 && (
                      <span className="block text-[10px] opacity-60">{facts.join(' • ')}</span>
                    )}
                  </span>
                  <span
                    className={`shrink-0 rounded-full px-2 py-0.5 text-[10px] font-semibold ${
                      armed ? 'bg-orange-500 text-white' : 'opacity-60'
                    }`}
                  >
                    {armed ? 'Armed' : 'Select'}
                  </span>
                </button>
              );
            })}
          </div>
        </section>

        <section>
          <h3 className="flex items-center gap-1.5 text-xs font-semibold">
            <Terminal size={13} /> Quick set-up commands (Debian, Ubuntu, Fedora and Arch terminals)
          </h3>
          <ul className="mt-2 space-y-1.5">
            {quickCommands.map((c, i) => {
              const id = `cmd-${i}`;
              return (
                <li
                  key={id}
                  className={`flex items-center gap-2 rounded-lg border px-2.5 py-1.5 ${panel}`}
                >
                  <span className="min-w-0 flex-1">
                    <span className="block text-[10px] opacity-70">{c.label}</span>
                    <code className="block truncate text-[11px]">{c.command}</code>
                  </span>
                  <button
                    type="button"
                    title="Copy command"
                    data-testid={id}
                    onClick={() => copy(id, c.command)}
                    className={`rounded-md p-1.5 ${darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-200'}`}
                  >
                    {copied === id ? (
                      <Check size={13} className="text-emerald-500" aria-label="Copied" />
                    ) : (
                      <Copy size={13} />
                    )}
                  </button>
                </li>
              );
            })}
          </ul>
        </section>

        <section className={`space-y-2 rounded-lg border p-3 ${panel}`}>
          <div className="flex items-center justify-between">
            <h3 className="flex items-center gap-1.5 text-xs font-semibold">
              <SlidersHorizontal size={13} /> Model Hyperparameters &amp; System Persona
            </h3>
            <span className="font-mono text-[11px] opacity-80">
              Temp: {form.temperature.toFixed(2)}
            </span>
          </div>
          <div>
            <div className="flex justify-between text-[11px]">
              <label htmlFor="ai-temperature" className="opacity-80">
                Creativity / Temperature
              </label>
              <span className="opacity-70">{temperatureWord(form.temperature)}</span>
            </div>
            <input
              id="ai-temperature"
              type="range"
              min={0}
              max={1}
              step={0.05}
              value={form.temperature}
              onChange={(e) => set({ temperature: Number(e.target.value) })}
              className="w-full accent-orange-500"
            />
          </div>
          <CompactField htmlFor="ai-system-prompt" label="System Prompt Persona">
            <textarea
              id="ai-system-prompt"
              rows={2}
              value={form.systemPrompt}
              onChange={(e) => set({ systemPrompt: e.target.value })}
              className={field + ' resize-none'}
            />
          </CompactField>
        </section>
      </div>
    </DialogFrame>
  );
}
