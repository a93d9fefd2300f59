// Talks to AI model servers straight from the page, Ollama's own API or an
// OpenAI-compatible one. Nothing here rejects: a server that is down, slow, unreadable
// or answers without text gives a simulated answer, marked with why, so the screens
// always get a result and never credit canned text to the model.

import { ownerName } from '../settings';
import { fallbackModels, isOpenAiCompatible } from './providers';
import type {
  AiConfig,
  AiProbeResult,
  AiShortfall,
  ChatMessage,
  ChatResult,
  ModelInfo,
} from './types';

export const defaultAiHost = 'http://127.0.0.1:11434';
export const probeLimitMs = 4_000;
export const openAiChatLimitMs = 30_000;
export const ollamaChatLimitMs = 12_000;
/** A chat's whole request, the reading of its body included, ends within this. */
export const chatTotalLimitMs = 60_000;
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

/** A success status whose body holds no usable answer. */
class NoText extends Error {
  constructor(readonly shortfall: AiShortfall) {
    super(shortfall);
  }
}

interface Limits {
  /** Until the response's head arrives. */
  startMs: number;
  /** Until its body has been read as well: a server that stalls mid-body is cut off. */
  totalMs: number;
}

interface JsonResponse {
  response: Response;
  /** The parsed body of a success status; not read for any other. */
  body: unknown;
}

/**
 * Fetches and reads the JSON body within both limits. The body's reading is raced
 * against the limit as well as aborted, so no engine's handling of an aborted body
 * can leave the caller waiting.
 */
async function fetchJsonWithLimits(
  url: string,
  init: RequestInit,
  limits: Limits,
  onHead: () => void = () => undefined,
): Promise<JsonResponse> {
  const controller = new AbortController();
  let timedOut = false;
  let expire: (err: unknown) => void = () => undefined;
  const expired = new Promise<never>((_, reject) => (expire = reject));
  expired.catch(() => undefined);
  const stop = () => {
    timedOut = true;
    controller.abort();
    expire(new TimedOut());
  };
  const startTimer = clock.setTimeout(stop, limits.startMs);
  const totalTimer = clock.setTimeout(stop, limits.totalMs);
  try {
    const response = await Promise.race([
      fetch(url, { ...init, signal: controller.signal }),
      expired,
    ]);
    clock.clearTimeout(startTimer);
    onHead();
    if (!response.ok) return { response, body: undefined };
    const body: unknown = await Promise.race([response.json(), expired]);
    return { response, body };
  } catch (err) {
    if (timedOut) throw new TimedOut();
    throw err;
  } finally {
    clock.clearTimeout(startTimer);
    clock.clearTimeout(totalTimer);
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
    // One limit for the whole probe, its body included.
    const { response, body } = await fetchJsonWithLimits(
      url,
      { method: 'GET', headers },
      { startMs: probeLimitMs, totalMs: probeLimitMs },
      () => (latencyMs = elapsed()),
    );
    if (!response.ok) {
      return {
        connected: false,
        latencyMs,
        models: fallbackModels,
        error: 'HTTP ' + response.status + ': ' + response.statusText,
      };
    }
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

/**
 * The answer's text, or why there is none: only a text that holds more than white
 * space, and that the model finished rather than broke off at its token limit, counts.
 */
function answerText(content: unknown, stopReason: unknown): string {
  if (stopReason === 'length') throw new NoText('cut-off');
  if (typeof content !== 'string' || content.trim() === '') throw new NoText('no-text');
  return content;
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
      const { response, body } = await fetchJsonWithLimits(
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
        { startMs: openAiChatLimitMs, totalMs: chatTotalLimitMs },
      );
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const answer = asRecord(body);
      const choice = asRecord(Array.isArray(answer.choices) ? answer.choices[0] : undefined);
      text = answerText(asRecord(choice.message).content, choice.finish_reason);
      tokens = numberOr(asRecord(answer.usage).total_tokens, 120);
    } else {
      const { response, body } = await fetchJsonWithLimits(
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
        { startMs: ollamaChatLimitMs, totalMs: chatTotalLimitMs },
      );
      if (!response.ok) throw new Error('HTTP ' + response.status);
      const answer = asRecord(body);
      text = answerText(asRecord(answer.message).content, answer.done_reason);
      tokens = numberOr(answer.eval_count, 120);
    }
    const durationMs = Math.round(clock.now() - start);
    return {
      text,
      tokenSpeed: tokenSpeed(tokens, durationMs),
      evalCount: tokens,
      durationMs,
      isSimulated: false,
    };
  } catch (err) {
    await sleep(simulationDelayMs);
    const last = messages.length > 0 ? messages[messages.length - 1].content : '';
    return {
      text: simulatedAnswer(last ?? '', config.selectedModel),
      tokenSpeed: '41.2 tok/s (Simulated)',
      evalCount: 95,
      durationMs: Math.round(clock.now() - start),
      isSimulated: true,
      shortfall: err instanceof NoText ? err.shortfall : 'no-answer',
    };
  }
}
