// A private desktop secret service for browser-level tests, as keyring_session.cpp
// gives the native ones: a D-Bus session bus of its own and a gnome-keyring daemon
// unlocked with a non-empty password, all below a temporary HOME. Never the
// machine's own keyring: the program under test gets this bus's address.
//   const keyring = await startKeyring();
//   launchApp({ binary, home: keyring.home, env: { DBUS_SESSION_BUS_ADDRESS: keyring.busAddress } })
//   await keyring.stop();
import { spawn } from "node:child_process";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { runProgram } from "./app_harness.mjs";

// No service activation: nothing on this bus starts unless started here, so a
// missing keyring shows as an error instead of a daemon that might prompt.
const busConfig = (socket) => `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${socket}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function checked(step, result) {
  if (result.status !== 0) throw new Error(`${step} failed (${result.status}): ${result.stderr}`);
  return result;
}

export async function startKeyring() {
  const root = mkdtempSync(join(tmpdir(), "pendrel-keyring-"));
  const home = join(root, "home");
  const runtimeDir = join(root, "run");
  mkdirSync(home);
  mkdirSync(runtimeDir);
  chmodSync(runtimeDir, 0o700);
  writeFileSync(join(root, "bus.conf"), busConfig(join(root, "bus")));
  const pids = [];
  const stop = async () => {
    for (const pid of pids.reverse()) {
      try {
        process.kill(pid, "SIGTERM");
      } catch {
        /* already gone */
      }
    }
    await sleep(100);
    rmSync(root, { recursive: true, force: true });
  };
  try {
    const bus = checked(
      "dbus-daemon",
      await runProgram(["dbus-daemon", `--config-file=${join(root, "bus.conf")}`, "--fork",
        "--print-address=1", "--print-pid=1"], { limitMs: 10_000 }),
    );
    const [busAddress, busPid] = bus.stdout.trim().split("\n");
    pids.push(Number(busPid));
    const env = { PATH: process.env.PATH, HOME: home, XDG_RUNTIME_DIR: runtimeDir, DBUS_SESSION_BUS_ADDRESS: busAddress };
    // The daemon reads its unlock password on standard input.
    checked("gnome-keyring-daemon", await runWithInput(
      ["gnome-keyring-daemon", "--unlock", "--components=secrets"], env, "pendrel-test-unlock"));
    // It claims its bus name a moment after the unlocking call returns.
    let owner = null;
    for (let i = 0; i < 500 && owner === null; i++) {
      const r = await runProgram(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
        "string:org.freedesktop.secrets"], { env, limitMs: 5000 });
      const m = /uint32 (\d+)/.exec(r.stdout);
      if (r.status === 0 && m) owner = Number(m[1]);
      else await sleep(10);
    }
    if (owner === null) throw new Error("the secret service never appeared on the private bus");
    pids.push(owner);
    // A locked collection would raise a prompt and hang secret-tool: prove it answers.
    checked("a probe store", await runWithInput(
      ["secret-tool", "store", "--label=probe", "pendrel-test", "probe"], env, "x"));
    return { busAddress, home, runtimeDir, stop };
  } catch (e) {
    await stop();
    throw e;
  }
}

function runWithInput(argv, env, input) {
  return new Promise((resolve) => {
    const child = spawn(argv[0], argv.slice(1), { env, stdio: ["pipe", "pipe", "pipe"] });
    let stdout = "", stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), 10_000);
    child.on("error", (e) => {
      clearTimeout(timer);
      resolve({ status: null, stdout, stderr: String(e) });
    });
    // The daemon forks away and keeps the pipes; the call is over at its own exit.
    child.on("exit", (status) => {
      clearTimeout(timer);
      resolve({ status, stdout, stderr });
    });
    child.stdin.end(input);
  });
}
