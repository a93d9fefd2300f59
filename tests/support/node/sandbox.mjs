// Stand-in for the local mail sandbox: SMTP on 127.0.0.1:1025 takes any
// message, and the HTTP API on 127.0.0.1:8025 answers in the sandbox's own
// JSON shapes (list newest first, message detail, raw source, delete all).
// Extra routes under /_stub/ let tests plant answers the real sandbox could
// give but that are hard to provoke over SMTP (missing keys, odd types, a
// detail answer that is not JSON). Prints "ready" once both ports listen.
import http from 'node:http';
import crypto from 'node:crypto';
import { SMTPServer } from 'smtp-server';
import { simpleParser } from 'mailparser';

const host = '127.0.0.1';
const smtpPort = Number(process.env.SANDBOX_SMTP_PORT || 1025);
const httpPort = Number(process.env.SANDBOX_HTTP_PORT || 8025);

// Newest first, as the sandbox lists them. Each entry: { summary, detail, raw }
// where detail is the text served for /api/v1/message/{ID}.
let store = [];

function newId() {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  const bytes = crypto.randomBytes(22);
  return Array.from(bytes, (b) => alphabet[b % alphabet.length]).join('');
}

function addresses(field) {
  if (!field) return [];
  const groups = Array.isArray(field) ? field : [field];
  const out = [];
  for (const g of groups) {
    for (const a of g.value || []) {
      if (a.group) {
        for (const m of a.group) out.push({ Name: m.name || '', Address: m.address || '' });
      } else {
        out.push({ Name: a.name || '', Address: a.address || '' });
      }
    }
  }
  return out;
}

function snippet(text) {
  const flat = (text || '').replace(/\s+/g, ' ').trim();
  return flat.length > 250 ? flat.slice(0, 250) + '...' : flat;
}

async function accept(raw, envelope) {
  const parsed = await simpleParser(raw);
  const id = newId();
  const created = new Date().toISOString();
  const from = addresses(parsed.from)[0] || null;
  const to = addresses(parsed.to);
  const cc = addresses(parsed.cc);
  const listed = new Set([...to, ...cc].map((a) => a.Address.toLowerCase()));
  const bcc = envelope.rcptTo
    .map((r) => r.address)
    .filter((a) => !listed.has(a.toLowerCase()))
    .map((a) => ({ Name: '', Address: a }));
  const text = parsed.text || '';
  const html = typeof parsed.html === 'string' ? parsed.html : '';
  const summary = {
    ID: id,
    MessageID: (parsed.messageId || '').replace(/^<|>$/g, ''),
    Read: false,
    From: from,
    To: to,
    Cc: cc,
    Bcc: bcc,
    ReplyTo: addresses(parsed.replyTo),
    Subject: parsed.subject || '',
    Created: created,
    Username: '',
    Tags: [],
    Size: raw.length,
    Attachments: (parsed.attachments || []).length,
    Snippet: snippet(text),
  };
  const detail = {
    ID: id,
    MessageID: summary.MessageID,
    From: from,
    To: to,
    Cc: cc,
    Bcc: bcc,
    ReplyTo: summary.ReplyTo,
    ReturnPath: envelope.mailFrom ? envelope.mailFrom.address : '',
    Subject: summary.Subject,
    ListUnsubscribe: { Header: '', Links: [], Errors: '', HeaderPost: '' },
    Date: parsed.date ? parsed.date.toISOString() : created,
    Tags: [],
    Username: '',
    Text: text,
    HTML: html,
    Size: raw.length,
    Inline: [],
    Attachments: [],
  };
  store.unshift({ summary, detail: JSON.stringify(detail), raw });
}

const smtp = new SMTPServer({
  authOptional: true,
  disabledCommands: ['STARTTLS'],
  banner: 'sandbox stand-in',
  onAuth(auth, session, callback) {
    callback(null, { user: auth.username || 'anyone' });
  },
  onData(stream, session, callback) {
    const chunks = [];
    stream.on('data', (c) => chunks.push(c));
    stream.on('end', () => {
      accept(Buffer.concat(chunks), session.envelope).then(
        () => callback(null, 'Ok: queued'),
        (err) => callback(err),
      );
    });
  },
});

function send(res, status, body, type = 'application/json') {
  res.writeHead(status, { 'Content-Type': type });
  res.end(body);
}

function readBody(req) {
  return new Promise((resolve) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
  });
}

const api = http.createServer(async (req, res) => {
  const url = new URL(req.url, `http://${host}:${httpPort}`);
  const path = url.pathname;
  if (req.method === 'GET' && path === '/api/v1/messages') {
    const start = Math.max(0, Number(url.searchParams.get('start') || 0));
    const limit = Math.max(0, Number(url.searchParams.get('limit') || 50));
    const page = store.slice(start, start + limit).map((e) => e.summary);
    const unread = store.filter((e) => e.summary && e.summary.Read === false).length;
    send(
      res,
      200,
      JSON.stringify({
        total: store.length,
        unread,
        count: page.length,
        messages_count: store.length,
        messages_unread: unread,
        start,
        tags: [],
        messages: page,
      }),
    );
    return;
  }
  if (req.method === 'DELETE' && path === '/api/v1/messages') {
    store = [];
    send(res, 200, 'ok', 'text/plain');
    return;
  }
  const one = path.match(/^\/api\/v1\/message\/([^/]+)(\/raw)?$/);
  if (req.method === 'GET' && one) {
    const id = decodeURIComponent(one[1]);
    const entry =
      id === 'latest' ? store[0] : store.find((e) => e.summary && e.summary.ID === id);
    if (!entry) {
      send(res, 404, 'message not found', 'text/plain');
    } else if (one[2]) {
      send(res, 200, entry.raw || '', 'text/plain');
    } else {
      send(res, 200, entry.detail);
    }
    return;
  }
  if (req.method === 'POST' && path === '/_stub/messages') {
    // { "summary": any JSON value, "detail": text } placed first in the list.
    try {
      const planted = JSON.parse(await readBody(req));
      const detail = typeof planted.detail === 'string' ? planted.detail : '';
      store.unshift({ summary: planted.summary, detail, raw: '' });
      send(res, 200, 'ok', 'text/plain');
    } catch (err) {
      send(res, 400, String(err), 'text/plain');
    }
    return;
  }
  send(res, 404, 'not found', 'text/plain');
});

let listening = 0;
function ready() {
  if (++listening === 2) process.stdout.write('ready\n');
}
function fail(err) {
  process.stderr.write(`sandbox stand-in: ${err.message}\n`);
  process.exit(1);
}
smtp.on('error', fail);
api.on('error', fail);
smtp.listen(smtpPort, host, ready);
api.listen(httpPort, host, ready);
for (const sig of ['SIGTERM', 'SIGINT']) {
  process.on(sig, () => {
    smtp.close(() => {});
    api.close(() => process.exit(0));
    setTimeout(() => process.exit(0), 500).unref();
  });
}

// The harness stops us; also end when the test process goes away (even by a
// crash) and its end of our standard input closes, so the fixed ports free up.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
