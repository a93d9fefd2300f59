// Syncs against a misbehaving IMAP server in the real executable: each one
// waits out the server's stalled fetches, answers the page truthfully, and the
// process and its bridge stay up for the next one.
//   node tests/e2e/slow_servers.e2e.mjs <pendrel-test> <bus stand-in> <pendrel_test_servers>
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startTestServers } from "../support/mail_servers.mjs";
import { launchApp } from "../support/webdriver.mjs";

const [binary, , serversBinary] = process.argv.slice(2);
const accountId = "acc-slow";

let servers;
let dir;
let app;

// The executable's process, while it runs: one that died and is not yet reaped counts as gone.
function runningPid() {
  const pid = app.pid();
  const state = /^\d+ \(.*\) (\S)/s.exec(
    readFileSync(`/proc/${pid}/stat`, "utf8"),
  )[1];
  if (state === "Z") throw new Error("the executable has died");
  return pid;
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "pendrel-slow-"));
  servers = await startTestServers(serversBinary, {
    keyring: true,
    // Every fetch announces a literal far longer than what it sends, then waits.
    misbehavingImap: {
      messages: 3,
      faulty: [1, 2, 3],
      fault: "overlong_literal",
    },
  });
  app = await launchApp({
    binary,
    home: join(dir, "home"),
    // The password goes to this test's keyring, never the machine's.
    env: { DBUS_SESSION_BUS_ADDRESS: servers.answer.keyringBus },
  });
  await app.waitForStartupWork();
});

after(async () => {
  await app?.close();
  await servers?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Starts a sync through the page's bridge and waits for its answer, which takes
// longer than one WebDriver script may: the page keeps the settled promise's
// outcome under `slot` for the test to pick up.
async function syncThroughPage(slot) {
  const args = {
    accountId,
    email: "alice@slow.test",
    host: "127.0.0.1",
    port: servers.answer.misbehavingImapPort,
    security: "None",
    username: "alice",
    maxMessages: 3,
  };
  await app.execute(
    `const [slot, args] = arguments;
     const out = (window.__slowSyncs ??= {});
     window.__PENDREL_IPC__.invoke("imap_sync_account", args).then(
       (value) => (out[slot] = { ok: true, value }),
       (error) => (out[slot] = { ok: false, error: String(error) }));`,
    [slot, args],
  );
  // Three stalled fetches of curl's 15 s each, inside the sync's own 60 s. A
  // process that died on the way shows as the driver losing its session.
  try {
    return await app.waitFor(
      `return window.__slowSyncs?.[${JSON.stringify(slot)}] ?? null`,
      120_000,
    );
  } catch (e) {
    throw new Error(`no answer to ${slot}: ${e.message}`);
  }
}

test("several slow syncs in a row each answer truthfully, and the process outlives them all", async () => {
  const saved = await app.invoke("save_account_secret", {
    accountId,
    secret: "alice-pass",
  });
  assert.deepEqual(saved, { ok: true, value: true });
  const pid = runningPid();
  for (const round of [1, 2, 3]) {
    const answer = await syncThroughPage(`round-${round}`);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    assert.equal(answer.value.source, "imap");
    assert.equal(
      answer.value.status_message,
      "0 of 3 messages synchronized; 3 could not be fetched: the server did not send them (via IMAP without encryption).",
    );
    assert.equal(answer.value.missing, 3);
    assert.deepEqual(answer.value.emails, []);
    // The same process, still running, and its bridge still answers.
    assert.equal(runningPid(), pid, `the executable died after sync ${round}`);
    const loaded = await app.invoke("load_workspace_state", {});
    assert.equal(loaded.ok, true, JSON.stringify(loaded));
  }
  // Some time on, when the page's shared script context has long been idle, the
  // process still runs and answers.
  await new Promise((r) => setTimeout(r, 12_000));
  assert.equal(runningPid(), pid, "the executable died after the last sync");
  assert.equal((await app.invoke("load_workspace_state", {})).ok, true);
});
