// The independent reader sent messages are held against, for browser-level
// tests: Python's own email package (Debian's /usr/bin/python3, policy=default)
// run on the message by read_mail.py, answering what it makes of it.
//   const read = await readWithPythonEmail(raw)   // { subject, from, to, cc, body, defects, … }
import {execFile} from 'node:child_process';
import {fileURLToPath} from 'node:url';

const script = fileURLToPath(new URL('./read_mail.py', import.meta.url));

export function readWithPythonEmail(raw, limitMs = 30_000) {
  return new Promise((resolve, reject) => {
    // By its full path: another python3 earlier on PATH brings another email package.
    const child = execFile(
        '/usr/bin/python3', [script], {timeout: limitMs, maxBuffer: 64 << 20},
        (err, out, errOut) => {
          if (err)
            reject(new Error('read_mail.py failed: ' + (errOut || err.message)));
          else
            resolve(JSON.parse(out));
        });
    child.stdin.end(Buffer.from(raw, 'utf8'));
  });
}
