// The sync of 50 messages as the page sees it: imap_sync_account called through the
// page's own bridge in the real executable (the password looked up in the keyring,
// as for an account set up by hand), timed in the page from the call to its answer,
// beside one plain curl run fetching the same 50 messages from the same Dovecot
// (STARTTLS). The two take turns, round by round, so that a change in the machine's
// load falls on both; the figures are medians, the ratio the median of the rounds'
// ratios. The messages have the size mix of bench/sync_bench.cpp. Figures only.
//   tests/support/app_harness_session.sh node bench/bridge_sync.mjs \
//     build/pendrel-test build/pendrel_test_servers [rounds]
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { startTestServers } from "../tests/support/mail_servers.mjs";
import { launchApp } from "../tests/support/webdriver.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const serversBinary = resolve(process.argv[3] ?? "build/pendrel_test_servers");
const rounds = Number(process.argv[4] ?? 5);
const count = 50;
const user = { name: "alice", password: "alice-pass" };
const accountId = "acc-bench";

// A small seeded generator, so every run holds the same mailbox.
let seed = 7;
const rand = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed;
};
const words = [
  "quarterly",
  "report",
  "figures",
  "meeting",
  "attached",
  "please",
  "review",
  "the",
  "and",
  "numbers",
];
const textOf = (size) => {
  let out = "";
  while (out.length < size)
    out += words[rand() % 10] + (out.length % 70 < 10 ? "\r\n" : " ");
  return out;
};
const wrap76 = (b64) => b64.replace(/.{1,76}/g, "$&\r\n");
// Message i: mostly a few kilobytes of text or HTML, one in five with an attachment
// of tens to hundreds of kilobytes, one in twenty of 0.8 to 1.5 MB.
function message(i) {
  const head =
    `From: Sender <s@x.test>\r\nTo: alice@x.test\r\nSubject: message ${i}\r\n` +
    "Date: Tue, 13 Oct 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n";
  const attachment =
    i % 20 === 0
      ? 600000 + (rand() % 500000)
      : i % 5 === 0
        ? 30000 + (rand() % 200000)
        : 0;
  const text = textOf(i % 2 ? 2000 + (rand() % 6000) : 8000 + (rand() % 30000));
  if (!attachment) {
    return i % 2
      ? head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text
      : head +
          `Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>${text}</p></body></html>\r\n`;
  }
  const blob = Buffer.alloc(attachment);
  for (let k = 0; k < attachment; k++) blob[k] = rand() & 255;
  return (
    head +
    'Content-Type: multipart/mixed; boundary="b"\r\n\r\n--b\r\n' +
    "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
    text +
    "\r\n--b\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n" +
    'Content-Disposition: attachment; filename="a.pdf"\r\n\r\n' +
    wrap76(blob.toString("base64")) +
    "--b--\r\n"
  );
}

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

const dir = mkdtempSync(join(tmpdir(), "pendrel-bench-bridge-"));
const files = [];
let bytes = 0;
for (let i = 1; i <= count; i++) {
  const file = join(dir, `${i}.eml`);
  const m = message(i);
  bytes += m.length;
  writeFileSync(file, m);
  files.push({ user: user.name, file });
}
const servers = await startTestServers(serversBinary, {
  keyring: true,
  dovecot: { users: [user], messages: files },
});
const port = servers.answer.imapPort;

// The plain run: one curl fetching the 50 messages over one login, as the sync's
// own fetch run does, without the listing before it.
const q = (s) => `"${s.replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"`;
const plainConfig =
  Array.from(
    { length: count },
    (_, k) =>
      `url = ${q(`imap://127.0.0.1:${port}/INBOX;UID=${count - k}`)}\noutput = "/dev/null"\n`,
  ).join("") +
  `silent\nshow-error\nuser = ${q(`${user.name}:${user.password}`)}\nssl-reqd\ninsecure\n`;
const plainRun = () =>
  new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn("curl", ["-q", "-K", "-"], {
      stdio: ["pipe", "ignore", "inherit"],
    });
    child.on("error", fail);
    child.on("close", (status) =>
      status === 0
        ? done(Number(process.hrtime.bigint() - start) / 1e6)
        : fail(new Error(`curl: ${status}`)),
    );
    child.stdin.end(plainConfig);
  });

const app = await launchApp({
  binary,
  home: join(dir, "home"),
  env: { DBUS_SESSION_BUS_ADDRESS: servers.answer.keyringBus },
  sessionLimitMs: 120_000,
});
try {
  await app.waitForStartupWork();
  await app.invoke("save_account_secret", { accountId, secret: user.password });
  const args = {
    accountId,
    email: "alice@x.test",
    host: "127.0.0.1",
    port,
    security: "STARTTLS",
    username: user.name,
    maxMessages: count,
    allowInsecureSsl: true,
  };
  const bridgeSync = async () => {
    const r = await app.executeAsync(
      `const [args, done] = arguments;
       const start = performance.now();
       window.__PENDREL_IPC__.invoke("imap_sync_account", args).then(
         (v) => done({ ms: performance.now() - start, emails: v.emails.length, status: v.status_message }),
         (e) => done({ error: String(e) }));`,
      [args],
    );
    if (r.error || r.emails !== count)
      throw new Error(
        "the sync did not bring every message: " + JSON.stringify(r),
      );
    return r.ms;
  };
  await bridgeSync();
  await plainRun();
  const a = [],
    b = [],
    ratio = [];
  for (let r = 0; r < rounds; r++) {
    a.push(await bridgeSync());
    b.push(await plainRun());
    ratio.push(a.at(-1) / b.at(-1));
  }
  console.log(`mailbox: ${count} messages, ${(bytes / 1e6).toFixed(1)} MB`);
  console.log(
    `sync of ${count} through the page's bridge  median ${median(a).toFixed(1)} ms, least ${Math.min(...a).toFixed(1)} ms`,
  );
  console.log(
    `one plain curl run of the fetches       median ${median(b).toFixed(1)} ms, least ${Math.min(...b).toFixed(1)} ms`,
  );
  console.log(
    `ratio: median of ${rounds} rounds ${median(ratio).toFixed(2)} (from ${Math.min(...ratio).toFixed(2)} to ` +
      `${Math.max(...ratio).toFixed(2)}), of the least ${(Math.min(...a) / Math.min(...b)).toFixed(2)}`,
  );
} finally {
  await app.close();
  await servers.stop();
  rmSync(dir, { recursive: true, force: true });
}
