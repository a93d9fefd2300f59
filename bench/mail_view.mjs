// The mail view with a workspace of 5,000 messages in the test build, driven through
// WebDriver: selecting a row, switching the category tab, folding and unfolding the
// Older group (each until the next frame is drawn), how soon the page answers again
// after a change that saves the workspace, how long until that change is on disk, the
// page's DOM element count and the memory of every process of the app, right after the
// steps and at rest. Prints figures.
//   tests/support/app_harness_session.sh node bench/mail_view.mjs build/pendrel-test [messages]
import { mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { ELEMENT, launchApp } from "../tests/support/webdriver.mjs";
import { median, memoryLine, patientWaitFor } from "./app_processes.mjs";
import { benchWorkspace } from "./bench_messages.mjs";
import { usualHome } from "./usual_home.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const count = Number(process.argv[3] ?? 5000);

const home = usualHome("pendrel-bench-mail-");
const dataDir = join(home, ".local/share/com.kestlesoft.pendrel");
mkdirSync(dataDir, { recursive: true });
const workspaceFile = join(dataDir, "workspace.json");
writeFileSync(workspaceFile, benchWorkspace(count));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms   max ${Math.max(...xs).toFixed(0)} ms`;

// Runs `action` (page script text) and reports the time from its start until the page
// has drawn the frame after it.
// A page that takes longer than the driver's step limit counts as taking that limit.
const stepLimitMs = 30_000;
async function untilFrame(app, action, args = []) {
  try {
    return await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const t0 = performance.now();
       (() => { ${action} })();
       requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0));`,
      args,
    );
  } catch (e) {
    if (e?.name !== "TimeoutError") throw e;
    await patientWaitFor(app, "return true", 300_000);
    return stepLimitMs;
  }
}

const scroller = `document.querySelector('[data-testid="message-row"]').closest('.overflow-y-auto')`;

const app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
try {
  await patientWaitFor(app, `return document.querySelectorAll('[data-testid="message-row"]').length > 0`, 120_000);
  await patientWaitFor(app, `return !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled`, 120_000);
  await sleep(1000);

  // Select: rows at ten places down the list, each scrolled into view first: read rows
  // (the list's own work alone) here, unread ones (each marked read, so each saves the
  // workspace) once the steps that save nothing are measured.
  const selectAt = async (unread) => {
    const times = [];
    for (let i = 1; i <= 9; i++) {
      await untilFrame(app, `const s = ${scroller}; s.scrollTop = s.scrollHeight * arguments[0];`, [i / 10]);
      await sleep(200);
      times.push(
        await untilFrame(
          app,
          `const s = ${scroller}.getBoundingClientRect();
           const row = [...document.querySelectorAll('[data-testid="message-row"]')]
             .find((r) => { const b = r.getBoundingClientRect(); return b.top >= s.top && b.bottom <= s.bottom && r.getAttribute('aria-selected') !== 'true' && !r.querySelector('[title="Unread"]') === !arguments[0]; });
           row.click();`,
          [unread],
        ),
      );
    }
    return times;
  };
  const selectRead = await selectAt(false);

  // Tab switch: through the four category tabs and back to All.
  const tabs = [];
  for (let round = 0; round < 2; round++) {
    for (const index of [1, 2, 3, 4, 0]) {
      tabs.push(await untilFrame(app, `document.querySelectorAll('[role="tab"]')[arguments[0]].click();`, [index]));
      await sleep(100);
    }
  }

  // Fold and unfold the Older group, which holds nearly every message.
  const fold = [];
  const unfold = [];
  const olderHeader = `[...document.querySelectorAll('button')].find((b) => b.textContent.startsWith('Older ('))`;
  for (let i = 0; i < 3; i++) {
    await untilFrame(app, `${scroller}.scrollTop = 0;`);
    fold.push(await untilFrame(app, `${olderHeader}.click();`));
    await sleep(100);
    unfold.push(await untilFrame(app, `${olderHeader}.click();`));
    await sleep(100);
  }

  const select = await selectAt(true);

  // After a change: a real click (through the window) on an unread row, then WebDriver
  // round trips for three seconds; the longest says how late the page answers input.
  // The change is on disk once the stored document has that message read: the file
  // is looked at (its inode, size and time) between round trips, and a new one is
  // timed when it is first seen, before the read and parse that check it, which take
  // longer than a save of 20,000 messages and would otherwise count towards it.
  const fileMark = () => {
    const st = statSync(workspaceFile, { bigint: true, throwIfNoEntry: false });
    return st ? `${st.ino}:${st.size}:${st.mtimeNs}` : null;
  };
  const nextInput = [];
  const onDisk = [];
  for (let i = 0; i < 5; i++) {
    await untilFrame(app, `${scroller}.scrollTop = 0;`);
    await sleep(300);
    const id = await app.execute(
      `const s = ${scroller}.getBoundingClientRect();
       const row = [...document.querySelectorAll('[data-testid="message-row"]')].find((r) => {
         const b = r.getBoundingClientRect();
         return b.top >= s.top && b.bottom <= s.bottom && r.querySelector('[title="Unread"]');
       });
       return row ? row.dataset.emailId : null;`,
    );
    if (!id) break;
    const el = await app.find(`[data-email-id="${id}"]`);
    let mark = fileMark();
    const t0 = Date.now();
    await app.call("POST", `/element/${el[ELEMENT]}/click`, {});
    let longest = Date.now() - t0;
    let saved = null;
    while (Date.now() - t0 < 3000 || (saved === null && Date.now() - t0 < 30_000)) {
      const r0 = Date.now();
      try {
        await app.execute("return 1");
      } catch (e) {
        if (e?.name !== "TimeoutError") throw e;
      }
      longest = Math.max(longest, Date.now() - r0);
      const now = saved === null ? fileMark() : mark;
      if (now !== mark) {
        const seen = Date.now() - t0;
        mark = now;
        try {
          const doc = JSON.parse(readFileSync(workspaceFile, "utf8"));
          if (doc.emails.find((e) => e.id === id)?.isRead) saved = seen;
        } catch {
          /* replaced again while read; the next look sees the newer file */
          mark = null;
        }
      }
    }
    nextInput.push(longest);
    if (saved !== null) onDisk.push(saved);
  }

  const elements = await app.execute("return document.getElementsByTagName('*').length");
  const rendered = await app.execute(`return document.querySelectorAll('[data-testid="message-row"]').length`);
  const bytes = readFileSync(workspaceFile).length;

  console.log(`messages                          ${count}   (workspace.json ${(bytes / 1048576).toFixed(1)} MiB)`);
  console.log(`select a read row (next frame)    ${fmt(selectRead)}`);
  console.log(`select an unread row (next frame) ${fmt(select)}`);
  console.log(`switch category tab               ${fmt(tabs)}`);
  console.log(`fold the Older group              ${fmt(fold)}`);
  console.log(`unfold the Older group            ${fmt(unfold)}`);
  console.log(`next input after a change         ${fmt(nextInput)}   (longest WebDriver round trip)`);
  if (onDisk.length > 0) console.log(`change on disk after              ${fmt(onDisk)}`);
  console.log(`DOM elements                      ${elements}   (${rendered} rows rendered)`);
  console.log(`memory right after the steps      ${memoryLine(binary, home).text}`);
  // The saves of the steps leave garbage that the engine collects within seconds.
  await sleep(10_000);
  console.log(`memory at rest, 10 s later        ${memoryLine(binary, home).text}`);
} finally {
  await app.close();
  rmSync(home, { recursive: true, force: true });
}
