// Cold start of the test build, for an empty data directory and for a stored workspace
// of 5,000 messages: from exec to the page's first paint, to the first message rows on
// screen, and the memory of every process of the app soon after the start-up work is
// done and again at rest.
// Prints figures; asserts nothing. Run with a display and a session bus:
//   tests/support/app_harness_session.sh node bench/startup.mjs build/pendrel-test [rounds] [messages]
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

import { launchApp } from "../tests/support/webdriver.mjs";
import { median, memoryLine, patientWaitFor, nativePid, stat } from "./app_processes.mjs";
import { benchWorkspace } from "./bench_messages.mjs";
import { usualHome } from "./usual_home.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const rounds = Number(process.argv[3] ?? 3);
const count = Number(process.argv[4] ?? 5000);
const CLK_TCK = 100;
// The boot time in /proc/stat is in whole seconds, which would add up to a second to
// every figure; /proc/uptime read next to the wall clock gives it to 10 ms.
const bootEpochMs = Date.now() - Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function start(workspace) {
  // A fresh home that already holds the font filter: the usual start, not the one-off
  // start that writes it and waits for fc-cache.
  const home = usualHome("pendrel-bench-");
  if (workspace !== null) {
    const dataDir = join(home, ".local/share/com.kestlesoft.pendrel");
    mkdirSync(dataDir, { recursive: true });
    writeFileSync(join(dataDir, "workspace.json"), workspace);
  }
  // The page notes when the first row appears, whenever that is.
  const app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
  try {
    const execEpoch = bootEpochMs + (stat(nativePid(binary, home)).start * 1000) / CLK_TCK;
    await patientWaitFor(app, "return document.getElementById('root')?.childNodes.length > 0", 120_000);
    const paintEpoch = await app.execute(`const p = performance.getEntriesByName("first-contentful-paint")[0]
      || performance.getEntriesByType("paint")[0];
      return performance.timeOrigin + (p ? p.startTime : performance.now());`);
    let rowsEpoch = null;
    if (workspace !== null) {
      // Looked for at every frame inside the page, so the time is that of the first frame
      // drawn with the rows, not of a driver poll that the page's later work held up.
      rowsEpoch = await app.executeAsync(
        `const done = arguments[arguments.length - 1];
         const look = (t) => {
           const rows = [...document.querySelectorAll('[data-testid="message-row"]')];
           if (rows.some((r) => r.textContent.includes('Project thread'))) done(performance.timeOrigin + t);
           else requestAnimationFrame(look);
         };
         requestAnimationFrame(look);`,
      );
    }
    await patientWaitFor(app, `return !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled`, 120_000);
    // Twice: soon after the start-up work, while its garbage (the loaded text, the
    // start-up saves) may still be uncollected, and at rest, once the engine has
    // collected it with nothing else going on.
    await sleep(2000);
    const memory = memoryLine(binary, home);
    await sleep(8000);
    return {
      paint: paintEpoch - execEpoch,
      rows: rowsEpoch === null ? null : rowsEpoch - execEpoch,
      memory,
      rest: memoryLine(binary, home),
    };
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const stored = benchWorkspace(count);
for (const [label, workspace] of [
  ["empty app", null],
  [`${count} messages`, stored],
]) {
  const runs = [];
  for (let i = 0; i < rounds; i++) runs.push(await start(workspace));
  for (const [i, r] of runs.entries()) {
    const rows = r.rows === null ? "" : `, rows visible ${r.rows.toFixed(0)} ms`;
    console.log(`${label}, start ${i + 1}: first paint ${r.paint.toFixed(0)} ms${rows}; 2 s after start-up work: ${r.memory.text}`);
    console.log(`${label}, start ${i + 1}: at rest 10 s after start-up work: ${r.rest.text}`);
  }
  const rowsMedian = runs[0].rows === null ? "" : `, rows visible ${median(runs.map((r) => r.rows)).toFixed(0)} ms`;
  console.log(
    `${label}, median of ${runs.length}: first paint ${median(runs.map((r) => r.paint)).toFixed(0)} ms${rowsMedian}, ` +
      `2 s after start-up work ${median(runs.map((r) => r.memory.total)).toFixed(0)} MB PSS ` +
      `(${median(runs.map((r) => r.memory.anon)).toFixed(0)} MB private), ` +
      `at rest ${median(runs.map((r) => r.rest.total)).toFixed(0)} MB PSS ` +
      `(${median(runs.map((r) => r.rest.anon)).toFixed(0)} MB private) (process start has 10 ms resolution)`,
  );
}
