// Where the time from exec to the page's first paint goes, for the usual start (font
// filter already written, empty data directory): until the web view starts its
// navigation (the native start-up, the window and the web process's launch), until
// the page document has arrived, until DOMContentLoaded (the module script fetched,
// parsed and run), and until the first paint (the first render, layout and paint).
// Prints figures in ms after exec; asserts nothing. Run with a display and a bus:
//   tests/support/app_harness_session.sh node bench/startup_phases.mjs build/pendrel-test [rounds]
// To compare two builds, run them in turn and compare the pairs.
import { readFileSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";

import { launchApp } from "../tests/support/webdriver.mjs";
import { median, patientWaitFor, nativePid, stat } from "./app_processes.mjs";
import { usualHome } from "./usual_home.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const rounds = Number(process.argv[3] ?? 5);
const CLK_TCK = 100;
// /proc/uptime read next to the wall clock gives the boot time to 10 ms.
const bootEpochMs = Date.now() - Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;
const phases = ["navigation", "document", "script run", "first paint"];

async function start() {
  const home = usualHome("pendrel-phases-");
  const app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
  try {
    const exec = bootEpochMs + (stat(nativePid(binary, home)).start * 1000) / CLK_TCK;
    await patientWaitFor(app, "return document.getElementById('root')?.childNodes.length > 0", 120_000);
    const t = await app.execute(`
      const o = performance.timeOrigin;
      const nav = performance.getEntriesByType("navigation")[0];
      const paint = performance.getEntriesByName("first-contentful-paint")[0] || performance.getEntriesByType("paint")[0];
      return [o, o + nav.responseEnd, o + nav.domContentLoadedEventEnd, o + (paint ? paint.startTime : performance.now())];`);
    return t.map((v) => v - exec);
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}

const runs = [];
for (let i = 0; i < rounds; i++) {
  const r = await start();
  runs.push(r);
  console.log(`start ${i + 1}: ` + phases.map((p, k) => `${p} ${r[k].toFixed(0)}`).join(", ") + " ms after exec");
}
console.log(
  `median of ${runs.length}: ` +
    phases.map((p, k) => `${p} ${median(runs.map((r) => r[k])).toFixed(0)}`).join(", ") +
    " ms after exec; from navigation to first paint " +
    median(runs.map((r) => r[3] - r[0])).toFixed(0) +
    " ms (process start has 10 ms resolution)",
);
