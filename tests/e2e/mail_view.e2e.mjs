// The mail view in the real executable: the start-up synchronisation lists what the
// sandbox stand-in holds for a seed account, workspace.json keeps the nine lists in
// order, and a restart shows the same workspace.
//   node tests/e2e/mail_view.e2e.mjs <path to pendrel-test>
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";

import { startSandbox } from "../support/mail_servers.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];

// One of the seed accounts' addresses (ui/src/settings.ts).
const seedAddress = "info@kestleworks.com";
const subject = "Sandbox hello for the mail view";
const bigSubject = "Sandbox report for the mail view";
const bigLines = 50_000;
const bigText = "Zeile mit Gr\u00fc\u00dfen \u{1F600} und Ende.\n".repeat(bigLines);

let sandbox;
let home;
let app;

const rowsScript = `return [...document.querySelectorAll('[data-testid="message-row"]')].map((r) => r.textContent)`;
const workspaceFile = () => join(home, ".local/share/com.kestlesoft.pendrel/workspace.json");

before(async () => {
  sandbox = await startSandbox();
  await sandbox.deliver({
    from: "Ada Sender <ada@example.org>",
    to: seedAddress,
    subject,
    text: "Plain body of the sandbox message.",
  });
  // Large enough that its texts cross the bridge in slices, both ways.
  await sandbox.deliver({ from: "Ada Sender <ada@example.org>", to: seedAddress, subject: bigSubject, text: bigText });
  home = mkdtempSync(join(tmpdir(), "pendrel-mailview-"));
  app = await launchApp({ binary, home });
});

after(async () => {
  await app?.close();
  sandbox?.kill();
  if (home) rmSync(home, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("the start-up synchronisation lists the sandbox message", async () => {
  await app.waitFor(`return (${rowsScript.slice(7)}).some((t) => t.includes(${JSON.stringify(subject)}))`, 20_000);
  const rows = await app.execute(rowsScript);
  assert.equal(rows.filter((t) => t.includes(subject)).length, 1);
  assert.ok(rows[0].includes("Ada Sender"), rows[0]);
});

test("workspace.json holds the nine lists in order, with the message", async () => {
  // The save follows the merge; give the native side a moment to write it.
  let doc;
  for (let i = 0; i < 100; i++) {
    doc = JSON.parse(readFileSync(workspaceFile(), "utf8"));
    if (doc.emails.some((e) => e.subject === subject) && doc.emails.some((e) => e.subject === bigSubject)) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.deepEqual(Object.keys(doc), [
    "accounts",
    "emails",
    "events",
    "contacts",
    "tasks",
    "templates",
    "rules",
    "signatures",
    "signatureAssignments",
  ]);
  // A large message keeps every character through the answer and the save.
  const big = doc.emails.find((e) => e.subject === bigSubject);
  assert.ok(big, "the large message is saved");
  assert.equal(big.bodyText.split("\u{1F600}").length - 1, bigLines);
  assert.equal(big.bodyHtml.split("\u{1F600}").length - 1, bigLines);
  assert.ok(!big.bodyText.includes("\ufffd"));
  const saved = doc.emails.find((e) => e.subject === subject);
  assert.equal(saved.accountId, "acc-kestle-info");
  assert.equal(saved.folder, "inbox");
  assert.ok(doc.accounts.every((a) => a.lastSynced !== "Ready to sync"));
});

test("a restart shows the same workspace and adds the message no second time", async () => {
  await app.close();
  app = await launchApp({ binary, home });
  await app.waitFor(`return (${rowsScript.slice(7)}).length > 0`, 20_000);
  // The restart's own synchronisation and its save end before counting.
  await app.waitForStartupWork();
  const rows = await app.execute(rowsScript);
  assert.equal(rows.filter((t) => t.includes(subject)).length, 1);
  const doc = JSON.parse(readFileSync(workspaceFile(), "utf8"));
  assert.equal(doc.emails.filter((e) => e.subject === subject).length, 1);
});
