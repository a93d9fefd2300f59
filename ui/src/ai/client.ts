// Talks to AI model servers straight from the page, Ollama's own API or an
// OpenAI-compatible one. Nothing here rejects: a server that is down, slow or
// unreadable gives a simulated answer, so the screens always get a result.

import { ownerName } from '../settings';
import { fallbackModels, isOpenAiCompatible } from './providers';
import type { AiConfig, AiProbeResult, ChatMessage, ChatResult, ModelInfo } from './types';

export const defaultAiHost = 'http://127.0.0.1:11434';
export const probeLimitMs = 4_000;
export const openAiChatLimitMs = 30_000;
export const ollamaChatLimitMs = 12_000;
export const simulationDelayMs = 650;

/** The clock and timers the client uses; tests swap them to skip real waiting. */
export interface AiClock {
  /** High-resolution milliseconds for latencies and durations. */
  now(): number;
  /** Wall-clock milliseconds since 1970 for dates. */
  wallClock(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realClock: AiClock = {
  now: () => performance.now(),
  wallClock: () => Date.now(),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
};

let clock: AiClock = realClock;

/** Replaces parts of the clock; called without arguments it restores the real one. */
export function setAiClock(replacement?: Partial<AiClock>): void {
  clock = { ...realClock, ...replacement };
}

export function aiClock(): AiClock {
  return clock;
}

function trimBase(base: string): string {
  return base.replace(/\/+$/, '');
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => clock.setTimeout(resolve, ms));
}

class TimedOut extends Error {}

/**
 * Fetches with a limit that covers the request up to the response's arrival; the body
 * is read afterwards without one.
 */
async function fetchWithLimit(url: string, init: RequestInit, limitMs: number): Promise<Response> {
  const controller = new AbortController();
  let timedOut = false;
  const handle = clock.setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, limitMs);
  try {
    return await fetch(url, { ...init, signal: controller.signal });
  } catch (err) {
    if (timedOut) throw new TimedOut();
    throw err;
  } finally {
    clock.clearTimeout(handle);
  }
}

function asRecord(v: unknown): Record<string, unknown> {
  return typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
}

function gigabytes(bytes: number): string {
  return (bytes / 1_073_741_824).toFixed(1) + ' GB';
}

function openAiModels(body: unknown): ModelInfo[] {
  const data = asRecord(body).data;
  if (!Array.isArray(data)) return [];
  return data.map((entry) => {
    const e = asRecord(entry);
    return { name: String(e.id ?? e.name ?? '') };
  });
}

function ollamaModels(body: unknown): ModelInfo[] {
  const models = asRecord(body).models;
  if (!Array.isArray(models)) return [];
  return models.map((entry) => {
    const e = asRecord(entry);
    const info: ModelInfo = { name: String(e.name ?? e.model ?? '') };
    if (typeof e.size === 'number') info.size = gigabytes(e.size);
    if (e.modified_at !== undefined) info.modified_at = e.modified_at as string;
    if (e.digest !== undefined) info.digest = e.digest as string;
    if (e.details !== undefined) info.details = e.details as ModelInfo['details'];
    return info;
  });
}

function failureText(err: unknown): string {
  if (err instanceof TimedOut) return 'Connection timed out';
  if (err instanceof Error && err.message) return err.message;
  return 'Network error / CORS blocked';
}

/** Tells whether a server answers and which models it offers. */
export async function probeAiServer(
  base: string = defaultAiHost,
  config?: AiConfig,
): Promise<AiProbeResult> {
  const start = clock.now();
  const elapsed = () => Math.round(clock.now() - start);
  const openAi = isOpenAiCompatible(config?.provider);
  const url = trimBase(base) + (openAi ? '/models' : '/api/tags');
  const headers: Record<string, string> = {};
  if (openAi && config?.apiKey) headers.Authorization = 'Bearer ' + config.apiKey;
  let latencyMs = 0;
  try {
    const response = await fetchWithLimit(url, { method: 'GET', headers }, probeLimitMs);
    latencyMs = elapsed();
    if (!response.ok) {
      return {
        connected: false,
        latencyMs,
        models: fallbackModels,
        error: 'HTTP ' + response.status + ': ' + response.statusText,
      };
    }
    const body: unknown = await response.json();
    const models = openAi ? openAiModels(body) : ollamaModels(body);
    return { connected: true, latencyMs, models: models.length > 0 ? models : fallbackModels };
  } catch (err) {
    return {
      connected: false,
      latencyMs: latencyMs || elapsed(),
      models: fallbackModels,
      error: failureText(err),
    };
  }
}

/** The canned text a chat answers with when no server does. */
export function simulatedAnswer(text: string, model: string): string {
  const lower = text.toLowerCase();
  if (lower.includes('write an email') || lower.includes('help me write')) {
    return [
      '[' + model + '] Suggested email draft:',
      '',
      'Subject: Update & Next Steps',
      '',
      'Hi there,',
      '',
      'Thank you for your message. I have reviewed the materials and wanted to share our latest status update. Everything is on track on our side.',
      '',
      'Best regards,',
      ownerName,
    ].join('\n');
  }
  return (
    '[' +
    model +
    ' - Kestle Vellor Mesh] Local inference engine is online at 127.0.0.1:11434 with zero cloud leakage. Select any synced email to summarize threads, extract tasks, or draft replies.'
  );
}

function tokenSpeed(tokens: number, durationMs: number): string {
  if (durationMs === 0) return '38.4 tok/s';
  return ((tokens / durationMs) * 1000).toFixed(1) + ' tok/s';
}

function numberOr(v: unknown, fallback: number): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
}

function textOr(v: unknown, fallback: string): string {
  return typeof v === 'string' && v !== '' ? v : fallback;
}

/** One chat round trip; falls back to the simulation on any failure. */
export async function chatWithModel(
  config: AiConfig,
  messages: ChatMessage[],
): Promise<ChatResult> {
  const start = clock.now();
  const base = trimBase(config.host);
  const sent: ChatMessage[] = [{ role: 'system', content: config.systemPrompt }, ...messages];
  try {
    let text: string;
    let tokens: number;
    if (isOpenAiCompatible(config.provider)) {
      const model = (config.openaiModel.trim() || config.selectedModel).trim();
      const headers: Record<string, string> = { 'Content-Type': 'application/json' };
      if (config.apiKey) headers.Authorization = 'Bearer ' + config.apiKey;
      const response = await fetchWithLimit(
        base + '/chat/completions',
        {
          method: 'POST',
          headers,
          body: JSON.stringify({
            model,
            messages: sent,
            temperature: config.temperature,
            stream: false,
          }),
        },
        openAiChatLimitMs,
      );
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const body = asRecord(await response.json());
      const choices = Array.isArray(body.choices) ? body.choices : [];
      text = textOr(asRecord(asRecord(choices[0]).message).content, 'No response from model.');
      tokens = numberOr(asRecord(body.usage).total_tokens, 120);
    } else {
      const response = await fetchWithLimit(
        base + '/api/chat',
        {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({
            model: config.selectedModel,
            messages: sent,
            stream: false,
            options: { temperature: config.temperature },
          }),
        },
        ollamaChatLimitMs,
      );
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const body = asRecord(await response.json());
      text = textOr(asRecord(body.message).content, 'No response from model.');
      tokens = numberOr(body.eval_count, 120);
    }
    const durationMs = Math.round(clock.now() - start);
    return {
      text,
      tokenSpeed: tokenSpeed(tokens, durationMs),
      evalCount: tokens,
      durationMs,
      isSimulated: false,
    };
  } catch {
    await sleep(simulationDelayMs);
    const last = messages.length > 0 ? messages[messages.length - 1].content : '';
    return {
      text: simulatedAnswer(last ?? '', config.selectedModel),
      tokenSpeed: '41.2 tok/s (Simulated)',
      evalCount: 95,
      durationMs: Math.round(clock.now() - start),
      isSimulated: true,
    };
  }
}
