// The processes of one running app (the executable and the web engine's helpers it
// started) and their proportional set size, which counts shared pages once across them.
import { readFileSync, readdirSync, readlinkSync } from "node:fs";

export function stat(pid) {
  const s = readFileSync(`/proc/${pid}/stat`, "utf8");
  const f = s.slice(s.lastIndexOf(")") + 2).split(" ");
  return { comm: s.slice(s.indexOf("(") + 1, s.lastIndexOf(")")), ppid: Number(f[1]), start: Number(f[19]) };
}

const pids = () => readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map(Number);
const exeOf = (pid) => {
  try {
    return readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "";
  }
};

// HOME of a process as it was started, or undefined when it cannot be read (the
// process went away, or belongs to someone else).
const homeOf = (pid) => {
  try {
    const env = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
    return env.find((e) => e.startsWith("HOME="))?.slice(5);
  } catch {
    return undefined;
  }
};

/** The newest process running `binary` with `home` as its HOME, or undefined. Every
 * bench run gives its app a private home, so another app of the same build running on
 * the machine (another run, another helper's test) is never taken for this run's. */
export function nativePid(binary, home) {
  if (!home) throw new Error("nativePid needs the run's home");
  return pids()
    .filter((p) => exeOf(p) === binary && homeOf(p) === home)
    .sort((a, b) => stat(b).start - stat(a).start)[0];
}

/** [{pid, name}] of the executable and its WebKit helper processes. */
export function appProcesses(binary, home) {
  const native = nativePid(binary, home);
  if (native === undefined) return [];
  const helpers = pids().filter((p) => {
    try {
      const s = stat(p);
      return s.ppid === native && s.comm.startsWith("WebKit");
    } catch {
      return false;
    }
  });
  return [{ pid: native, name: "native" }, ...helpers.map((pid) => ({ pid, name: stat(pid).comm }))];
}

// Pss (all of the process's pages, shared ones divided among their users) and
// Pss_Anon (its own heap and stacks), in MB.
function rollup(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(text)?.[1] ?? 0) / 1024;
    return { pss: field("Pss"), anon: field("Pss_Anon") };
  } catch {
    return { pss: 0, anon: 0 }; // the process went away while we looked
  }
}

export const pssMb = (pid) => rollup(pid).pss;

/** "native 120 (40), WebKitWebProces 310 (200), … = 480 MB PSS (260 MB private)" and
 * the totals, each process's private (anonymous) part beside its PSS: the libraries' share of the PSS moves with every
 * other program on the machine that maps them, the private part does not. */
export function memoryLine(binary, home) {
  const procs = appProcesses(binary, home).map((p) => ({ ...p, ...rollup(p.pid) }));
  const total = procs.reduce((sum, p) => sum + p.pss, 0);
  const anon = procs.reduce((sum, p) => sum + p.anon, 0);
  const parts = procs.map((p) => `${p.name} ${p.pss.toFixed(0)} (${p.anon.toFixed(0)})`).join(", ");
  return { total, anon, text: `${parts} = ${total.toFixed(0)} MB PSS (${anon.toFixed(0)} MB private)` };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Like app.waitFor, but a page too busy to answer one poll within the driver's step
 * limit is polled again rather than failing the run. */
export async function patientWaitFor(app, script, limitMs) {
  const end = Date.now() + limitMs;
  for (;;) {
    try {
      if (await app.execute(script)) return;
    } catch (e) {
      if (e?.name !== "TimeoutError") throw e;
    }
    if (Date.now() > end) throw new Error("timed out waiting for: " + script);
    await new Promise((r) => setTimeout(r, 50));
  }
}
