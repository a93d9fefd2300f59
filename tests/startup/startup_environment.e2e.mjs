// Start-up's environment and font work-arounds, observed on the real
// executable (test build, leaving right after set-up) through a stand-in
// fc-cache that records how it was run.
//   node tests/startup/startup_environment.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { baseEnv, runProgram } from "../support/app_harness.mjs";
import { FONT_FILTER as FONT_FILE, FONT_FILTER_PATH as FONT_PATH } from "../support/font_filter.mjs";

const binary = process.argv[2];
const root = mkdtempSync(join(tmpdir(), "pendrel-startup-"));
after(() => rmSync(root, { recursive: true, force: true }));

let n = 0;
// One start in a fresh directory: `prepare(home)` sets the scene; answers the
// run, the stand-in's record (null when fc-cache never ran) and the paths.
async function start({ home = true, prepare, env = {}, wrap = [], fakeFcCache = true } = {}) {
  const dir = join(root, `case-${++n}`);
  const homeDir = join(dir, "home"), cwd = join(dir, "cwd"), bin = join(dir, "bin");
  for (const d of [homeDir, cwd, bin]) mkdirSync(d, { recursive: true });
  const log = join(dir, "fc-cache.log");
  if (fakeFcCache) {
    writeFileSync(join(bin, "fc-cache"),
      `#!/bin/sh\nprintf '%s|%s|%s\\n' "$*" "\${WEBKIT_DISABLE_DMABUF_RENDERER-unset}" "\${WEBKIT_DISABLE_COMPOSITING_MODE-unset}" >> '${log}'\n`,
      { mode: 0o755 });
  }
  prepare?.(homeDir, cwd);
  const e = baseEnv(home === true ? homeDir : home ?? undefined, { PENDREL_TEST_EXIT_AFTER_SETUP: "1", PATH: `${bin}:/usr/bin:/bin`, ...env });
  if (home === null) delete e.HOME;
  const run = await runProgram([...wrap, binary], { env: e, cwd });
  const readRecord = () => (existsSync(log) ? readFileSync(log, "utf8").trim().split("\n") : null);
  const again = () => runProgram([...wrap, binary], { env: e, cwd });
  return { run, record: readRecord(), readRecord, again, homeDir, cwd };
}

const ended = (run) => {
  assert.equal(run.status, 0, run.stderr);
  assert.doesNotMatch(run.stderr, /Kestle Pendrel|Failed|error while/);
};

test("a fresh home gets the 312-byte filter and one fc-cache -f run with both variables set", async () => {
  const { run, record, homeDir } = await start();
  ended(run);
  const text = readFileSync(join(homeDir, FONT_PATH), "latin1");
  assert.equal(text.length, 312);
  assert.equal(text, FONT_FILE);
  assert.deepEqual(record, ["-f|1|1"]);
});

test("the next start finds the file and runs fc-cache no more", async () => {
  const first = await start();
  ended(first.run);
  ended(await first.again());
  assert.deepEqual(first.readRecord(), ["-f|1|1"]);
});

test("present WebKit variables keep their values, even empty ones", async () => {
  const a = await start({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: "" } });
  ended(a.run);
  assert.deepEqual(a.record, ["-f||1"]);
  const b = await start({ env: { WEBKIT_DISABLE_COMPOSITING_MODE: "0" } });
  ended(b.run);
  assert.deepEqual(b.record, ["-f|1|0"]);
});

test("without HOME nothing is written and fc-cache does not run", async () => {
  const { run, record, cwd } = await start({ home: null });
  ended(run);
  assert.equal(record, null);
  assert.equal(existsSync(join(cwd, ".config")), false);
});

test("an empty HOME writes below the working directory", async () => {
  const { run, record, cwd } = await start({ home: "" });
  ended(run);
  assert.equal(readFileSync(join(cwd, FONT_PATH), "latin1"), FONT_FILE);
  assert.deepEqual(record, ["-f|1|1"]);
});

const cases = [
  ["a file already there", (h) => (mkdirSync(join(h, FONT_PATH, ".."), { recursive: true }), writeFileSync(join(h, FONT_PATH), "mine"))],
  ["a directory already there", (h) => mkdirSync(join(h, FONT_PATH), { recursive: true })],
  ["a link to an existing file", (h) => {
    mkdirSync(join(h, FONT_PATH, ".."), { recursive: true });
    writeFileSync(join(h, "elsewhere.conf"), "mine");
    symlinkSync(join(h, "elsewhere.conf"), join(h, FONT_PATH));
  }],
];
for (const [name, prepare] of cases) {
  test(`${name}: nothing is written and fc-cache does not run`, async () => {
    const { run, record, homeDir } = await start({ prepare });
    ended(run);
    assert.equal(record, null);
    const st = lstatSync(join(homeDir, FONT_PATH));
    if (st.isFile() || st.isSymbolicLink()) assert.equal(readFileSync(join(homeDir, FONT_PATH), "utf8"), "mine");
  });
}

test("a dangling link counts as absent and is written through", async () => {
  const { run, record, homeDir } = await start({
    prepare: (h) => {
      mkdirSync(join(h, FONT_PATH, ".."), { recursive: true });
      symlinkSync(join(h, "target.conf"), join(h, FONT_PATH));
    },
  });
  ended(run);
  assert.ok(lstatSync(join(homeDir, FONT_PATH)).isSymbolicLink());
  assert.equal(readFileSync(join(homeDir, "target.conf"), "latin1"), FONT_FILE);
  assert.deepEqual(record, ["-f|1|1"]);
});

test("a read-only home: the write fails, fc-cache does not run, start-up goes on", async () => {
  const { run, record, homeDir } = await start({
    wrap: ["unshare", "-m", "sh", "-c", 'mount -t tmpfs -o ro tmpfs "$HOME" && exec "$0"'],
  });
  ended(run);
  assert.equal(record, null);
  assert.equal(existsSync(join(homeDir, ".config")), false);
});

test("without fc-cache start-up goes on with the file written", async () => {
  const { run, homeDir } = await start({ fakeFcCache: false, env: { PATH: "/nonexistent" } });
  ended(run);
  assert.equal(readFileSync(join(homeDir, FONT_PATH), "latin1"), FONT_FILE);
});
