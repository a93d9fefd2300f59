// Cold start of the test build: from exec to the page's first render, and the
// resident memory of the native and the web process once the page is shown.
// Prints figures; asserts nothing. Run with a display and a session bus:
//   tests/support/app_harness_session.sh node bench/startup.mjs build/pendrel-test [rounds]
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchApp } from "../tests/support/webdriver.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const rounds = Number(process.argv[3] ?? 5);
const CLK_TCK = 100;

const bootEpochMs = Number(/btime (\d+)/.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;
const stat = (pid) => {
  const s = readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = s.slice(s.lastIndexOf(")") + 2).split(" ");
  return { comm: s.slice(s.indexOf("(") + 1, s.lastIndexOf(")")), ppid: Number(f[1]), start: Number(f[19]) };
};
const rssMb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
const pids = () => readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map(Number);
const exeOf = (pid) => {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "";
  }
};

const rows = [];
for (let i = 0; i < rounds; i++) {
  // A fresh home that already holds the font filter: the usual start, not
  // the one-off start that writes it and waits for fc-cache.
  const home = mkdtempSync(join(tmpdir(), "pendrel-bench-"));
  const conf = join(home, ".config/fontconfig/conf.d");
  mkdirSync(conf, { recursive: true });
  writeFileSync(join(conf, "99-kestle-pendrel-woff-fix.conf"), "");
  const app = await launchApp({ binary, home });
  try {
    await app.waitFor("return document.getElementById('root')?.childNodes.length > 0");
    const paintEpoch = await app.execute(`const p = performance.getEntriesByName("first-contentful-paint")[0]
      || performance.getEntriesByType("paint")[0];
      return performance.timeOrigin + (p ? p.startTime : performance.now());`);
    const native = pids().filter((p) => exeOf(p) === binary).sort((a, b) => stat(b).start - stat(a).start)[0];
    const execEpoch = bootEpochMs + (stat(native).start * 1000) / CLK_TCK;
    const web = pids().filter((p) => {
      try {
        const s = stat(p);
        return s.ppid === native && s.comm.startsWith("WebKitWebProces");
      } catch {
        return false;
      }
    });
    rows.push({ firstRenderMs: paintEpoch - execEpoch, nativeRss: rssMb(native), webRss: web.reduce((a, p) => a + rssMb(p), 0) });
  } finally {
    await app.close();
    rmSync(home, { recursive: true, force: true });
  }
}
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [i, r] of rows.entries()) {
  console.log(`start ${i + 1}: exec to first render ${r.firstRenderMs.toFixed(0)} ms, native RSS ${r.nativeRss.toFixed(0)} MB, web RSS ${r.webRss.toFixed(0)} MB`);
}
console.log(`median of ${rows.length}: exec to first render ${median(rows.map((r) => r.firstRenderMs)).toFixed(0)} ms ` +
  `(process start has 10 ms resolution), native RSS ${median(rows.map((r) => r.nativeRss)).toFixed(0)} MB, ` +
  `web RSS ${median(rows.map((r) => r.webRss)).toFixed(0)} MB`);
