// A huge message arriving by synchronisation: the sandbox stand-in holds one message of
// about 50 MB for a seed account; while the start-up sync brings it (and again on a
// Refresh, and once more on the next start, which loads it from the stored workspace),
// WebDriver round trips to the page are timed back to back. The longest says how long
// the window could not answer. Prints figures only. Needs the sandbox's fixed
// ports, so run it in a network namespace of its own:
//   tests/support/private_net.sh tests/support/app_harness_session.sh \
//     node bench/huge_message.mjs build/pendrel-test [megabytes]
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { startSandbox } from "../tests/support/mail_servers.mjs";
import { launchApp } from "../tests/support/webdriver.mjs";
import { memoryLine } from "./app_processes.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const megabytes = Number(process.argv[3] ?? 50);
const seedAddress = "info@kestleworks.com"; // a seed account that reads the sandbox
const subject = "A very large report";

const line = "The quarterly figures are attached below, with the notes from every branch office.\n";
const text = line.repeat(Math.ceil((megabytes * 1048576) / line.length));

const sandbox = await startSandbox();
await sandbox.deliver({ from: "Big Sender <big@example.org>", to: seedAddress, subject, text });
const home = mkdtempSync(join(tmpdir(), "pendrel-bench-huge-"));
const workspaceFile = join(home, ".local/share/com.kestlesoft.pendrel/workspace.json");

// Round trips back to back until `done` holds (checked every round trip), then `tailMs` more.
async function roundTrips(app, done, tailMs, limitMs = 300_000) {
  const start = Date.now();
  const trips = [];
  const ends = []; // seconds from the start at which each trip ended
  const errors = [];
  let doneAt = null;
  while (Date.now() - start < limitMs) {
    const t0 = Date.now();
    let value = false;
    try {
      value = await app.execute(done);
    } catch (e) {
      // A page too busy to answer within the driver's limit, or one the driver lost.
      errors.push(e?.name === "TimeoutError" ? "timeout" : String(e.message ?? e));
    }
    trips.push(Date.now() - t0);
    ends.push((Date.now() - start) / 1000);
    if (value && doneAt === null) doneAt = Date.now();
    if (doneAt !== null && Date.now() - doneAt > tailMs) break;
  }
  const over = (ms) => trips.filter((t) => t > ms).length;
  // Where the long ones fell: at start-up the first trips wait for the page's load.
  const slow = trips.flatMap((t, i) =>
    t > 200 ? [`#${i + 1} ${t} ms at ${ends[i].toFixed(1)} s`] : [],
  );
  // The longest once the page has loaded (its first two trips wait for that).
  const afterLoad = trips.slice(2).map((t, i) => [t, ends[i + 2]]).sort((a, b) => b[0] - a[0]);
  return {
    slow: slow.slice(0, 6).join(", "),
    afterLoad: afterLoad.slice(0, 3).map(([t, e]) => `${t} ms at ${e.toFixed(1)} s`).join(", "),
    longest: Math.max(...trips),
    count: trips.length,
    over200: over(200),
    seconds: (Date.now() - start) / 1000,
    doneAt: doneAt === null ? null : (doneAt - start) / 1000,
    errors: [...new Set(errors)].join("; "),
  };
}

const shown = `return [...document.querySelectorAll('[data-testid="message-row"]')].some((r) => r.textContent.includes(${JSON.stringify(subject)}))
  && !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled`;
let app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
try {
  const sync = await roundTrips(app, shown, 5000);
  const reader = await app.execute(
    `const pane = document.querySelector('[data-testid="reader-pane"]');
     const frame = pane?.querySelector('iframe');
     const notices = [...(pane?.querySelectorAll('[role="status"] > span') ?? [])];
     return { notice: notices.map((e) => e.textContent).join(' '),
              frameText: frame?.contentDocument?.body?.textContent.length ?? 0 };`,
  );
  const refresh = await roundTrips(
    app,
    `if (!window.__refreshed) { window.__refreshed = true;
       document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').click(); return false; }
     return !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled`,
    5000,
  );
  let size = 0;
  try {
    size = statSync(workspaceFile).size;
  } catch {
    /* not written */
  }
  const fmt = (r) =>
    `longest round trip ${r.longest} ms, ${r.over200} of ${r.count} over 200 ms (${r.seconds.toFixed(1)} s)` +
    (r.doneAt === null ? "" : `, done at ${r.doneAt.toFixed(1)} s`) +
    (r.slow ? ` [${r.slow}]` : "") +
    `; longest after the page's load: ${r.afterLoad}` +
    (r.errors ? `; driver errors: ${r.errors}` : "");
  console.log(`message                       ${(text.length / 1048576).toFixed(0)} MiB of text`);
  console.log(`start-up sync bringing it     ${fmt(sync)}`);
  console.log(`Refresh afterwards            ${fmt(refresh)}`);
  console.log(
    `reader                        ${reader.frameText} characters in the frame; ${reader.notice || "no notice"}`,
  );
  console.log(`workspace.json                ${(size / 1048576).toFixed(1)} MiB`);
  console.log(`memory                        ${memoryLine(binary, home).text}`);
  // The next start loads the stored message and syncs again (it is held already).
  await app.close();
  app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
  console.log(`restart with it stored        ${fmt(await roundTrips(app, shown, 5000))}`);
} finally {
  await app.close();
  sandbox.kill();
  rmSync(home, { recursive: true, force: true });
}
