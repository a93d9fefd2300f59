// Start-up as a user sees it, beside another mail program on the same toolkit timed by the
// same method: from exec to the first frame on the screen that shows the program's painted
// view (pendrel_first_frame: at least 48 distinct colours on the screen, so an empty window
// does not count) and to the last change before the screen stays still for 3 s.
// Two kinds of start, the programs taken in turn so that both see the same machine:
//   warm        a home that each program has started in once before (caches written);
//   first-ever  a new, empty home each time (for Pendrel, the start that writes the font
//               filter and waits for fc-cache).
// Prints each start and the medians, with the ratio of the medians; asserts nothing.
// Needs the peer installed (Debian's geary) and a display of its own at 1280x800:
//   xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- \
//     node bench/startup_peer.mjs build/pendrel build/pendrel_first_frame [rounds] [peer]
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { median } from "./app_processes.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel");
const timer = resolve(process.argv[3] ?? "build/pendrel_first_frame");
const rounds = Number(process.argv[4] ?? 5);
const peer = process.argv[5] ?? "geary";

if (!process.env.DISPLAY) throw new Error("needs a display of its own (see the header)");
if (spawnSync("sh", ["-c", `command -v ${peer}`]).status !== 0)
  throw new Error(`${peer} is not installed (apt-get install ${peer})`);

// Everything a program keeps per user goes below its home.
function ownHome(home) {
  const env = { ...process.env, HOME: home };
  for (const name of ["XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"]) delete env[name];
  return env;
}

function timeStart(program, home) {
  const r = spawnSync(timer, ["--limit", "60000", "--", program], {
    env: ownHome(home),
    encoding: "utf8",
    timeout: 90_000,
  });
  const line = (r.stdout ?? "").split("\n").find((l) => l.startsWith("{"));
  if (!line) throw new Error(`${program}: no timing (${r.stderr?.slice(-400)})`);
  const t = JSON.parse(line);
  if (t.rich < 0) throw new Error(`${program}: never painted its view`);
  return t;
}

const newHome = (tag) => mkdtempSync(join(tmpdir(), `startup-${tag.replace(/\W/g, "_")}-`));
const programs = [
  ["Pendrel", binary],
  [peer, peer],
];
const warmHomes = new Map(programs.map(([name, program]) => {
  const home = newHome(name);
  timeStart(program, home); // the start that fills the home; not counted
  return [name, home];
}));

const results = { warm: new Map(), "first-ever": new Map() };
for (let i = 0; i < rounds; i++) {
  for (const kind of ["warm", "first-ever"]) {
    // Each round alternates which program goes first.
    const order = i % 2 === 0 ? programs : [...programs].reverse();
    for (const [name, program] of order) {
      const home = kind === "warm" ? warmHomes.get(name) : newHome(name);
      try {
        const t = timeStart(program, home);
        if (!results[kind].has(name)) results[kind].set(name, []);
        results[kind].get(name).push(t);
        console.log(`${kind} ${name} ${i + 1}: window ${t.first} ms, painted ${t.rich} ms, still from ${t.settled} ms`);
      } finally {
        if (kind !== "warm") rmSync(home, { recursive: true, force: true });
      }
    }
  }
}
for (const home of warmHomes.values()) rmSync(home, { recursive: true, force: true });

for (const kind of Object.keys(results)) {
  const m = (name, key) => median(results[kind].get(name).map((t) => t[key]));
  const line = (key) => `${m("Pendrel", key).toFixed(0)} vs ${m(peer, key).toFixed(0)} ms (${(m("Pendrel", key) / m(peer, key)).toFixed(2)}×)`;
  console.log(`${kind}, median of ${rounds}, Pendrel vs ${peer}: painted ${line("rich")}; window ${line("first")}; still ${line("settled")}`);
}
