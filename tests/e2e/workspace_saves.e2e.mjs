// Saves of a large workspace in the real executable. A change sends only what changed
// and the shell copies the rest from the file the last save wrote: after each change
// the file must be whole and hold every other record exactly as before, texts beyond
// ASCII included (where bytes and characters part). A file that another program put in
// place meanwhile is never built on: the next change writes the page's whole workspace.
//   node tests/e2e/workspace_saves.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, renameSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { eventually } from "../support/app_harness.mjs";
import { storedMessage } from "../support/stored_records.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const scratch = mkdtempSync(join(tmpdir(), "pendrel-saves-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

const count = 5000;
const body = "Figures for the review, line after line. ".repeat(30);

test("changes at 5,000 messages each reach the file, which keeps every other record as it was", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  const dataDir = join(home, ".local/share/com.kestlesoft.pendrel");
  mkdirSync(dataDir, { recursive: true });
  const file = join(dataDir, "workspace.json");
  const emails = Array.from({ length: count }, (_, i) =>
    storedMessage(`imap-acc-kestle-owner-${i}`, {
      accountId: "acc-kestle-owner",
      subject: i % 3 === 0 ? `Réunion n° ${i} ✉ 🗓` : `Thread ${i}`,
      bodyText: i % 5 === 0 ? `Grüße — ${body}` : body,
      bodyHtml: `<p>${body}</p>`,
      date: new Date(Date.UTC(2026, 9, 14) - i * 3_600_000).toISOString(),
    }),
  );
  writeFileSync(file, JSON.stringify({ emails }));
  const stamp = () => {
    const st = statSync(file, { bigint: true });
    return `${st.ino}:${st.size}:${st.mtimeNs}`;
  };
  const stored = () => JSON.parse(readFileSync(file, "utf8"));

  const app = await launchApp({ binary, home, sessionLimitMs: 180_000 });
  try {
    await app.waitFor(`return document.querySelectorAll('[data-testid="message-row"]').length > 0`, 240_000);
    await app.waitForStartupWork(300_000);
    // The page's own first save: the whole workspace as the page holds it.
    let expected = stored();
    assert.equal(expected.emails.length, count);

    // Opens the first unread row in view (which marks it read) and waits for the save.
    const markOneRead = async () => {
      const id = await app.execute(
        `const row = [...document.querySelectorAll('[data-testid="message-row"]')].find((r) => r.querySelector('[title="Unread"]'));
         return row ? row.dataset.emailId : null;`,
      );
      assert.ok(id, "an unread row in view");
      const before = stamp();
      await app.click(`[data-email-id="${id}"]`);
      let saved = null;
      await eventually(
        async () => {
          if (stamp() === before) return false;
          try {
            saved = stored();
          } catch {
            return false; // replaced again while read
          }
          return saved.emails.find((e) => e.id === id)?.isRead === true;
        },
        60_000,
        "the change on disk",
      );
      return { id, saved };
    };

    for (let round = 0; round < 3; round++) {
      const { id, saved } = await markOneRead();
      expected = { ...expected, emails: expected.emails.map((e) => (e.id === id ? { ...e, isRead: true } : e)) };
      assert.deepEqual(saved, expected, `the file after change ${round + 1}`);
    }

    // Another program puts a file of its own in place, larger than the page's, so that
    // every run of the page's file would lie inside it: it is replaced, never built on.
    const aside = join(dataDir, "by-hand.json");
    writeFileSync(aside, JSON.stringify({ byHand: true, ...expected }, null, 1));
    renameSync(aside, file);
    const { id, saved } = await markOneRead();
    expected = { ...expected, emails: expected.emails.map((e) => (e.id === id ? { ...e, isRead: true } : e)) };
    assert.deepEqual(saved, expected, "the page's whole workspace after the file was replaced");
    assert.deepEqual(readdirSync(dataDir), ["workspace.json"]);
  } finally {
    await app.close();
  }
});
