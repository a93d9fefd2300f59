// A stored workspace with faults in it, in the real executable: records with fields
// missing or of the wrong type are shown and told and saved whole, entries that are
// no record are left out and told; a top-level list that is not a list, or a document
// nested too deep for any save, leaves the file exactly as it was. The stored text comes through a FIFO at
// the file's place, written only once the test watches for the alert, so the alert
// is seen however slowly the window came up.
//   node tests/e2e/workspace_repair.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { lstatSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, test } from "node:test";

import { storedMessage } from "../support/stored_records.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const scratch = mkdtempSync(join(tmpdir(), "pendrel-repair-"));
let app;
afterEach(async () => {
  await app?.close();
  app = null;
});
after(() => rmSync(scratch, { recursive: true, force: true }));

const dataDir = (home) => join(home, ".local/share/com.kestlesoft.pendrel");
// An alert, or the notice that a session which cannot save shows for as long as it lasts.
const noticeHolds = (part, where = "[data-alert], [data-saving-off]") =>
  `return [...document.querySelectorAll(${JSON.stringify(where)})].some((n) => n.textContent.includes(${JSON.stringify(part)}))`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const rowIds = `return [...document.querySelectorAll('[data-testid="message-row"]')].map((r) => r.dataset.emailId)`;

// Starts the program on a home whose workspace file is a FIFO; `deliver(text)` then
// hands the program the stored text once the alert matching `expected` is watched for.
async function startWithStoredText(text, expected) {
  const home = mkdtempSync(join(scratch, "home-"));
  mkdirSync(dataDir(home), { recursive: true });
  const file = join(dataDir(home), "workspace.json");
  execFileSync("mkfifo", [file]);
  app = await launchApp({ binary, home });
  await app.waitFor(`return document.querySelector("main")`);
  const told = await app.watch(noticeHolds(expected));
  await writeFile(file, text);
  await told.seen();
  return { home, file, toldAt: Date.now() };
}

const message = storedMessage;
const account = (id, over = {}) => ({
  id,
  name: `Account ${id}`,
  email: `${id}@example.org`,
  type: "imap",
  color: "#0EA5E9",
  unreadCount: 0,
  syncStatus: "synced",
  lastSynced: "Ready to sync",
  ...over,
});
const event = (id, over = {}) => ({
  id,
  calendarId: "cal-work",
  calendarName: "Work",
  calendarColor: "#0EA5E9",
  title: `Event ${id}`,
  start: "2026-10-14T09:00:00Z",
  end: "2026-10-14T10:00:00Z",
  location: "",
  description: "",
  source: "caldav",
  ...over,
});

test("records with fields missing or of the wrong type are shown, told, and saved with every record", async () => {
  const { from: _none, ...senderless } = message("senderless");
  const stored = {
    accounts: [account("acc-1"), account("acc-2", { name: 5 })],
    emails: [
      message("fine"),
      ["a record in a list"],
      message("numbered", { subject: 5 }),
      message("nobody", { from: null }),
      senderless,
      7,
      message("listed", { to: { first: "me@example.org" }, date: ["2026-10-14"] }),
      message("misdated", { date: "the day after tomorrow" }),
    ],
    events: [event("cal-1"), event("cal-2", { start: null })],
  };
  const { home } = await startWithStoredText(JSON.stringify(stored), "2 stored entries were not records");
  assert.equal(
    await app.execute(`return document.querySelector("[data-alert]").textContent`),
    "6 stored records had fields missing or of the wrong type; those fields now hold their defaults. " +
      "2 stored entries were not records and were left out. Everything else loaded as stored.",
  );
  // The window shows every message, the repaired ones among them.
  const rows = await app.waitFor(`const ids = (() => { ${rowIds} })(); return ids.length === 6 && ids;`, 20_000);
  assert.deepEqual([...rows].sort(), ["fine", "listed", "misdated", "nobody", "numbered", "senderless"]);
  // A date that cannot be read shows as none, in the list and in the reader.
  await app.click('[data-email-id="misdated"]');
  await app.waitFor(`return document.querySelector("time")?.getAttribute("datetime") === "the day after tomorrow"`);
  assert.ok(!(await app.execute(`return document.body.innerText`)).includes("Invalid Date"));
  // The subject stored as the number 5 shows as its text.
  const numbered = await app.execute(
    `return [...document.querySelectorAll('[data-email-id="numbered"] span')].map((s) => s.textContent)`,
  );
  assert.ok(numbered.includes("5"), numbered.join(" | "));
  assert.ok(numbered.includes("Sender numbered"), numbered.join(" | "));
  await app.waitForStartupWork();
  const saved = JSON.parse(readFileSync(join(dataDir(home), "workspace.json"), "utf8"));
  assert.deepEqual(saved.accounts.map((a) => [a.id, a.name]), [["acc-1", "Account acc-1"], ["acc-2", "5"]]);
  assert.deepEqual(
    saved.emails.map((e) => [e.id, e.subject, e.from.email, e.to, e.date]),
    [
      ["fine", "Subject fine", "fine@example.org", ["me@example.org"], "2026-10-14T09:00:00Z"],
      ["numbered", "5", "numbered@example.org", ["me@example.org"], "2026-10-14T09:00:00Z"],
      ["nobody", "Subject nobody", "", ["me@example.org"], "2026-10-14T09:00:00Z"],
      ["senderless", "Subject senderless", "", ["me@example.org"], "2026-10-14T09:00:00Z"],
      ["listed", "Subject listed", "listed@example.org", [], ""],
      ["misdated", "Subject misdated", "misdated@example.org", ["me@example.org"], "the day after tomorrow"],
    ],
  );
  assert.deepEqual(saved.events.map((e) => [e.id, e.start]), [["cal-1", "2026-10-14T09:00:00Z"], ["cal-2", ""]]);
});

const sixMessages = Object.fromEntries(["1", "2", "3", "4", "5", "6"].map((n) => [n, message("m" + n)]));
// Spaced as no save of the page is, so any save would show.
const spaced = (doc) => JSON.stringify(doc, null, 2);
const deepField = 100_000;
for (const [fault, text, told] of [
  ...[
    ["emails", sixMessages],
    ["accounts", 5],
    ["tasks", {}],
  ].map(([key, value]) => [
    `a stored "${key}" that is not a list`,
    spaced({ accounts: [account("acc-1")], [key]: value }),
    `could not be read (its "${key}" is not a list)`,
  ]),
  [
    `a field nested ${deepField} deep`,
    spaced({ accounts: [account("acc-1")], emails: [message("m1")] }).replace(
      '"hasAttachments": false',
      `"hasAttachments": false, "deep": ${"[".repeat(deepField)}${"]".repeat(deepField)}`,
    ),
    "could not be read (it is nested more than 1000 levels deep)",
  ],
]) {
  test(`${fault} is told, and the file stays byte for byte`, async () => {
    const { file, toldAt } = await startWithStoredText(text, told);
    // Nothing was saved through the FIFO; the same text takes its place as a file for
    // the rest of the run, and the start-up synchronisation's change saves nothing.
    assert.ok(lstatSync(file).isFIFO());
    writeFileSync(file + ".next", text);
    renameSync(file + ".next", file);
    await app.waitForStartupWork();
    // Still told well after an alert's 10 s: the session saves nothing to its end.
    await sleep(Math.max(0, toldAt + 12_000 - Date.now()));
    assert.ok(await app.execute(noticeHolds(told, "[data-saving-off]")), "the notice stays");
    await app.close();
    app = null;
    assert.equal(readFileSync(file, "utf8"), text);
  });
}

test("an empty stored file is told, then replaced by the starting data", async () => {
  const { file } = await startWithStoredText("", "was empty (0 bytes)");
  await app.waitForStartupWork();
  const saved = JSON.parse(readFileSync(file, "utf8"));
  assert.equal(saved.accounts.length, 3);
});

test("stored messages with a subject and a preview of 1 MB open, and every step answers", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  mkdirSync(dataDir(home), { recursive: true });
  const megabyte = (word) => (word + " ").repeat(Math.ceil(1_000_000 / (word.length + 1)));
  const stored = {
    accounts: [account("acc-1")],
    emails: [
      message("long-subject", { subject: megabyte("lorem") }),
      message("long-preview", { preview: megabyte("ipsum") }),
      message("short"),
    ],
  };
  writeFileSync(join(dataDir(home), "workspace.json"), JSON.stringify(stored));
  app = await launchApp({ binary, home });
  // The first stored message is selected at start, its subject in the reader too.
  await app.waitFor(`const ids = (() => { ${rowIds} })(); return ids.length === 3;`);
  await app.waitFor(`return document.querySelector("h1")?.textContent.startsWith("lorem lorem")`);
  // Each of these is one step the driver waits for: a window held by the long texts
  // would fail it.
  for (const id of ["short", "long-preview", "long-subject", "short"]) {
    await app.click(`[data-email-id="${id}"]`);
    await app.waitFor(`return document.querySelector('[data-email-id="${id}"]').getAttribute("aria-selected") === "true"`);
  }
  // The search reads the whole subject.
  await app.type('input[placeholder^="Search"]', "lorem");
  await app.waitFor(`const ids = (() => { ${rowIds} })(); return ids.join() === "long-subject";`);
  await app.waitForStartupWork();
  // Saved whole: the texts are cut only where they are shown.
  const saved = JSON.parse(readFileSync(join(dataDir(home), "workspace.json"), "utf8"));
  assert.equal(saved.emails[0].subject, stored.emails[0].subject);
  assert.equal(saved.emails[1].preview, stored.emails[1].preview);
});
