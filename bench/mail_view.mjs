// The mail view with a workspace of 5,000 messages in the test build: time from a click
// on a row to the list showing it selected, the cost of one save (document built, sent
// over the bridge, written), and the web process's memory. Prints figures only.
//   tests/support/app_harness_session.sh node bench/mail_view.mjs build/pendrel-test [messages]
//
// Where the time goes (5,000 messages, 16.5 MiB document, this machine): a click costs
// about 17 ms of page work, most of it React comparing the 5,000 memoised rows and the
// two that re-render; rows off screen skip layout (content-visibility). Before the rows
// were memoised and the save moved to the next task, a click took about 600 ms: every
// row re-rendered and the click's synchronously flushed effect built the document text
// (about 40 ms) and handed 16 MiB to the bridge. The save itself now runs after the
// click: about 40 ms to build the text, about 400 ms across the bridge and the write.
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchApp } from "../tests/support/webdriver.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const count = Number(process.argv[3] ?? 5000);

const paragraph =
  "Thanks for the update on the quarterly review. I went through the attached figures and the " +
  "timeline looks workable, although the integration milestone may need another week. ";
function message(i) {
  const text = Array.from({ length: 8 }, () => paragraph).join("\n\n");
  return {
    id: "imap-acc-kestle-owner-" + i,
    accountId: "acc-kestle-owner",
    accountName: "Work",
    accountColor: "#F97316",
    from: { name: "Sender " + (i % 97), email: "sender" + (i % 97) + "@example.org" },
    to: ["rowan@kestleworks.com"],
    subject: "Project thread number " + i,
    preview: text.slice(0, 140),
    bodyHtml: "<div>" + text.split("\n\n").map((p) => "<p>" + p + "</p>").join("") + "</div>",
    bodyText: text,
    date: new Date(Date.UTC(2026, 9, 14) - i * 3_600_000).toISOString(),
    isRead: i % 3 === 0,
    isStarred: false,
    isFlagged: false,
    category: ["primary", "updates", "social", "promotions"][i % 4],
    folder: "inbox",
    tags: [],
    hasAttachments: i % 5 === 0,
  };
}

const home = mkdtempSync(join(tmpdir(), "pendrel-bench-mail-"));
const dataDir = join(home, ".local/share/com.kestlesoft.pendrel");
mkdirSync(dataDir, { recursive: true });
writeFileSync(join(dataDir, "workspace.json"), JSON.stringify({ emails: Array.from({ length: count }, (_, i) => message(i)) }));
const conf = join(home, ".config/fontconfig/conf.d");
mkdirSync(conf, { recursive: true });
writeFileSync(join(conf, "99-kestle-pendrel-woff-fix.conf"), "");

const rssMb = (pid) => {
  try {
    return Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
  } catch {
    return 0; // the process went away while we looked
  }
};
const webProcesses = () =>
  readdirSync("/proc")
    .filter((d) => /^\d+$/.test(d))
    .filter((p) => {
      try {
        return readFileSync(`/proc/${p}/comm`, "utf8").startsWith("WebKitWebProces");
      } catch {
        return false;
      }
    });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = await launchApp({ binary, home });
try {
  await app.waitFor(`return document.querySelectorAll('[data-testid="message-row"]').length >= ${count}`, 60_000);
  await app.waitFor(`return !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled`, 60_000);

  // Click on rows far apart; time until the clicked row reports itself selected.
  const clicks = [];
  for (let i = 1; i <= 9; i++) {
    const ms = await app.executeAsync(
      `const [index, done] = arguments;
       const row = document.querySelectorAll('[data-testid="message-row"]')[index];
       const t0 = performance.now();
       const seen = () => row.getAttribute('aria-selected') === 'true';
       const obs = new MutationObserver(() => { if (seen()) { obs.disconnect(); done(performance.now() - t0); } });
       obs.observe(row, { attributes: true });
       row.click();
       if (seen()) { obs.disconnect(); done(performance.now() - t0); }`,
      [Math.floor((count * i) / 10)],
    );
    clicks.push(ms);
  }

  // One save as the page does it: build the document text, then the bridge call.
  const saves = [];
  for (let i = 0; i < 5; i++) {
    saves.push(
      await app.executeAsync(
        `const done = arguments[0];
         window.__PENDREL_IPC__.invoke('load_workspace_state', {}).then((text) => {
           const state = JSON.parse(text);
           const t0 = performance.now();
           const json = JSON.stringify(state);
           const t1 = performance.now();
           window.__PENDREL_IPC__.invoke('save_workspace_state', { stateJson: json }).then(
             () => done({ build: t1 - t0, sendAndWrite: performance.now() - t1, bytes: json.length }),
             (e) => done({ error: String(e) }),
           );
         });`,
        [],
      ),
    );
  }
  const good = saves.filter((s) => s && s.build !== undefined);
  const web = webProcesses().reduce((sum, p) => sum + rssMb(p), 0);

  console.log(`messages                      ${count}`);
  console.log(`click → row selected          median ${median(clicks).toFixed(1)} ms   max ${Math.max(...clicks).toFixed(1)} ms`);
  if (good.length > 0) {
    console.log(`save: document text           median ${median(good.map((s) => s.build)).toFixed(1)} ms   (${(good[0].bytes / 1048576).toFixed(1)} MiB)`);
    console.log(`save: bridge + write          median ${median(good.map((s) => s.sendAndWrite)).toFixed(1)} ms`);
  }
  console.log(`web process resident memory   ${web.toFixed(0)} MB`);
} finally {
  await app.close();
  rmSync(home, { recursive: true, force: true });
}
