// Tray menu, single instance and the shell's own service commands, with the
// real executable (test build) on a display with a window manager and a
// StatusNotifierWatcher stand-in on the test's bus.
//   node tests/e2e/tray_single_instance.e2e.mjs <pendrel-test> <bus_standin>
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import {
  baseEnv, eventually, gdbus, runProgram, startProgram, startWindowManager, trayMenu,
} from "../support/app_harness.mjs";
import { launchApp } from "../support/webdriver.mjs";

const [binary, standin] = process.argv.slice(2);
let wm, watcher, notifier, app, menu;
const scratch = mkdtempSync(join(tmpdir(), "pendrel-tray-"));
writeFileSync(join(scratch, "a-file"), "");

const state = async () => {
  const q = async (c) => (await app.invoke(`shell:window|${c}`, {})).value;
  return { minimized: await q("is_minimized"), visible: await q("is_visible"), focused: await q("is_focused") };
};
const clientWindows = async () => {
  const r = await runProgram(["xprop", "-root", "_NET_CLIENT_LIST"], { env: baseEnv(undefined) });
  return (r.stdout.match(/0x[0-9a-f]+/g) ?? []).length;
};
const nameOwner = () =>
  gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetNameOwner", [
    "com.kestlesoft.pendrel.SingleInstance"]);

before(async () => {
  wm = await startWindowManager();
  watcher = startProgram([standin, "watcher"], { env: baseEnv(scratch) });
  assert.equal(await watcher.nextLine(), "ready");
  notifier = startProgram([standin, "notifications"], { env: baseEnv(scratch) });
  assert.equal(await notifier.nextLine(), "ready");
  app = await launchApp({ binary });
  menu = await trayMenu(await watcher.nextLine(30_000));
});
after(async () => {
  await app?.close();
  await watcher?.stop();
  await notifier?.stop();
  await wm?.stop();
  rmSync(scratch, { recursive: true, force: true });
});

test("the tray menu holds show, then quit", () => {
  assert.deepEqual(menu.entries.map((e) => e.label), ["Show Kestle Pendrel", "Quit"]);
});

test("allowed service commands answer; others are refused before any dispatch", async () => {
  assert.deepEqual(await app.invoke("shell:app|version", {}), { ok: true, value: "1.0.0" });
  assert.deepEqual(await app.invoke("shell:store|set", { key: "k", value: { a: [1] } }), { ok: true, value: null });
  assert.deepEqual(await app.invoke("shell:store|get", { key: "k" }), { ok: true, value: { a: [1] } });
  assert.deepEqual(await app.invoke("shell:window|title", {}), { ok: true, value: "Kestle Pendrel" });
  for (const name of ["shell:window|close", "shell:window|set_title", "shell:store|nope"]) {
    const r = await app.invoke(name, { title: "x" });
    assert.equal(r.ok, false);
    assert.equal(r.error, `Command ${name} is not allowed for window main by its permission set`);
  }
  assert.equal((await app.invoke("shell:window|title", {})).value, "Kestle Pendrel");
});

test("a notification goes to the desktop's notification service", async () => {
  assert.deepEqual(await app.invoke("shell:notification|notify", { title: "Synced", body: "3 new messages" }), {
    ok: true,
    value: 7,
  });
  assert.equal(await notifier.nextLine(), "Kestle Pendrel|Synced|3 new messages");
});

test("show on a minimised window restores, shows and focuses it", async () => {
  await app.invoke("shell:window|minimize", {});
  await eventually(async () => (await state()).minimized, 20_000, "minimised");
  await menu.click(menu.entries.find((e) => e.label === "Show Kestle Pendrel").id);
  await eventually(async () => {
    const s = await state();
    return !s.minimized && s.visible && s.focused;
  }, 20_000, "restored");
});

test("show on a shown and focused window changes nothing", async () => {
  await menu.click(menu.entries.find((e) => e.label === "Show Kestle Pendrel").id);
  assert.deepEqual(await state(), { minimized: false, visible: true, focused: true });
  assert.equal(await clientWindows(), 1);
});

test("a second start hands over: it exits 0 at once and the first comes forward", async () => {
  await app.invoke("shell:window|minimize", {});
  await eventually(async () => (await state()).minimized, 20_000, "minimised");
  const windowsBefore = await clientWindows();
  const second = await runProgram([binary, "--extra", "argument"], { env: baseEnv(app.home), cwd: scratch });
  assert.equal(second.status, 0, second.stderr);
  assert.ok(second.ms < 10_000, `took ${second.ms} ms`);
  assert.doesNotMatch(second.stderr, /Kestle Pendrel/);
  await eventually(async () => {
    const s = await state();
    return !s.minimized && s.visible && s.focused;
  }, 20_000, "revealed");
  assert.equal(await clientWindows(), windowsBefore);
});

test("after the first instance ends, the next start is the first instance", async () => {
  const home = app.home;
  await app.close();
  app = null;
  await eventually(async () => !(await nameOwner().then(() => true, () => false)), 20_000, "name released");
  app = await launchApp({ binary, home });
  assert.match(await nameOwner(), /^\(':[0-9.]+',\)$/);
  await watcher.nextLine(30_000);  // its tray registered too
  await app.close();
  app = null;
});

test("quit in the tray menu ends the process with status 0", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  const run = startProgram([binary], { env: baseEnv(home) });
  // A fresh HOME builds its font cache first, which takes long on a loaded machine.
  const own = await trayMenu(await watcher.nextLine(90_000));
  await own.click(own.entries.find((e) => e.label === "Quit").id);
  assert.equal(await run.exitWithin(10_000), 0);
});

const trayDirs = (dir) => (existsSync(dir) ? readdirSync(dir) : []).filter((n) => n.startsWith("pendrel-tray-"));

test("a session writes only our own file into the data directory and takes its tray picture away", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  const runtime = mkdtempSync(join(scratch, "runtime-"));
  const dataDir = join(home, ".local/share/com.kestlesoft.pendrel");
  // No TMPDIR to be had: the tray picture goes to the runtime directory.
  const run = startProgram([binary], { env: baseEnv(home, { XDG_RUNTIME_DIR: runtime, TMPDIR: join(scratch, "missing") }) });
  const own = await trayMenu(await watcher.nextLine(30_000));
  assert.equal(trayDirs(runtime).length, 1);
  // The page has loaded, seeded and saved its workspace.
  await eventually(async () => existsSync(join(dataDir, "workspace.json")), 30_000, "the first save");
  await own.click(own.entries.find((e) => e.label === "Quit").id);
  assert.equal(await run.exitWithin(10_000), 0);
  assert.deepEqual(readdirSync(dataDir), ["workspace.json"]);
  // (The desktop's own libraries keep their dconf folder there.)
  assert.deepEqual(trayDirs(runtime), []);
  assert.deepEqual(trayDirs(join(home, ".cache")), []);
});

test("closing the window ends the process with status 0", async () => {
  const home = mkdtempSync(join(scratch, "home-"));
  const run = startProgram([binary], { env: baseEnv(home) });
  await watcher.nextLine(90_000);  // start-up got as far as the tray
  const ids = await eventually(async () => {
    const r = await runProgram(["xprop", "-root", "_NET_CLIENT_LIST"], { env: baseEnv(undefined) });
    return r.stdout.match(/0x[0-9a-f]+/g);
  }, 10_000, "a managed window");
  assert.equal(ids.length, 1);
  const wmClass = await runProgram(["xprop", "-id", ids[0], "WM_CLASS"], { env: baseEnv(undefined) });
  assert.match(wmClass.stdout, /"com\.kestlesoft\.pendrel"/);
  assert.equal((await runProgram([standin, "close-window", ids[0]], { env: baseEnv(scratch) })).status, 0);
  assert.equal(await run.exitWithin(10_000), 0);
});

// Standard error less the log lines GLib-based libraries print on their own
// (an accessibility bus that is missing, say), which are no part of our report.
const withoutLibraryLogs = (text) =>
  text
    .split(/(?<=\n)/)
    .filter((line) => line.trim() !== "" && !/^(\([^)]*\): )?[\w.-]+-(WARNING|CRITICAL|Message|INFO|DEBUG) \*\*/.test(line))
    .join("");

test("a hand-over that fails ends the later start with 101", async () => {
  const failing = startProgram([standin, "failing-instance"], { env: baseEnv(scratch) });
  try {
    assert.equal(await failing.nextLine(), "ready");
    const r = await runProgram([binary], { env: baseEnv(scratch) });
    assert.equal(r.status, 101);
    assert.equal(
      withoutLibraryLogs(r.stderr),
      "error while running Kestle Pendrel: failed to forward arguments to the running instance: " +
        "GDBus.Error:org.freedesktop.DBus.Error.Failed: hand-over refused by the stand-in\n",
    );
  } finally {
    await failing.stop();
  }
});

// Start-ups that fail once the loop runs: the report on standard error, then 101.
const hideIndicator = `for f in $(/sbin/ldconfig -p | awk '/appindicator3\\.so/ {print $NF}'); do
    mount --bind /dev/null "$(readlink -f "$f")"; done; exec "$0"`;
const failedStarts = [
  // A private mount namespace where every copy of the four libraries reads as empty.
  ["without a loadable app-indicator library", ["unshare", "-m", "sh", "-c", hideIndicator, binary], {},
    /^Failed to load ayatana-appindicator3 or appindicator3 dynamic library$/m],
  // The tray icon's picture has nowhere to go (the runtime directory and the
  // cache's parent are plain files, the temporary directory is missing), so
  // building the icon fails.
  ["when the tray icon cannot be built", [binary],
    { XDG_RUNTIME_DIR: join(scratch, "a-file"), XDG_CACHE_HOME: join(scratch, "a-file", "cache"),
      TMPDIR: join(scratch, "missing") },
    /^Failed to setup app: error encountered during setup hook: \S.*$/m],
];
for (const [name, argv, env, report] of failedStarts) {
  test(`${name} start-up ends with 101`, async () => {
    const r = await runProgram(argv, { env: baseEnv(mkdtempSync(join(scratch, "home-")), env), limitMs: 90_000 });
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, report);
  });
}
