// A real SMTP server for the native tests. Options come as one JSON argument:
//   { mode: "plain" | "starttls" | "tls", cert, key, user, password, token,
//     dir, disabledCommands, authOptional, port }
// It listens on 127.0.0.1 on `port` (a free one when 0 or absent), prints "READY <port>" on standard
// output once listening, and records every accepted message in `dir` as
// <n>.eml (exact bytes) and <n>.json ({ user, mailFrom, rcptTo }).
import fs from 'node:fs';
import path from 'node:path';
import { SMTPServer } from 'smtp-server';

const opts = JSON.parse(process.argv[2] || '{}');
let counter = 0;

const tlsOptions = {};
if (opts.mode === 'tls' || opts.mode === 'starttls') {
  tlsOptions.key = fs.readFileSync(opts.key);
  tlsOptions.cert = fs.readFileSync(opts.cert);
}

const server = new SMTPServer({
  ...tlsOptions,
  secure: opts.mode === 'tls',
  disabledCommands: [...(opts.mode === 'plain' ? ['STARTTLS'] : []), ...(opts.disabledCommands || [])],
  authMethods: ['PLAIN', 'LOGIN', 'XOAUTH2'],
  allowInsecureAuth: true,
  authOptional: !!opts.authOptional,
  logger: false,
  onAuth(auth, session, callback) {
    // Every login attempt is noted (method and user, never the secret), so a
    // test can tell that credentials went out at all.
    fs.appendFileSync(path.join(opts.dir, 'auth.log'), `${auth.method} ${auth.username}\n`);
    const userOk = auth.username === opts.user;
    if (auth.method === 'XOAUTH2') {
      if (userOk && opts.token !== undefined && auth.accessToken === opts.token) {
        return callback(null, { user: auth.username });
      }
      return callback(null, { data: { status: '401', schemes: 'bearer', scope: 'mail' } });
    }
    if (userOk && opts.password !== undefined && auth.password === opts.password) {
      return callback(null, { user: auth.username });
    }
    return callback(new Error('Invalid username or password'));
  },
  onData(stream, session, callback) {
    const chunks = [];
    stream.on('data', (c) => chunks.push(c));
    stream.on('end', () => {
      counter += 1;
      const base = path.join(opts.dir, String(counter));
      const envelope = {
        user: session.user ?? null,
        mailFrom: session.envelope.mailFrom ? session.envelope.mailFrom.address : null,
        rcptTo: session.envelope.rcptTo.map((r) => r.address),
      };
      fs.writeFileSync(base + '.eml', Buffer.concat(chunks));
      // The envelope file is written last and renamed into place, so a reader
      // that sees it also sees the whole message.
      fs.writeFileSync(base + '.json.tmp', JSON.stringify(envelope));
      fs.renameSync(base + '.json.tmp', base + '.json');
      callback();
    });
  },
});

server.on('error', (err) => {
  process.stderr.write('smtp server error: ' + err.message + '\n');
});

server.listen(opts.port || 0, '127.0.0.1', () => {
  process.stdout.write('READY ' + server.server.address().port + '\n');
});

// The harness kills us; also end when the parent goes away and closes stdin.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
