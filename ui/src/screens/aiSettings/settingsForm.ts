// The AI settings dialog's form: what a provider change fills in, which models the
// dialog lists after a probe, and the configuration that Save hands to App. A test
// never changes App's configuration by itself; only Save does.

import { fallbackModels, providerTable } from '../../ai/providers';
import type { AiConfig, AiProbeResult, ModelInfo, ProviderKey } from '../../ai/types';

export interface SettingsForm {
  endpoint: string;
  provider: ProviderKey;
  apiKey: string;
  modelId: string;
  temperature: number;
  systemPrompt: string;
}

/** The outcome of the dialog's last test, with what it tested. */
export interface TestOutcome {
  endpoint: string;
  provider: ProviderKey;
  apiKey: string;
  connected: boolean;
  latencyMs: number;
  error?: string;
  testedAt: string;
}

export function providerKey(value: string | undefined): ProviderKey {
  return value !== undefined && Object.hasOwn(providerTable, value)
    ? (value as ProviderKey)
    : 'ollama';
}

export function initialForm(config: AiConfig): SettingsForm {
  return {
    endpoint: config.host,
    provider: providerKey(config.provider),
    apiKey: config.apiKey ?? '',
    modelId: config.openaiModel || config.selectedModel,
    temperature: config.temperature,
    systemPrompt: config.systemPrompt,
  };
}

/** Switching provider points the endpoint at the preset; a model id the user typed stays. */
export function chooseProvider(
  form: SettingsForm,
  next: ProviderKey,
  config: AiConfig,
): SettingsForm {
  const row = providerTable[next];
  // Under Ollama the model id text follows the armed model, so that is not typed either.
  const untouched =
    form.modelId === '' ||
    form.modelId === providerTable[form.provider].defaultModel ||
    (form.provider === 'ollama' && form.modelId === config.selectedModel);
  let modelId = form.modelId;
  if (next === 'ollama') modelId = config.selectedModel;
  else if (untouched) modelId = row.defaultModel;
  return { ...form, provider: next, endpoint: row.endpoint, modelId };
}

/**
 * The models a probe adds to the list: only those a server really reported. A failed
 * probe, or a server listing none, answers the fallback list, which keeps the
 * previous list instead.
 */
export function listedModelsAfter(current: ModelInfo[], probe: AiProbeResult): ModelInfo[] {
  if (probe.models === fallbackModels || probe.models.length === 0) return current;
  return probe.models;
}

export function temperatureWord(t: number): string {
  if (t < 0.4) return 'Precise & Factual';
  if (t > 0.7) return 'Creative';
  return 'Balanced';
}

/** App's configuration after Save. */
export function savedConfig(
  config: AiConfig,
  form: SettingsForm,
  lastTest: TestOutcome | null,
): AiConfig {
  const row = providerTable[form.provider];
  const host = form.endpoint.trim() || row.endpoint;
  const apiKey = form.apiKey.trim();
  const model = form.modelId.trim() || row.defaultModel;
  const next: AiConfig = {
    ...config,
    host,
    provider: form.provider,
    apiKey,
    openaiModel: row.openAiCompatible ? model : '',
    selectedModel: row.openAiCompatible ? model : config.selectedModel,
    temperature: form.temperature,
    systemPrompt: form.systemPrompt.trim(),
  };
  // The connection state follows a test only when that test was of what is saved now.
  if (
    lastTest &&
    lastTest.endpoint.trim() === host &&
    lastTest.provider === form.provider &&
    lastTest.apiKey.trim() === apiKey
  ) {
    next.isConnected = lastTest.connected;
    next.latencyMs = lastTest.latencyMs;
    next.lastTested = lastTest.testedAt;
    next.activeMode = lastTest.connected ? 'live' : 'simulation';
  }
  return next;
}

/** The footer's "Active: …" text. */
export function activeLabel(config: AiConfig, form: SettingsForm): string {
  const row = providerTable[form.provider];
  const model = row.openAiCompatible ? form.modelId || row.defaultModel : config.selectedModel;
  return row.label + ' · ' + model;
}

export const quickCommands = [
  { label: 'Start Ollama with Browser CORS enabled', command: 'OLLAMA_ORIGINS="*" ollama serve' },
  { label: 'Pull Meta Llama 3.2 (fast 3B parameters)', command: 'ollama run llama3.2' },
  { label: 'Pull DeepSeek R1 (reasoning model)', command: 'ollama run deepseek-r1:8b' },
  { label: 'Pull Mistral 7B (fluent & concise)', command: 'ollama run mistral' },
];

export const copiedMarkMs = 2000;
