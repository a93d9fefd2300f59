// Process helpers for end-to-end tests of the real executable: bounded runs,
// a window manager for the display, bus calls through `gdbus`, and the bus
// stand-ins of tests/e2e/bus_standin.cpp.
import { execFile, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { existsSync, readFileSync } from "node:fs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The environment a launched program gets: display and bus of this test,
// nothing else unless given.
export function baseEnv(home, extra = {}) {
  const env = {
    PATH: "/usr/local/bin:/usr/bin:/bin",
    DISPLAY: process.env.DISPLAY,
    DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
    XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
    HOME: home,
    XDG_CACHE_HOME: home && `${home}/.cache`,
    ...extra,
  };
  for (const k of Object.keys(env)) if (env[k] === undefined) delete env[k];
  return env;
}

// Runs a program to its end, killing it after limitMs; answers its status
// (null when killed), outputs and how long it took.
export function runProgram(argv, { env, cwd, limitMs = 60_000 } = {}) {
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn(argv[0], argv.slice(1), { env, cwd, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "",
      stderr = "",
      killed = false;
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => {
      killed = true;
      child.kill("SIGKILL");
    }, limitMs);
    child.on("error", (e) => {
      clearTimeout(timer);
      resolve({ status: null, stdout, stderr: String(e), ms: Date.now() - started, killed });
    });
    child.on("close", (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr, ms: Date.now() - started, killed });
    });
  });
}

// Starts a program in the background; `lines` yields its output lines.
export function startProgram(argv, { env, cwd } = {}) {
  const child = spawn(argv[0], argv.slice(1), { env, cwd, stdio: ["pipe", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const queue = [];
  let waiter = null;
  createInterface({ input: child.stdout }).on("line", (l) => {
    if (waiter) {
      const w = waiter;
      waiter = null;
      w(l);
    } else queue.push(l);
  });
  const exited = new Promise((r) => child.on("close", (status) => r(status)));
  return {
    child,
    exited,
    stderr: () => stderr,
    nextLine(limitMs = 30_000) {
      if (queue.length) return Promise.resolve(queue.shift());
      return new Promise((resolve, reject) => {
        const t = setTimeout(() => reject(new Error("no output line in time; stderr: " + stderr)), limitMs);
        waiter = (l) => {
          clearTimeout(t);
          resolve(l);
        };
      });
    },
    // The exit status, or "still running" (and stopped) after limitMs.
    async exitWithin(limitMs) {
      let timer;
      const late = new Promise((r) => (timer = setTimeout(() => r("still running"), limitMs)));
      // Cleared once settled: a pending timer would keep the test's process alive.
      const status = await Promise.race([exited, late]);
      clearTimeout(timer);
      if (status === "still running") await this.stop();
      return status;
    },
    async stop() {
      child.stdin.end();
      child.kill("SIGTERM");
      const t = setTimeout(() => child.kill("SIGKILL"), 3000);
      await exited;
      clearTimeout(t);
    },
  };
}

// One method call; params are GVariant texts ("-1" and the like need the "--").
export function gdbus(dest, path, method, params = [], limitMs = 10_000) {
  const args = ["--dest", dest, "--object-path", path, "--method", method, "--", ...params];
  return new Promise((resolve, reject) => {
    execFile("gdbus", ["call", "--session", "--timeout", String(Math.ceil(limitMs / 1000)), ...args],
      { timeout: limitMs + 2000 }, (err, stdout, stderr) => (err ? reject(new Error(stderr || String(err))) : resolve(stdout.trim())));
  });
}

// Starts openbox on this display and waits until it manages windows.
export async function startWindowManager() {
  const wm = startProgram(["openbox", "--sm-disable"], { env: baseEnv(process.env.HOME) });
  const end = Date.now() + 30_000;
  for (;;) {
    const r = await runProgram(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], { env: baseEnv(undefined), limitMs: 3000 });
    if (/window id/.test(r.stdout)) return wm;
    if (Date.now() > end) throw new Error("window manager did not start: " + wm.stderr());
    await sleep(50);
  }
}

// What the stand-ins of tests/support/stub_bin wrote to their $PENDREL_STUB_LOG, one
// record per run, oldest first; nothing yet when the file does not exist.
export function stubCalls(logFile) {
  if (!existsSync(logFile)) return [];
  return readFileSync(logFile, "utf8")
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
}

// Waits for a condition checked by an async function.
export async function eventually(fn, limitMs = 30_000, what = "condition") {
  const end = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${last}`);
    await sleep(50);
  }
}

// The tray's exported menu: finds the item that registered with the watcher
// stand-in, reads its menu layout, and sends "clicked" events to entries.
export async function trayMenu(registration) {
  const [sender, service] = registration.split(" ");
  const [dest, path] = service.startsWith("/") ? [sender, service] : [service, "/StatusNotifierItem"];
  const menuReply = await gdbus(dest, path, "org.freedesktop.DBus.Properties.Get", [
    "org.kde.StatusNotifierItem", "Menu"]);
  const menuPath = /objectpath '([^']+)'/.exec(menuReply)?.[1];
  if (!menuPath) throw new Error("no menu in " + menuReply);
  const layout = await gdbus(dest, menuPath, "com.canonical.dbusmenu.GetLayout", ["0", "-1", "[]"]);
  const entries = [...layout.matchAll(/\((\d+), \{([^}]*)\}/g)]
    .map(([, id, props]) => ({ id: Number(id), label: /'label': <'([^']*)'>/.exec(props)?.[1] }))
    .filter((e) => e.label !== undefined);
  return {
    entries,
    click: (id) =>
      gdbus(dest, menuPath, "com.canonical.dbusmenu.Event", [String(id), "clicked", "<int32 0>", "0"]),
  };
}
