// Stand-in for the AI model servers the page talks to: Ollama's own API
// (/api/tags, /api/generate, /api/chat) and the OpenAI-compatible one
// (/models and /chat/completions, with or without a /v1 prefix), on a free
// loopback port. It answers the browser's CORS preflight for whatever origin
// asks, unless started with --no-cors (then no CORS header is ever sent, so a
// page's fetch fails as it does against a server that does not allow it).
//
// Every request is recorded (method, path, headers, body) and can be read by
// the test that started it:
//   GET /__requests          the recorded requests, oldest first, as JSON
//   DELETE /__requests       forget them
//   POST /__config           change the answers: any of
//        { reply, rules: [{ contains, reply }], models, status, delayMs, key, cors,
//          shape, hold }
//   POST /__release          lets the chat answers held back so far go
// A rule answers with its reply when the last user message contains its text;
// otherwise `reply` is the answer. `status` other than 200 answers every model
// route with that status; `key` makes the OpenAI-compatible routes demand
// "Authorization: Bearer {key}". `shape` bends the chat answers: "empty" (a
// success with an empty text), "malformed" (a success of an unexpected shape) or
// "stall" (the head and the start of a body, then nothing until the client gives
// up); "normal" by default. `hold` true keeps each chat answer back until
// /__release, so a test can act while the model is still writing.
//
// Options: --port N (0, a free one, by default), --no-cors, --reply TEXT,
// --key KEY, --models a,b,c. Prints "ready {port}" once it listens, and ends
// when its standard input closes.
import http from 'node:http';

const argv = process.argv.slice(2);
function option(name) {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : undefined;
}

const config = {
  reply: option('--reply') ?? 'Stand-in model answer.',
  rules: [],
  models: (option('--models') ?? 'standin-model:latest,standin-small:3b').split(',').filter(Boolean),
  status: 200,
  delayMs: 0,
  key: option('--key') ?? '',
  cors: !argv.includes('--no-cors'),
  shape: 'normal',
  hold: false,
};

// The chat answers held back, waiting for /__release.
let held = [];

const requests = [];

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
  });
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function corsHeaders(req) {
  if (!config.cors) return {};
  return {
    'Access-Control-Allow-Origin': req.headers.origin || '*',
    Vary: 'Origin',
  };
}

function send(req, res, status, value, extra = {}) {
  const body = typeof value === 'string' ? value : JSON.stringify(value);
  res.writeHead(status, {
    'Content-Type': typeof value === 'string' ? 'text/plain' : 'application/json',
    ...corsHeaders(req),
    ...extra,
  });
  res.end(body);
}

function lastUserText(messages) {
  if (!Array.isArray(messages)) return '';
  for (let i = messages.length - 1; i >= 0; i--) {
    if (messages[i] && messages[i].role === 'user') return String(messages[i].content ?? '');
  }
  return '';
}

function answerFor(text) {
  const rule = config.rules.find((r) => r && typeof r.contains === 'string' && text.includes(r.contains));
  return rule ? String(rule.reply) : config.reply;
}

const words = (text) => text.split(/\s+/).filter(Boolean).length;

function ollamaTags() {
  return {
    models: config.models.map((name, i) => ({
      name,
      model: name,
      modified_at: '2026-10-01T09:00:00Z',
      size: 2_000_000_000 + i * 1_000_000_000,
      digest: 'sha256:' + String(i).repeat(64).slice(0, 64),
      details: { family: 'standin', parameter_size: `${3 + i}B`, quantization_level: 'Q4_K_M' },
    })),
  };
}

function openAiModels() {
  return {
    object: 'list',
    data: config.models.map((id) => ({ id, object: 'model', created: 1_790_000_000, owned_by: 'standin' })),
  };
}

function ollamaChat(body) {
  const content = answerFor(lastUserText(body?.messages));
  return {
    model: body?.model ?? '',
    created_at: new Date().toISOString(),
    message: { role: 'assistant', content },
    done: true,
    done_reason: 'stop',
    eval_count: words(content),
  };
}

function ollamaGenerate(body) {
  const response = answerFor(String(body?.prompt ?? ''));
  return {
    model: body?.model ?? '',
    created_at: new Date().toISOString(),
    response,
    done: true,
    done_reason: 'stop',
    eval_count: words(response),
  };
}

function openAiChat(body) {
  const content = answerFor(lastUserText(body?.messages));
  const completion = words(content);
  return {
    id: 'chatcmpl-standin-' + requests.length,
    object: 'chat.completion',
    created: Math.floor(Date.now() / 1000),
    model: body?.model ?? '',
    choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
    usage: { prompt_tokens: 10, completion_tokens: completion, total_tokens: 10 + completion },
  };
}

// Path (without a /v1 prefix for the OpenAI-compatible routes) -> [method, answer, needs key].
const routes = {
  '/api/tags': ['GET', ollamaTags, false],
  '/api/chat': ['POST', ollamaChat, false],
  '/api/generate': ['POST', ollamaGenerate, false],
  '/models': ['GET', openAiModels, true],
  '/chat/completions': ['POST', openAiChat, true],
};

async function control(req, res, path, body) {
  if (path === '/__requests' && req.method === 'GET') return send(req, res, 200, requests);
  if (path === '/__requests' && req.method === 'DELETE') {
    requests.length = 0;
    return send(req, res, 200, 'ok');
  }
  if (path === '/__release' && req.method === 'POST') {
    const waiting = held;
    held = [];
    waiting.forEach((go) => go());
    return send(req, res, 200, String(waiting.length));
  }
  if (path === '/__config' && req.method === 'POST') {
    const patch = parseJson(body);
    if (!patch || typeof patch !== 'object') return send(req, res, 400, 'expected a JSON object');
    Object.assign(config, patch);
    return send(req, res, 200, config);
  }
  return send(req, res, 404, 'not found');
}

const server = http.createServer(async (req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  const path = url.pathname;
  const body = await readBody(req);
  if (path.startsWith('/__')) return control(req, res, path, body);

  requests.push({ method: req.method, path, headers: req.headers, body, json: parseJson(body) });

  if (req.method === 'OPTIONS') {
    const allow = config.cors
      ? {
          'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
          'Access-Control-Allow-Headers':
            req.headers['access-control-request-headers'] || 'content-type, authorization',
          'Access-Control-Max-Age': '600',
        }
      : {};
    res.writeHead(204, { ...corsHeaders(req), ...allow });
    return res.end();
  }

  const route = routes[path.replace(/^\/v1(?=\/)/, '')];
  if (!route) return send(req, res, 404, { error: `no route ${req.method} ${path}` });
  const [method, answer, needsKey] = route;
  if (req.method !== method) return send(req, res, 405, { error: `${path} takes ${method}` });
  if (config.delayMs > 0) await new Promise((r) => setTimeout(r, config.delayMs));
  if (needsKey && config.key && req.headers.authorization !== `Bearer ${config.key}`) {
    return send(req, res, 401, {
      error: { message: 'Incorrect API key provided.', type: 'invalid_request_error', code: 'invalid_api_key' },
    });
  }
  if (config.status !== 200) return send(req, res, config.status, { error: `status ${config.status}` });
  const parsed = parseJson(body);
  if (method === 'POST' && parsed === undefined) return send(req, res, 400, { error: 'body is not JSON' });
  if (method !== 'POST') return send(req, res, 200, answer(parsed));
  if (config.hold) await new Promise((go) => held.push(go));
  const chat = answer(parsed);
  const openAi = 'choices' in chat;
  if (config.shape === 'empty') {
    if (openAi) chat.choices[0].message.content = '';
    else if (chat.message) chat.message.content = '';
    else chat.response = '';
    return send(req, res, 200, chat);
  }
  if (config.shape === 'malformed') return send(req, res, 200, { unexpected: true });
  if (config.shape === 'stall') {
    res.writeHead(200, { 'Content-Type': 'application/json', ...corsHeaders(req) });
    return res.write(openAi ? '{"choices":[' : '{"message":');
  }
  return send(req, res, 200, chat);
});

server.on('error', (err) => {
  process.stderr.write(`model stand-in: ${err.message}\n`);
  process.exit(1);
});
server.listen(Number(option('--port') ?? 0), '127.0.0.1', () => {
  process.stdout.write(`ready ${server.address().port}\n`);
});
for (const sig of ['SIGTERM', 'SIGINT']) process.on(sig, () => process.exit(0));

// End when the test that started us goes away and its end of our input closes.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
