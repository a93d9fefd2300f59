// Starts the mail stand-ins of node/ for a browser-level test: the sandbox
// stand-in on its fixed ports, and the real SMTP server with AUTH on a free
// port. Both end by themselves when the test process ends (their input closes).
//   const sandbox = await startSandbox();   await sandbox.deliver({ from, to, subject, text })
//   await sandbox.raw(subject) -> the source of the newest message with that subject
//   const smtp = await startSmtpServer({ user, password, mode: "starttls" });
//   smtp.port, await smtp.received(1) -> [{ raw, user, mailFrom, rcptTo }]
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { eventually, runProgram } from "./app_harness.mjs";

const nodeDir = fileURLToPath(new URL("./node/", import.meta.url));
const nodemailer = createRequire(join(nodeDir, "package.json"))("nodemailer");

function startScript(name, args, ready, limitMs = 10_000) {
  const child = spawn(process.execPath, [join(nodeDir, name), ...args], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(name + " did not start")), limitMs);
    let seen = "";
    child.stdout.on("data", (d) => {
      seen += d;
      const m = ready.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ child, match: m });
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(name + " exited: " + code));
    });
  });
}

const sandboxApi = "http://127.0.0.1:8025/api/v1";

export async function startSandbox() {
  const { child } = await startScript("sandbox.mjs", [], /ready/);
  const get = async (path, as = "json") => {
    const r = await fetch(sandboxApi + path, { signal: AbortSignal.timeout(5000) });
    if (!r.ok) throw new Error(`sandbox ${path}: ${r.status}`);
    return as === "json" ? r.json() : r.text();
  };
  return {
    child,
    kill: () => child.kill(),
    // Hands a message to the sandbox's SMTP port, as any sender would.
    deliver: (mail) =>
      nodemailer
        .createTransport({ host: "127.0.0.1", port: 1025, secure: false, ignoreTLS: true })
        .sendMail(mail),
    // The raw source of the newest message with this subject, once it is there.
    raw: (subject, limitMs = 20_000) =>
      eventually(async () => {
        const list = await get("/messages");
        const hit = list.messages.find((m) => m.Subject === subject);
        return hit ? get(`/message/${hit.ID}/raw`, "text") : null;
      }, limitMs, `a sandbox message "${subject}"`),
  };
}

export async function startSmtpServer({ user, password, mode = "starttls" }) {
  const dir = mkdtempSync(join(tmpdir(), "pendrel-smtp-"));
  const opts = { mode, user, password, dir };
  if (mode !== "plain") {
    opts.cert = join(dir, "cert.pem");
    opts.key = join(dir, "key.pem");
    const made = await runProgram(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
      "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
      "-keyout", opts.key, "-out", opts.cert], { limitMs: 30_000 });
    if (made.status !== 0) throw new Error("openssl req failed: " + made.stderr);
  }
  const { child, match } = await startScript("smtp_server.mjs", [JSON.stringify(opts)], /READY (\d+)/);
  return {
    port: Number(match[1]),
    // The first n accepted messages with their envelopes, once all are there.
    received: (n, limitMs = 30_000) =>
      eventually(() => {
        if (!existsSync(join(dir, `${n}.json`))) return null;
        return Array.from({ length: n }, (_, i) => ({
          raw: readFileSync(join(dir, `${i + 1}.eml`), "utf8"),
          ...JSON.parse(readFileSync(join(dir, `${i + 1}.json`), "utf8")),
        }));
      }, limitMs, `${n} message(s) at the SMTP server`),
    close() {
      child.stdin.end();
      child.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
