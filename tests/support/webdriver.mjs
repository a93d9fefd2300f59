// A small WebDriver client and launcher for the real executable's test build
// (build/pendrel-test) through WebKitWebDriver. Each launch gets a fresh HOME
// and XDG_CACHE_HOME; the caller provides the display and the session bus
// (CTest runs each e2e file under xvfb-run and dbus-run-session).
//
//   const app = await launchApp({ binary });
//   await app.execute("return document.title");
//   await app.invoke("load_workspace_state", {});   // through the page's bridge
//   await app.close();
import { spawn } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const STEP_LIMIT_MS = 30_000;
export const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class WebDriverError extends Error {
  constructor(error, message) {
    super(`${error}: ${message}`);
    this.error = error;
  }
}

async function request(base, method, path, body, limitMs = STEP_LIMIT_MS) {
  const res = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(limitMs),
  });
  const json = await res.json();
  // Only the status tells a driver error from a script result holding `error`.
  if (!res.ok) throw new WebDriverError(json?.value?.error, json?.value?.message);
  return json.value;
}

// `wrap`: an argv prefix the driver (and so the program) runs under.
export async function launchApp({ binary, env = {}, home, sessionLimitMs = STEP_LIMIT_MS, wrap = [] } = {}) {
  if (!binary) throw new Error("launchApp needs the executable's path");
  const ownHome = home === undefined;
  const dir = home ?? mkdtempSync(join(tmpdir(), "pendrel-e2e-"));
  const port = await freePort();
  const driverEnv = {
    PATH: process.env.PATH,
    DISPLAY: process.env.DISPLAY,
    DBUS_SESSION_BUS_ADDRESS: process.env.DBUS_SESSION_BUS_ADDRESS,
    XAUTHORITY: process.env.XAUTHORITY,
    XDG_RUNTIME_DIR: process.env.XDG_RUNTIME_DIR,
    HOME: dir,
    XDG_CACHE_HOME: join(dir, ".cache"),
    ...env,
  };
  for (const k of Object.keys(driverEnv)) if (driverEnv[k] === undefined) delete driverEnv[k];
  const driverArgv = [...wrap, "WebKitWebDriver", `--host=127.0.0.1`, `--port=${port}`];
  const driver = spawn(driverArgv[0], driverArgv.slice(1), {
    env: driverEnv,
    stdio: ["ignore", "ignore", "pipe"],
    // Its own process group, so the program it starts goes down with it.
    detached: true,
  });
  const killGroup = (signal) => {
    try {
      process.kill(-driver.pid, signal);
    } catch {
      /* already gone */
    }
  };
  let driverLog = "";
  driver.stderr.on("data", (d) => (driverLog += d));
  const base = `http://127.0.0.1:${port}`;

  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      const status = await request(base, "GET", "/status");
      if (status?.ready !== false) break;
    } catch {
      /* not listening yet */
    }
    if (Date.now() > deadline) {
      killGroup("SIGKILL");
      throw new Error("WebKitWebDriver did not start: " + driverLog);
    }
    await sleep(50);
  }

  const started = Date.now();
  let session;
  try {
    session = await request(base, "POST", "/session", {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } },
      },
    }, sessionLimitMs);
  } catch (e) {
    killGroup("SIGKILL");
    throw new Error(`session not created: ${e.message}\n${driverLog}`);
  }
  const sid = session.sessionId;
  const call = (method, path, body) => request(base, method, `/session/${sid}${path}`, body);
  let watches = 0;

  const app = {
    home: dir,
    sessionId: sid,
    // The driver's process: the executable runs as its child.
    driverPid: driver.pid,
    // The executable the driver started: its child of that name.
    pid() {
      for (const entry of readdirSync("/proc")) {
        if (!/^\d+$/.test(entry)) continue;
        try {
          const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
          const [, comm, rest] = /^\d+ \((.*)\) (.*)$/s.exec(stat);
          if (comm.startsWith("pendrel-test") && Number(rest.split(" ")[1]) === driver.pid) return Number(entry);
        } catch {
          /* gone meanwhile */
        }
      }
      throw new Error("the executable's process was not found");
    },
    startMs: Date.now() - started,
    call,
    execute: (script, args = []) => call("POST", "/execute/sync", { script, args }),
    // The script gets a `done` callback as its last argument.
    executeAsync: (script, args = []) => call("POST", "/execute/async", { script, args }),
    // Calls a command through the page's own bridge; answers {ok, value} or
    // {ok: false, error} as the page's promise settled.
    invoke: (cmd, args, global = "__PENDREL_IPC__") =>
      call("POST", "/execute/async", {
        script: `const [g, cmd, args, done] = arguments;
          window[g].invoke(cmd, args).then((value) => done({ ok: true, value }),
            (error) => done({ ok: false, error }));`,
        args: [global, cmd, args],
      }),
    rect: () => call("GET", "/window/rect"),
    setRect: (rect) => call("POST", "/window/rect", rect),
    title: () => call("GET", "/title"),
    find: (css) => call("POST", "/element", { using: "css selector", value: css }),
    // Real input: a click and key presses as the user makes them, on the first
    // element the selector matches (XPath when it starts with "/", else CSS).
    async click(selector) {
      const el = await app.locate(selector);
      return call("POST", `/element/${el[ELEMENT]}/click`, {});
    },
    async type(selector, text) {
      const el = await app.locate(selector);
      return call("POST", `/element/${el[ELEMENT]}/value`, { text });
    },
    locate: (selector) =>
      selector.startsWith("/")
        ? call("POST", "/element", { using: "xpath", value: selector })
        : app.find(selector),
    // The window's page as PNG bytes.
    // The driver waits for a fresh frame, which takes long after a resize, and never
    // comes on a page with nothing left to draw (seen after a theme switch): a speck in
    // the corner, all but transparent, changes at every frame until the shot is taken.
    screenshot: async () => {
      // Inside a frame that runs no script there is no speck to place; the shot goes on.
      await app.execute(`const speck = document.createElement("div");
          speck.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01;pointer-events:none;z-index:2147483647";
          document.body.append(speck);
          let n = 0;
          const tick = () => { speck.style.background = n++ % 2 ? "#000" : "#fff"; if (n < 300) requestAnimationFrame(tick); else speck.remove(); };
          requestAnimationFrame(tick);`).catch(() => {});
      return Buffer.from(await request(base, "GET", `/session/${sid}/screenshot`, undefined, 120_000), "base64");
    },
    switchToFrame: (element) => call("POST", "/frame", { id: element }),
    switchToTop: () => call("POST", "/frame", { id: null }),
    // Waits until fn() (a script returning a truthy value) holds.
    async waitFor(script, limitMs = 30_000) {
      const end = Date.now() + limitMs;
      for (;;) {
        const v = await app.execute(script);
        if (v) return v;
        if (Date.now() > end) throw new Error("timed out waiting for: " + script);
        await sleep(50);
      }
    },
    // Watches the page for a state that may last only briefly (a tick, a
    // toast): call it before the step that causes the state, then await
    // `.seen()` after it. The page notes the state the moment it appears, so
    // a slow step between cause and check cannot make the check miss it.
    // `script` is written as for waitFor.
    async watch(script) {
      const id = ++watches;
      await app.execute(
        `const id = arguments[0];
         const cond = () => { ${script} };
         const seen = (window.__pendrelWatches ??= {});
         seen[id] = false;
         const check = () => {
           let held = false;
           try { held = Boolean(cond()); } catch { /* not drawn yet */ }
           if (held) { seen[id] = true; observer.disconnect(); clearInterval(timer); }
           return held;
         };
         const observer = new MutationObserver(check);
         const timer = setInterval(check, 25);
         if (!check()) observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });`,
        [id],
      );
      return {
        seen: (limitMs = 30_000) =>
          app.waitFor(`return window.__pendrelWatches?.[${id}] === true;`, limitMs).catch(() => {
            throw new Error("never seen: " + script);
          }),
      };
    },
    // Closes every dialog left open (the topmost first) the way a user would:
    // its close button, else Cancel or the like, else Escape. Tests call it
    // after each case so that one case's failure does not leave a dialog
    // that intercepts the next case's clicks.
    async closeDialogs() {
      await app.switchToTop().catch(() => {});
      for (let round = 0; round < 8; round++) {
        const found = await app.execute(
          `const shown = (el) => el.getClientRects().length > 0 && !el.closest("[inert]");
           const dialogs = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')].filter(shown);
           if (!dialogs.length) return null;
           const top = dialogs[dialogs.length - 1];
           const buttons = [...top.querySelectorAll("button")].filter(shown);
           const named = (b) => [b.getAttribute("aria-label"), b.title, b.textContent].map((t) => (t || "").trim());
           const pick = (re) => buttons.find((b) => named(b).some((t) => re.test(t)));
           const button = pick(/^(close|×|✕)/i) || pick(/^(cancel|keep( writing)?|discard|done|close)$/i) || null;
           top.setAttribute("data-closing", "1");
           return { button };`,
        );
        if (!found) return;
        if (found.button) await call("POST", `/element/${found.button[ELEMENT]}/click`, {}).catch(() => {});
        else {
          await call("POST", "/actions", {
            actions: [{ type: "key", id: "kbd", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }],
          }).catch(() => {});
        }
        await app
          .waitFor(
            `const el = document.querySelector("[data-closing]");
             return !el || !el.isConnected || el.getClientRects().length === 0;`,
            3000,
          )
          .catch(() => {});
        await app.execute(`document.querySelectorAll("[data-closing]").forEach((el) => el.removeAttribute("data-closing"));`);
      }
      throw new Error("a dialog stayed open after the test");
    },
    // Waits until the page's start-up work has reached the disk: the start-up
    // synchronisation has ended (the footer shows its time, Refresh is enabled
    // again) and workspace.json has stayed the same for a second, so the save
    // that follows it is written. Until then the page's own save can land
    // between a test's save and its read-back.
    async waitForStartupWork(limitMs = 60_000) {
      await app.waitFor(
        `const refresh = document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]');
         return refresh && !refresh.disabled && !document.body.innerText.includes("IMAP/SMTP: Ready");`,
        limitMs,
      );
      const file = join(dir, ".local/share/com.kestlesoft.pendrel/workspace.json");
      const stamp = () => {
        try {
          const st = statSync(file);
          return `${st.mtimeMs}:${st.size}:${st.ino}`;
        } catch {
          return "missing";
        }
      };
      const end = Date.now() + limitMs;
      let last = stamp();
      let since = Date.now();
      while (last === "missing" || Date.now() - since < 1000) {
        if (Date.now() > end) throw new Error("workspace.json did not settle after start-up");
        await sleep(100);
        const now = stamp();
        if (now !== last) [last, since] = [now, Date.now()];
      }
    },
    async close() {
      try {
        await request(base, "DELETE", `/session/${sid}`);
      } catch {
        /* the program may already be gone */
      }
      driver.kill("SIGTERM");
      await new Promise((r) => {
        const t = setTimeout(() => {
          killGroup("SIGKILL");
          r();
        }, 3000);
        driver.once("exit", () => {
          clearTimeout(t);
          r();
        });
      });
      killGroup("SIGKILL");  // anything of the run still left
      if (ownHome) rmSync(dir, { recursive: true, force: true });
    },
  };
  return app;
}
