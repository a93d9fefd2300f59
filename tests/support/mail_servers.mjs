// Starts mail stand-ins for a browser-level test: the sandbox stand-in of node/ on
// its fixed ports, and the real servers and private keyring of tests/support
// through the pendrel_test_servers runner. Both end when the test process ends
// (their input closes).
//   const sandbox = await startSandbox();   await sandbox.deliver({ from, to, subject, text })
//   await sandbox.raw(subject) -> the source of the newest message with that subject
//   const servers = await startTestServers(runnerPath, { keyring: true, smtp: {…} });
//   servers.answer.smtpPort, servers.answer.keyringBus, await servers.stop()
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { eventually } from "./app_harness.mjs";

const nodeDir = fileURLToPath(new URL("./node/", import.meta.url));
const nodemailer = createRequire(join(nodeDir, "package.json"))("nodemailer");
const sandboxApi = "http://127.0.0.1:8025/api/v1";

export function startSandbox(limitMs = 10_000) {
  const child = spawn(process.execPath, [join(nodeDir, "sandbox.mjs")], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const get = async (path, as = "json") => {
    const r = await fetch(sandboxApi + path, { signal: AbortSignal.timeout(5000) });
    if (!r.ok) throw new Error(`sandbox ${path}: ${r.status}`);
    return as === "json" ? r.json() : r.text();
  };
  const sandbox = {
    child,
    kill: () => child.kill(),
    // Hands a message to the sandbox's SMTP port, as any sender would.
    deliver: (mail) =>
      nodemailer
        .createTransport({ host: "127.0.0.1", port: 1025, secure: false, ignoreTLS: true })
        .sendMail(mail),
    raw: (subject, waitMs = 20_000) =>
      eventually(async () => {
        const list = await get("/messages");
        const hit = list.messages.find((m) => m.Subject === subject);
        return hit ? get(`/message/${hit.ID}/raw`, "text") : null;
      }, waitMs, `a sandbox message "${subject}"`),
  };
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("sandbox stand-in did not start")), limitMs);
    child.stdout.on("data", (d) => {
      if (String(d).includes("ready")) {
        clearTimeout(timer);
        resolve(sandbox);
      }
    });
    child.once("exit", (code) => reject(new Error("sandbox stand-in exited: " + code)));
  });
}

// The runner answers one JSON line saying where everything runs.
export function startTestServers(runner, config, limitMs = 60_000) {
  const child = spawn(runner, [JSON.stringify(config)], { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: child.stdout });
  const exited = new Promise((r) => child.once("exit", r));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the test servers did not start")), limitMs);
    lines.once("line", (line) => {
      clearTimeout(timer);
      const answer = JSON.parse(line);
      if (answer.error) reject(new Error(answer.error));
      else
        resolve({
          child,
          answer,
          async stop() {
            child.stdin.end();
            await exited;
          },
        });
    });
    child.once("exit", (code) => reject(new Error("the test servers exited: " + code)));
  });
}
