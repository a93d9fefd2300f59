// A recording SMTP server that keeps the wire as it came: the message bytes
// before the dot-stuffing is undone, the EHLO name and every command line.
// Written by hand rather than on a server library, which would un-stuff and
// normalise what it hands on. Options come as one JSON argument:
//   { mode: "plain" | "tls", cert, key, dir, port }
// Any AUTH is accepted (nothing of it is recorded). It listens on 127.0.0.1
// on `port` (a free one when 0), prints "READY <port>" once listening, and
// records every accepted message in `dir` as <n>.eml (the DATA bytes up to and
// including the CR LF before the final ".") and <n>.json
// ({ user, mailFrom, rcptTo, ehlo, commands }), where mailFrom and rcptTo are
// the arguments exactly as written after "MAIL FROM:" and "RCPT TO:".
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import tls from 'node:tls';

const opts = JSON.parse(process.argv[2] || '{}');
let counter = 0;

function serve(socket) {
  let buffer = Buffer.alloc(0);
  let inData = false;
  let awaitingAuthLines = 0;
  const session = { ehlo: null, commands: [], mailFrom: null, rcptTo: [] };
  const reply = (text) => socket.write(text + '\r\n');

  function record(data) {
    counter += 1;
    const base = path.join(opts.dir, String(counter));
    fs.writeFileSync(base + '.eml', data);
    const envelope = {
      user: null,
      mailFrom: session.mailFrom,
      rcptTo: session.rcptTo,
      ehlo: session.ehlo,
      commands: session.commands,
    };
    // Written last and renamed into place: a reader that sees it sees all.
    fs.writeFileSync(base + '.json.tmp', JSON.stringify(envelope));
    fs.renameSync(base + '.json.tmp', base + '.json');
    session.mailFrom = null;
    session.rcptTo = [];
    session.commands = [];
  }

  function command(line) {
    if (awaitingAuthLines > 0) {
      awaitingAuthLines -= 1;
      reply(awaitingAuthLines > 0 ? '334 UGFzc3dvcmQ6' : '235 2.7.0 Accepted');
      return;
    }
    session.commands.push(line);
    const upper = line.toUpperCase();
    if (upper.startsWith('EHLO ') || upper.startsWith('HELO ')) {
      session.ehlo = line.slice(5);
      reply('250-raw.test');
      reply('250 AUTH PLAIN LOGIN');
    } else if (upper.startsWith('AUTH PLAIN')) {
      if (line.trim().length > 'AUTH PLAIN'.length) {
        reply('235 2.7.0 Accepted');
      } else {
        awaitingAuthLines = 1;
        reply('334 ');
      }
    } else if (upper.startsWith('AUTH LOGIN')) {
      awaitingAuthLines = 2;
      reply('334 VXNlcm5hbWU6');
    } else if (upper.startsWith('MAIL FROM:')) {
      session.mailFrom = line.slice(10);
      reply('250 OK');
    } else if (upper.startsWith('RCPT TO:')) {
      session.rcptTo.push(line.slice(8));
      reply('250 OK');
    } else if (upper === 'DATA') {
      inData = true;
      reply('354 End data with <CR><LF>.<CR><LF>');
    } else if (upper === 'QUIT') {
      reply('221 Bye');
      socket.end();
    } else if (upper === 'RSET' || upper === 'NOOP') {
      reply('250 OK');
    } else {
      reply('502 Command not implemented');
    }
  }

  socket.on('data', (chunk) => {
    buffer = Buffer.concat([buffer, chunk]);
    for (;;) {
      if (inData) {
        // The message ends at a line holding a single dot; the CR LF before
        // that line is the message's last line end.
        const atStart = buffer.indexOf('.\r\n') === 0;
        const end = atStart ? -2 : buffer.indexOf('\r\n.\r\n');
        if (!atStart && end < 0) return;
        record(buffer.subarray(0, end + 2));
        buffer = buffer.subarray(end + 5);
        inData = false;
        reply('250 OK: queued');
        continue;
      }
      const nl = buffer.indexOf('\r\n');
      if (nl < 0) return;
      const line = buffer.subarray(0, nl).toString('latin1');
      buffer = buffer.subarray(nl + 2);
      command(line);
    }
  });
  socket.on('error', () => {});
  reply('220 raw.test ESMTP');
}

const server =
  opts.mode === 'tls'
    ? tls.createServer({ key: fs.readFileSync(opts.key), cert: fs.readFileSync(opts.cert) }, serve)
    : net.createServer(serve);

server.on('error', (err) => {
  process.stderr.write('raw smtp server error: ' + err.message + '\n');
});

server.listen(opts.port || 0, '127.0.0.1', () => {
  process.stdout.write('READY ' + server.address().port + '\n');
});

// The harness kills us; also end when the parent goes away and closes stdin.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
