// The rules editor and the service monitor in the real executable: a rule made in
// the editor, counted in its dry run and run over the stored messages, ends up in
// workspace.json; the monitor shows which loopback services of this run's own
// network namespace listen, and the process's memory as /proc reads it.
//   node tests/e2e/rules_monitor.e2e.mjs <path to pendrel-test>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";

import { messageToSeedAccount } from "../support/stored_records.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const SELECT_ALL = "\uE009a"; // Control+A
const ENTER = "\uE007";
const ARROW_DOWN = "\uE015";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const dataDir = (home) => join(home, ".local/share/com.kestlesoft.pendrel");
const byText = (tag, text, scope = "") => `${scope}//${tag}[normalize-space()=${JSON.stringify(text)}]`;
const rulesDialog = "//*[@aria-labelledby='rules-editor-title']";
const meshDialog = "//*[@aria-labelledby='mesh-window-title']";

const message = (id, subject) => messageToSeedAccount(id, subject, subject, { date: "2026-10-14T12:00:00Z" });
const stored = [message("msg-1", "Invoice 2026-11"), message("msg-2", "Lunch on Friday"), message("msg-3", "Your invoice is ready")];

let home, app;
const listeners = new Map();

function listen(port) {
  return new Promise((resolve, reject) => {
    const server = createServer((socket) => socket.destroy());
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

async function readWorkspaceUntil(check, limitMs = 20_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    let doc;
    try {
      doc = JSON.parse(readFileSync(join(dataDir(home), "workspace.json"), "utf8"));
      if (check(doc)) return doc;
    } catch {
      /* being replaced */
    }
    if (Date.now() > end) throw new Error("workspace.json never reached the expected state: " + JSON.stringify(doc?.emails));
    await sleep(100);
  }
}

before(async () => {
  home = mkdtempSync(join(tmpdir(), "pendrel-rules-"));
  mkdirSync(dataDir(home), { recursive: true });
  writeFileSync(join(dataDir(home), "workspace.json"), JSON.stringify({ emails: stored }));
  // Two services of the monitor's table: the local model runtime and the mail sandbox's API.
  for (const port of [11434, 8025]) listeners.set(port, await listen(port));
  app = await launchApp({ binary, home });
  await app.waitFor(`return document.querySelectorAll('[data-testid="message-row"]').length === 3`, 20_000);
  await app.waitForStartupWork();
});

after(async () => {
  await app?.close();
  for (const server of listeners.values()) server.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("a rule made in the editor is counted as it is typed, saved, and run over the messages", async () => {
  await app.click("[title='Tools, Rules, Accounts & Preferences']");
  await app.click(byText("button", "Mail Rules Engine..."));
  await app.waitFor(`return !!document.querySelector('[aria-labelledby="rules-editor-title"]')`);
  await app.click(byText("button", "New Rule", rulesDialog));

  const name = "input[placeholder='e.g. Move Invoices to Archive']";
  await app.click(name);
  await app.type(name, SELECT_ALL);
  await app.type(name, "Invoices to Archive");
  const dryRun = () => app.execute(`return document.querySelector('[data-testid="rule-dry-run"]').textContent`);
  assert.equal(await dryRun(), "Dry-run Preview: Matches 0 existing email(s) currently in mailbox");
  await app.type("input[placeholder='e.g. invoice']", "invoice");
  assert.equal(await dryRun(), "Dry-run Preview: Matches 2 existing email(s) currently in mailbox");
  // "(Keep in original folder)", "Inbox", then "Archive".
  await app.type(`${rulesDialog}//label[span[.='Move To Folder']]//select`, ARROW_DOWN + ARROW_DOWN);
  // Enter in a field submits the form, as "Save Automation Rule" does.
  await app.type("input[placeholder='e.g. Finance']", "Finance" + ENTER);

  const cards = await app.execute(`return [...document.querySelectorAll('[data-testid="rule-card"]')].map((c) => c.textContent)`);
  assert.equal(cards.length, 2);
  assert.match(cards[1], /Invoices to Archive.*subject ~ "invoice".*Move to ARCHIVE.*Categorize as UPDATES.*#Finance/);

  // The toast lasts seconds only: watched from before the click.
  const processed = await app.watch(`return document.body.innerText.includes("Rules processed: Evaluated across 3 emails")`);
  await app.click(byText("button", "Run Rules Now", rulesDialog));
  await processed.seen();
  const doc = await readWorkspaceUntil((d) => d.emails.some((e) => e.folder === "archive"));
  const byId = Object.fromEntries(doc.emails.map((e) => [e.id, e]));
  for (const id of ["msg-1", "msg-3"]) {
    assert.equal(byId[id].folder, "archive", id);
    assert.equal(byId[id].category, "updates", id);
    assert.ok(byId[id].tags.some((t) => t.name === "Finance" && t.color === "#3B82F6"), id);
  }
  assert.equal(byId["msg-2"].folder, "inbox");
  assert.ok(!byId["msg-2"].tags.some((t) => t.name === "Finance"));
  const rule = doc.rules.find((r) => r.name === "Invoices to Archive");
  assert.deepEqual(rule.conditions, { subjectContains: "invoice" });
  assert.equal(rule.matchCount, 2);
  await app.click(byText("button", "Close", rulesDialog));
});

const nodeStates = () =>
  app.execute(`return Object.fromEntries([...document.querySelectorAll('[data-testid="mesh-node"]')]
    .map((n) => [n.dataset.nodeId, n.querySelector('[data-testid="mesh-node-pill"]').textContent]))`);
const probeEnded = () =>
  app.waitFor(`const d = document.querySelector('[aria-labelledby="mesh-window-title"]');
    return d && d.innerText.includes('Probe Mesh Live') && !d.querySelector('[data-testid="mesh-not-measured"]');`);

test("the monitor shows the services that listen here, and the process's own memory", async () => {
  await app.click("[title^='Kestle Pendrel by Kestlesoft']");
  await probeEnded();
  let states = await nodeStates();
  assert.equal(Object.keys(states).length, 22);
  for (const id of ["llm-runtime", "mail-sandbox"]) assert.match(states[id], /^\d+ ms$/, id);
  for (const [id, pill] of Object.entries(states)) {
    if (id !== "llm-runtime" && id !== "mail-sandbox") assert.equal(pill, "Standby", id);
  }
  assert.equal(
    await app.execute(`return document.querySelector('[data-testid="mesh-online"]').textContent`),
    "2 / 22 Online",
  );
  // The figure is the resident size the process reports of itself, in MB with one decimal.
  const shown = parseFloat(await app.execute(`return document.querySelector('[data-testid="mesh-rss"]').textContent`));
  const pages = Number(readFileSync(`/proc/${app.pid()}/statm`, "utf8").split(" ")[1]);
  const measured = (pages * 4096) / 1048576;
  assert.ok(Math.abs(shown - measured) <= Math.max(2, measured * 0.03), `${shown} MB shown, ${measured} MB in statm`);

  await new Promise((r) => listeners.get(11434).close(r));
  listeners.delete(11434);
  await app.click(byText("button", "Probe Mesh Live", meshDialog));
  await app.waitFor(`return document.querySelector('[data-testid="mesh-online"]').textContent === "1 / 22 Online"`);
  await probeEnded();
  states = await nodeStates();
  assert.equal(states["llm-runtime"], "Standby");
  assert.match(states["mail-sandbox"], /^\d+ ms$/);
});

