// @vitest-environment node
// Runs against a real HTTP server on 127.0.0.1 that speaks the Ollama and the
// OpenAI-compatible formats.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, describe, expect, it } from 'vitest';
import {
  chatTotalLimitMs,
  chatWithModel,
  probeAiServer,
  probeLimitMs,
  setAiClock,
  simulatedAnswer,
} from './client';
import { defaultAiConfig, fallbackModels } from './providers';
import type { AiConfig } from './types';

interface Seen {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: string;
}
type Handler = (req: IncomingMessage, res: ServerResponse, body: string) => void;

const servers: Server[] = [];

async function serve(handler: Handler): Promise<{ base: string; seen: Seen[] }> {
  const seen: Seen[] = [];
  const server = createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      seen.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body });
      handler(req, res, body);
    });
  });
  servers.push(server);
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { base: 'http://127.0.0.1:' + (server.address() as AddressInfo).port, seen };
}

/** A port nothing listens on: bound once, then closed. */
async function deadBase(): Promise<string> {
  const { base } = await serve(() => undefined);
  const server = servers.pop()!;
  await new Promise((resolve) => server.close(resolve));
  return base;
}

const json =
  (value: unknown, status = 200) =>
  (_req: IncomingMessage, res: ServerResponse) => {
    res.writeHead(status, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(value));
  };

/** Timers whose requested delays are recorded; the listed delays fire after `fastMs`. */
function recordTimers(fast: number[], fastMs = 5) {
  const delays: number[] = [];
  setAiClock({
    setTimeout: (fn, ms) => {
      delays.push(ms);
      return setTimeout(fn, fast.includes(ms) ? fastMs : ms);
    },
  });
  return delays;
}

/** A monotonic clock that advances by the given steps. */
function steppedClock(values: number[]) {
  let i = 0;
  setAiClock({ now: () => values[Math.min(i++, values.length - 1)] });
}

afterEach(async () => {
  setAiClock();
  for (const s of servers.splice(0)) {
    s.closeAllConnections();
    await new Promise((resolve) => s.close(resolve));
  }
});

const ollama = (base: string): AiConfig => ({ ...defaultAiConfig, host: base });
const openAi = (base: string, extra: Partial<AiConfig> = {}): AiConfig => ({
  ...defaultAiConfig,
  host: base,
  provider: 'llamacpp',
  ...extra,
});

describe('probeAiServer', () => {
  it('lists Ollama models with their sizes, ignoring trailing slashes', async () => {
    const { base, seen } = await serve(
      json({
        models: [
          {
            name: 'gemma:7b',
            size: 4_920_000_000,
            modified_at: '2026-01-01',
            digest: 'abc',
            details: { family: 'gemma' },
          },
          { model: 'only-model-key' },
        ],
      }),
    );
    const r = await probeAiServer(base + '//');
    expect(seen.map((s) => [s.method, s.url])).toStrictEqual([['GET', '/api/tags']]);
    expect(r.connected).toBe(true);
    expect(r.error).toBeUndefined();
    expect(r.latencyMs).toBeGreaterThanOrEqual(0);
    expect(r.models).toStrictEqual([
      {
        name: 'gemma:7b',
        size: '4.6 GB',
        modified_at: '2026-01-01',
        digest: 'abc',
        details: { family: 'gemma' },
      },
      { name: 'only-model-key' },
    ]);
  });

  it('offers the fallback models when the server lists none', async () => {
    const { base } = await serve(json({ models: [] }));
    expect(await probeAiServer(base)).toMatchObject({ connected: true, models: fallbackModels });
  });

  it('asks an OpenAI-compatible server for /models with the key', async () => {
    const { base, seen } = await serve(json({ data: [{ id: 'm1' }, { name: 'm2' }] }));
    const r = await probeAiServer(base + '/v1/', openAi(base, { apiKey: 'sk-1' }));
    expect(seen[0].url).toBe('/v1/models');
    expect(seen[0].headers.authorization).toBe('Bearer sk-1');
    expect(r.models).toStrictEqual([{ name: 'm1' }, { name: 'm2' }]);
    await probeAiServer(base, openAi(base));
    expect(seen[1].headers.authorization).toBeUndefined();
  });

  it('counts a provider outside the table as Ollama', async () => {
    const { base, seen } = await serve(json({ models: [{ name: 'x' }] }));
    await probeAiServer(base, { ...ollama(base), provider: 'mystery' });
    expect(seen[0].url).toBe('/api/tags');
  });

  it.each<[string, Handler, RegExp]>([
    ['an error status', json({}, 503), /^HTTP 503: Service Unavailable$/],
    ['an unreadable body', (_q, res) => res.end('not json'), /\S/],
  ])('reports %s as not connected', async (_n, handler, error) => {
    const { base } = await serve(handler);
    const r = await probeAiServer(base);
    expect(r.connected).toBe(false);
    expect(r.models).toStrictEqual(fallbackModels);
    expect(r.error).toMatch(error);
  });

  it('reports a stopped server as not connected', async () => {
    const r = await probeAiServer(await deadBase());
    expect(r).toMatchObject({ connected: false, models: fallbackModels });
    expect(r.error).toMatch(/\S/);
  });

  it('ends at its limit when the body stalls after the head', async () => {
    const { base } = await serve((_q, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.write('{"models":[');
    });
    recordTimers([probeLimitMs], 300);
    const r = await probeAiServer(base);
    expect(r).toMatchObject({ connected: false, error: 'Connection timed out' });
  });

  it('aborts after 4 s with "Connection timed out"', async () => {
    const { base } = await serve(() => undefined); // never answers
    const delays = recordTimers([4000]);
    const r = await probeAiServer(base);
    expect(delays).toContain(4000);
    expect(r).toMatchObject({
      connected: false,
      error: 'Connection timed out',
      models: fallbackModels,
    });
  });
});

describe('chatWithModel', () => {
  it('speaks the Ollama chat format and measures the speed', async () => {
    const { base, seen } = await serve(
      json({ message: { role: 'assistant', content: 'hello' }, eval_count: 50 }),
    );
    steppedClock([1000, 1500]);
    const r = await chatWithModel({ ...ollama(base + '/'), temperature: 0.7 }, [
      { role: 'user', content: 'hi' },
    ]);
    expect(seen[0].url).toBe('/api/chat');
    expect(seen[0].headers['content-type']).toBe('application/json');
    expect(seen[0].headers.authorization).toBeUndefined();
    expect(JSON.parse(seen[0].body)).toStrictEqual({
      model: defaultAiConfig.selectedModel,
      messages: [
        { role: 'system', content: defaultAiConfig.systemPrompt },
        { role: 'user', content: 'hi' },
      ],
      stream: false,
      options: { temperature: 0.7 },
    });
    expect(r).toStrictEqual({
      text: 'hello',
      tokenSpeed: '100.0 tok/s',
      evalCount: 50,
      durationMs: 500,
      isSimulated: false,
    });
  });

  it('speaks the OpenAI-compatible format with the trimmed model and the key', async () => {
    const { base, seen } = await serve(
      json({ choices: [{ message: { content: 'yo' } }], usage: { total_tokens: 30 } }),
    );
    steppedClock([0, 3]);
    const r = await chatWithModel(openAi(base, { apiKey: 'k', openaiModel: '  gpt-x  ' }), [
      { role: 'user', content: 'q' },
    ]);
    expect(seen[0].url).toBe('/chat/completions');
    expect(seen[0].headers.authorization).toBe('Bearer k');
    const body = JSON.parse(seen[0].body);
    expect(body).toMatchObject({
      model: 'gpt-x',
      temperature: defaultAiConfig.temperature,
      stream: false,
    });
    expect(body.messages[0].role).toBe('system');
    expect(r).toMatchObject({ text: 'yo', evalCount: 30, tokenSpeed: '10000.0 tok/s' });
  });

  it('counts 120 tokens without usage and shows 38.4 tok/s at 0 ms', async () => {
    const { base, seen } = await serve(json({ choices: [{ message: { content: 'ok' } }] }));
    steppedClock([7, 7]);
    const r = await chatWithModel(openAi(base, { openaiModel: ' ', selectedModel: ' sel ' }), []);
    expect(JSON.parse(seen[0].body).model).toBe('sel');
    expect(r).toStrictEqual({
      text: 'ok',
      tokenSpeed: '38.4 tok/s',
      evalCount: 120,
      durationMs: 0,
      isSimulated: false,
    });
  });

  // A success status whose body holds no finished text is no answer: the simulation,
  // marked with why, and nothing credited to the model.
  it.each<[string, 'ollama' | 'openai', unknown, 'no-text' | 'cut-off']>([
    ['an empty Ollama text', 'ollama', { message: { content: '' }, eval_count: 9 }, 'no-text'],
    ['a blank Ollama text', 'ollama', { message: { content: ' \n ' } }, 'no-text'],
    ['an unexpected shape', 'ollama', { unexpected: true }, 'no-text'],
    ['a JSON null', 'ollama', null, 'no-text'],
    ['a text that is no string', 'ollama', { message: { content: 42 } }, 'no-text'],
    [
      'an Ollama text cut at its token limit',
      'ollama',
      { message: { content: 'Dear Ann, the plan is' }, done_reason: 'length' },
      'cut-off',
    ],
    ['no choices', 'openai', { choices: [] }, 'no-text'],
    ['the text elsewhere', 'openai', { choices: [{ text: 'elsewhere' }] }, 'no-text'],
    [
      'an empty text cut at its token limit',
      'openai',
      { choices: [{ message: { content: '' }, finish_reason: 'length' }], usage: {} },
      'cut-off',
    ],
    [
      'a half text cut at its token limit',
      'openai',
      { choices: [{ message: { content: 'Dear Ann,' }, finish_reason: 'length' }] },
      'cut-off',
    ],
  ])('treats %s like no answer', async (_n, kind, answer, shortfall) => {
    const { base } = await serve(json(answer));
    recordTimers([650], 0);
    const config = kind === 'ollama' ? ollama(base) : openAi(base);
    const r = await chatWithModel(config, [{ role: 'user', content: 'status?' }]);
    expect(r).toMatchObject({
      text: simulatedAnswer('status?', defaultAiConfig.selectedModel),
      tokenSpeed: '41.2 tok/s (Simulated)',
      isSimulated: true,
      shortfall,
    });
  });

  it.each<[string, Handler]>([
    ['an error status', json({ error: 'x' }, 500)],
    ['unreadable JSON', (_q, res) => res.end('{')],
  ])('falls back to the simulation after 650 ms on %s', async (_n, handler) => {
    const { base } = await serve(handler);
    const delays = recordTimers([650]);
    const r = await chatWithModel(ollama(base), [
      { role: 'user', content: 'Help me write a note' },
    ]);
    expect(delays).toContain(650);
    expect(r).toMatchObject({
      tokenSpeed: '41.2 tok/s (Simulated)',
      evalCount: 95,
      isSimulated: true,
      shortfall: 'no-answer',
    });
    expect(r.text).toBe(simulatedAnswer('Help me write a note', defaultAiConfig.selectedModel));
  });

  it('answers a stopped server with the simulation after about 650 ms of real time', async () => {
    const base = await deadBase();
    const started = performance.now();
    const r = await chatWithModel(ollama(base), [{ role: 'user', content: 'status?' }]);
    expect(performance.now() - started).toBeGreaterThanOrEqual(640);
    expect(r.isSimulated).toBe(true);
    expect(r.durationMs).toBeGreaterThanOrEqual(640);
    expect(r.text).toContain('Local inference engine is online');
  });

  it.each([
    ['Ollama', 12_000, (b: string) => ollama(b)],
    ['OpenAI-compatible', 30_000, (b: string) => openAi(b)],
  ])('aborts a silent %s server after its limit', async (_n, limit, config) => {
    const { base } = await serve(() => undefined);
    const delays = recordTimers([limit, 650]);
    const r = await chatWithModel(config(base), [{ role: 'user', content: 'x' }]);
    expect(delays.slice(0, 3)).toStrictEqual([limit, chatTotalLimitMs, 650]);
    expect(r).toMatchObject({ isSimulated: true, shortfall: 'no-answer' });
  });

  it.each([
    ['Ollama', (b: string) => ollama(b)],
    ['OpenAI-compatible', (b: string) => openAi(b)],
  ])('ends a %s answer whose body stalls after its head at the whole limit', async (_n, config) => {
    const { base } = await serve((_q, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.write('{"message":{"content":"half'); // and never more
    });
    // The whole limit fires 300 ms after the request instead of 60 s.
    recordTimers([chatTotalLimitMs, 650], 300);
    const r = await chatWithModel(config(base), [{ role: 'user', content: 'x' }]);
    expect(r).toMatchObject({ isSimulated: true, shortfall: 'no-answer' });
  });

  it("the head's limit does not cut a body that is still coming", async () => {
    const { base } = await serve((_q, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.write('{"message":{"content":"sl');
      setTimeout(() => res.end('ow"},"eval_count":5}'), 600);
    });
    // The limit would fire 150 ms after the request: long after the response's head
    // arrives on a busy machine, long before its body ends.
    recordTimers([12_000], 150);
    const r = await chatWithModel(ollama(base), [{ role: 'user', content: 'x' }]);
    expect(r).toMatchObject({ text: 'slow', isSimulated: false, evalCount: 5 });
  });
});

describe('simulatedAnswer', () => {
  it.each([
    ['Please WRITE AN EMAIL to Bo', true],
    ['help me write', true],
    ['summarise this', false],
    ['', false],
  ])('%s', (text, draft) => {
    const answer = simulatedAnswer(text, 'm1');
    if (draft) {
      expect(answer.split('\n').slice(0, 5)).toStrictEqual([
        '[m1] Suggested email draft:',
        '',
        'Subject: Update & Next Steps',
        '',
        'Hi there,',
      ]);
    } else {
      expect(answer).toBe(
        '[m1 - Kestle Vellor Mesh] Local inference engine is online at 127.0.0.1:11434 with zero cloud leakage. Select any synced email to summarize threads, extract tasks, or draft replies.',
      );
    }
  });
});
