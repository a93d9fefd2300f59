// The AI settings dialog's form: what a provider change fills in, which models the
// dialog lists after a probe, and the configuration that Save hands to App. A test
// never changes App's configuration by itself; only Save does.

import { counted } from '../../counted';
import { fallbackModels, providerKey, providerName, providerTable } from '../../ai/providers';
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
  /** How many models the server itself listed: none when it answered the fallbacks. */
  listedCount: number;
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
 * The models listed after a probe. A failed probe lists the fallback models: the
 * previous server's models are not what this endpoint offers. A server that answers
 * but lists none (the probe then answers the fallback list) keeps the previous list.
 */
export function listedModelsAfter(current: ModelInfo[], probe: AiProbeResult): ModelInfo[] {
  if (!probe.connected) return fallbackModels;
  if (probe.models === fallbackModels || probe.models.length === 0) return current;
  return probe.models;
}

/** The number of models a probe found on the server; the fallbacks it answers count none. */
export function serverModelCount(probe: AiProbeResult): number {
  return probe.connected && probe.models !== fallbackModels ? probe.models.length : 0;
}

/** The line under the endpoint after a test, naming the provider that was tested. */
export function testResultText(test: TestOutcome): string {
  if (!test.connected)
    return `Could not connect to ${test.endpoint} (${test.error || 'CORS / offline'}). Using high-fidelity local simulator.`;
  const reached = `Successfully reached ${providerName(test.provider)} at ${test.endpoint} (${test.latencyMs}ms ping).`;
  return test.listedCount > 0
    ? `${reached} Detected ${counted(test.listedCount, 'model')}.`
    : `${reached} The server lists no models.`;
}

/** The heading of the model list, which says when it holds the fallbacks, not a server's. */
export function modelListHeading(models: readonly ModelInfo[]): string {
  return models === fallbackModels
    ? `Fallback Models, not listed by a server (${models.length})`
    : `Installed & Available Local Models (${models.length})`;
}

/**
 * The header chip's state: the dialog's own last test while it has one, so the chip
 * never reads "Connected" above a test that failed; before any test, the live settings'.
 */
export function chipState(
  config: AiConfig,
  lastTest: TestOutcome | null,
): { connected: boolean; latencyMs: number } {
  return lastTest
    ? { connected: lastTest.connected, latencyMs: lastTest.latencyMs }
    : { connected: config.isConnected, latencyMs: config.latencyMs ?? 0 };
}

export function chipText(state: { connected: boolean; latencyMs: number }): string {
  return state.connected ? `Connected (${state.latencyMs}ms)` : 'Ready (Simulation Fallback)';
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
