// The shipped executable ended by a signal, as the desktop ends it at logout or a
// terminal on Ctrl+C: each of SIGTERM, SIGINT and SIGHUP is a Quit. A save on its
// way finishes, the last change reaches the file however large the workspace, the
// tray icon's folder goes, and the process exits with status 0.
//   node tests/e2e/quit_signals.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, watch, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, test } from "node:test";

import { baseEnv, eventually, startProgram } from "../support/app_harness.mjs";
import { storedMessage } from "../support/stored_records.mjs";
import { launchApp } from "../support/webdriver.mjs";

const shipped = join(dirname(process.argv[2]), "pendrel");
const scratch = mkdtempSync(join(tmpdir(), "pendrel-signals-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

const dataDir = (home) => join(home, ".local/share/com.kestlesoft.pendrel");
const trayDirs = (home) => {
  const cache = join(home, ".cache");
  return (existsSync(cache) ? readdirSync(cache) : []).filter((n) => n.startsWith("pendrel-tray-"));
};
// No runtime directory: the tray's picture goes to the cache directory.
const start = (home) => startProgram([shipped], { env: baseEnv(home, { XDG_RUNTIME_DIR: undefined }) });

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`${signal} ends the program as Quit does: status 0, the tray folder gone`, async () => {
    const home = mkdtempSync(join(scratch, "home-"));
    const run = start(home);
    try {
      // A fresh home builds its font cache first, which takes long on a loaded machine.
      await eventually(async () => trayDirs(home).length === 1, 90_000, "the tray folder");
      await eventually(async () => existsSync(join(dataDir(home), "workspace.json")), 60_000, "the first save");
      run.child.kill(signal);
      assert.equal(await run.exitWithin(15_000), 0, run.stderr());
      assert.deepEqual(trayDirs(home), []);
    } finally {
      await run.stop();
    }
  });
}

test("SIGTERM during a large save lets it finish: the file is whole and the new one", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  mkdirSync(dataDir(home), { recursive: true });
  const file = join(dataDir(home), "workspace.json");
  // Large enough that writing it takes a while; stored with spaces and a key the page
  // does not write, so the page's own save is told from the stored text.
  const body = "Quarterly figures, line after line. ".repeat(400);
  const emails = Array.from({ length: 2000 }, (_, i) =>
    storedMessage(`imap-acc-kestle-owner-${i}`, { subject: `Report ${i}`, bodyHtml: `<p>${body}</p>`, bodyText: body }),
  );
  writeFileSync(file, JSON.stringify({ emails, notWrittenByThePage: true }, null, 1));

  const run = start(home);
  // The signal goes the moment the save's temporary file appears beside the file.
  let signalled = false;
  const watcher = watch(dataDir(home), (_event, name) => {
    if (signalled || !name || !name.endsWith(".tmp")) return;
    signalled = true;
    run.child.kill("SIGTERM");
  });
  try {
    const status = await run.exitWithin(180_000);
    assert.ok(signalled, "a save began");
    assert.equal(status, 0, run.stderr());
    const saved = JSON.parse(readFileSync(file, "utf8"));
    assert.equal(saved.notWrittenByThePage, undefined, "the save in flight reached the file");
    assert.equal(saved.emails.length, emails.length);
    assert.equal(saved.emails.at(-1).bodyText, body);
    assert.deepEqual(readdirSync(dataDir(home)), ["workspace.json"]);
    assert.deepEqual(trayDirs(home), []);
  } finally {
    watcher.close();
    await run.stop();
  }
});

test("SIGTERM right after a change at 20,000 messages: the file is whole and holds the change", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  mkdirSync(dataDir(home), { recursive: true });
  const file = join(dataDir(home), "workspace.json");
  // About 66 MiB, as a large mailbox stores it: one save takes seconds on this machine.
  const body = "Thanks for the update on the quarterly review; the timeline looks workable. ".repeat(20);
  const count = 20_000;
  const emails = Array.from({ length: count }, (_, i) =>
    storedMessage(`imap-acc-kestle-owner-${i}`, {
      accountId: "acc-kestle-owner",
      subject: `Thread ${i}`,
      bodyHtml: `<p>${body}</p>`,
      bodyText: body,
      date: new Date(Date.UTC(2026, 9, 14) - i * 3_600_000).toISOString(),
    }),
  );
  writeFileSync(file, JSON.stringify({ emails }));

  const app = await launchApp({ binary: process.argv[2], home, sessionLimitMs: 180_000 });
  try {
    await app.waitFor(`return document.querySelectorAll('[data-testid="message-row"]').length > 0`, 240_000);
    await app.waitForStartupWork(300_000);
    const id = await app.execute(
      `const row = document.querySelector('[data-testid="message-row"]'); return row && row.dataset.emailId;`,
    );
    assert.ok(id, "a row to open");
    // Opening the unread message marks it read: a change, saved by the page.
    await app.click(`[data-email-id="${id}"]`);
    const pid = app.pid();
    process.kill(pid, "SIGTERM");
    await eventually(async () => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z "), 90_000, "the program's end");
    const saved = JSON.parse(readFileSync(file, "utf8"));
    assert.equal(saved.emails.length, count);
    assert.equal(saved.emails.find((e) => e.id === id)?.isRead, true, "the change reached the file");
    assert.deepEqual(readdirSync(dataDir(home)), ["workspace.json"]);
  } finally {
    await app.close();
  }
});
