// Reading and answering a message in the real executable: a newsletter with a script
// and an "&amp;" unsubscribe link arrives through the sandbox stand-in; the script
// never runs; a summary from the local model stand-in gives a task that reaches
// workspace.json; a quick reply typed for it survives a switch to another message and
// goes, escaped, to its sender only; Unsubscribe and a link inside the message open
// outside (the stand-in xdg-open records both) while the page stays where it is; a very
// long message shows only its beginning, with a notice, until the user asks for the whole;
// at the 960x600 minimum the message keeps its room, below a long subject too, a summary
// folded into one line; at 1280x800 a summary that would crowd the message starts folded
// too, and every menu opens inside the window at both sizes.
//   node tests/e2e/reader_pane.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, afterEach, before, test } from "node:test";

import { stubCalls } from "../support/app_harness.mjs";
import { startSandbox } from "../support/mail_servers.mjs";
import { startModelServer } from "../support/model_server.mjs";
import { ELEMENT, launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const stubBin = fileURLToPath(new URL("../support/stub_bin/", import.meta.url));

// One of the seed accounts (ui/src/settings.ts) and its id.
const seedAddress = "info@kestleworks.com";
const seedAccountId = "acc-kestle-info";
const newsletter = { from: "Nora News <nora@list.example>", subject: "Weekly digest from the list" };
const other = { from: "Bo Other <bo@other.example>", subject: "Lunch on Friday" };
const report = { from: "Ray Report <ray@reports.example>", subject: "The whole year in figures" };
const longSubject = "Unbroken".repeat(312) + "END";
const reportLine = "Branch figures for the quarter, with the notes of every office.\n";
const reportEnd = "END OF THE YEARLY REPORT";
const unsubscribeLink = "https://list.example/unsubscribe?u=42&list=7";
const storyLink = "https://news.example/story/7";
const reply = "Thanks Nora! 2 < 3 & <b>not bold</b>\nSee you";
const modelAnswer = "The list sends its weekly digest.\n- Read the lead story\n- Renew the subscription\nUrgency: high";

let sandbox;
let model;
let dir;
let app;

const sandboxApi = async (path) => {
  const r = await fetch("http://127.0.0.1:8025" + path, { signal: AbortSignal.timeout(5000) });
  return path.endsWith("/raw") ? r.text() : r.json();
};

async function eventually(fn, what, limitMs = 20_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const workspace = () => {
  const file = join(dir, "home/.local/share/com.kestlesoft.pendrel/workspace.json");
  return existsSync(file) ? JSON.parse(readFileSync(file, "utf8")) : null;
};
const opened = () =>
  stubCalls(join(dir, "stubs.log"))
    .filter((c) => (c.program ?? "xdg-open") === "xdg-open")
    .map((c) => c.argv);

// --- page helpers: real clicks and key presses through WebDriver ---------------------
const id = (ref) => ref[ELEMENT];
async function element(script, ...args) {
  const ref = await app.execute(script, args);
  if (!ref) throw new Error("no element for: " + script + " " + JSON.stringify(args));
  return ref;
}
const click = (ref) => app.call("POST", `/element/${id(ref)}/click`, {});
const keys = (ref, text) => app.call("POST", `/element/${id(ref)}/value`, { text });
const pane = `document.querySelector('[data-testid="reader-pane"]')`;
const buttonIn = (scope, text) =>
  element(
    `return [...(${scope}).querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]) ?? null`,
    text,
  );
// A row shows the start of a long subject only: it is found by that start.
const row = (subject) =>
  element(
    `return [...document.querySelectorAll('[data-testid="message-row"]')].find((r) => r.textContent.includes(arguments[0])) ?? null`,
    subject.slice(0, 100),
  );
const shownSubject = () => app.execute(`return ${pane}?.querySelector('h1')?.textContent ?? null`);
const replyBox = () => element(`return ${pane}.querySelector('textarea[aria-label="Quick reply"]')`);
// The height the message body gets in view in the reader's scrolling part, unscrolled
// (a longer message than the test's would fill it).
const readingArea = `${pane}.querySelector('[data-testid="reading-area"]')`;
const bodyShown = () =>
  app.execute(`const scroller = ${readingArea};
    const s = scroller.getBoundingClientRect(); const f = ${pane}.querySelector('iframe').getBoundingClientRect();
    return scroller.scrollTop === 0 ? s.bottom - Math.max(f.top, s.top) : -1;`);
// A menu by its name: wholly inside the window above the footer, and the topmost thing
// at its middle and near each corner (nothing covers it, nothing clips it).
const menuPlaced = (label) =>
  app.execute(`const m = document.querySelector('[role="menu"][aria-label="' + arguments[0] + '"]');
    if (!m) return null; const b = m.getBoundingClientRect();
    const floor = document.querySelector('footer').getBoundingClientRect().top;
    const points = [[(b.left + b.right) / 2, (b.top + b.bottom) / 2], [b.left + 14, b.top + 14],
      [b.right - 14, b.top + 14], [b.left + 14, b.bottom - 14], [b.right - 14, b.bottom - 14]];
    return { inside: b.width > 0 && b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= floor,
             onTop: points.every(([x, y]) => m.contains(document.elementFromPoint(x, y))) };`, [label]);
const aiOpen = () => app.execute(`return document.querySelector('[data-testid="ai-panel"]')?.dataset.open ?? null`);
const aiToggle = () => element(`return document.querySelector('[title="Open AI Agent (foldable sidebar)"], [title="Collapse Panel"]')`);
const jsClick = async (ref) => app.execute("arguments[0].click()", [ref]);
// With PENDREL_SHOTS set, the window in both themes is written there as PNG files.
async function shots(name) {
  const folder = process.env.PENDREL_SHOTS;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  const size = await app.execute("return innerWidth + 'x' + innerHeight");
  for (const theme of ["dark", "light"]) {
    const toggle = await element(`return document.querySelector('[title="Switch to Light Mode"], [title="Switch to Dark Mode"]')`);
    const dark = await app.execute("return document.documentElement.classList.contains('dark')");
    if (dark !== (theme === "dark")) await jsClick(toggle);
    writeFileSync(join(folder, `reader-${name}-${size}-${theme}.png`), await app.screenshot());
  }
  const dark = await app.execute("return document.documentElement.classList.contains('dark')");
  if (!dark) await jsClick(await element(`return document.querySelector('[title="Switch to Dark Mode"]')`));
}

async function select(subject) {
  await click(await row(subject));
  const start = subject.slice(0, 100);
  await eventually(async () => (await shownSubject())?.startsWith(start), "the reader to show " + start);
}

before(async () => {
  sandbox = await startSandbox();
  // The page asks the default local model address; this run owns it.
  model = await startModelServer({ reply: modelAnswer, port: 11434 });
  await sandbox.deliver({
    ...other,
    to: seedAddress,
    text: "Are you free for lunch on Friday?",
  });
  await sandbox.deliver({
    ...newsletter,
    to: seedAddress,
    text: "This week: the lead story. Unsubscribe any time.",
    html: [
      "<h2>This week</h2>",
      "<script>document.body.setAttribute('data-script-ran', 'yes'); parent.document.title = 'taken';</script>",
      `<p><a id="story" href="${storyLink}" ping="http://127.0.0.1:${model.port}/ping">Read the lead story</a></p>`,
      `<p><a href="${unsubscribeLink.replace("&", "&amp;")}">Unsubscribe</a></p>`,
    ].join("\n"),
  });
  await sandbox.deliver({ from: "Sam Wide <sam@wide.example>", to: seedAddress, subject: longSubject, text: "Wide." });
  // Long enough that the reader shows only its beginning.
  await sandbox.deliver({
    ...report,
    to: seedAddress,
    text: reportLine.repeat(5000) + reportEnd,
  });
  dir = mkdtempSync(join(tmpdir(), "pendrel-reader-"));
  app = await launchApp({
    binary,
    home: join(dir, "home"),
    env: { PATH: `${stubBin}:${process.env.PATH}`, PENDREL_STUB_LOG: join(dir, "stubs.log") },
  });
  await app.setRect({ width: 1280, height: 800 });
  await eventually(
    () => app.execute(`return document.querySelectorAll('[data-testid="message-row"]').length > 0`),
    "the message list",
  );
});

after(async () => {
  await app?.close();
  sandbox?.kill();
  model?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("the newsletter shows in the isolated frame and its script never runs", async () => {
  await eventually(() => app.execute(`return document.body.textContent.includes(arguments[0])`, [newsletter.subject]), "the newsletter row");
  await select(newsletter.subject);
  const frame = await element(`return ${pane}.querySelector('iframe')`);
  await app.switchToFrame(frame);
  try {
    await eventually(() => app.execute(`return document.getElementById('story') !== null`), "the frame's content");
    // The markup is there, the script did not run.
    assert.equal(await app.execute(`return document.querySelectorAll('script').length`), 1);
    assert.equal(await app.execute(`return document.body.getAttribute('data-script-ran')`), null);
  } finally {
    await app.switchToTop();
  }
  assert.notEqual(await app.title(), "taken");
});

test("Summarize asks the local model; Add Task puts the item into workspace.json", async () => {
  await model.clear();
  await click(await buttonIn(pane, "Summarize"));
  // Beside the AI column a summary with items would crowd the message: it starts folded.
  await eventually(() => app.execute(`return ${pane}.querySelector('[aria-label="Summary"]')?.dataset.folded === 'true'`), "the folded summary");
  await click(await buttonIn(pane, "Show more"));
  await eventually(() => app.execute(`return ${pane}.textContent.includes('Ollama Thread Executive Summary')`), "the summary");
  assert.ok(await app.execute(`return ${pane}.textContent.includes('Urgency: High')`));
  // A model answered: the summary is its own, with its speed, not sample text.
  assert.ok(await app.execute(`return /[\\d.]+ tok\\/s/.test(${pane}.textContent)`));
  assert.ok(!(await app.execute(`return ${pane}.textContent.includes('No model answered')`)));
  const asked = (await model.requests()).filter((r) => r.method === "POST");
  assert.equal(asked.length, 1);
  assert.match(asked[0].body, /Weekly digest from the list/);

  await click(await buttonIn(pane, "Add Task"));
  const task = await eventually(
    () => workspace()?.tasks.find((t) => t.title === "Read the lead story"),
    "the task in workspace.json",
  );
  assert.equal(task.accountId, seedAccountId);
  assert.equal(task.listName, "Ollama Action Items");
  assert.equal(task.priority, "high");
  assert.match(task.dueDate, /^\d{4}-\d{2}-\d{2}$/);
  assert.ok(await app.execute(`return ${pane}.textContent.includes('Added to Tasks')`));
  await click(await buttonIn(pane, "Show less"));
});

test("a reply typed for one message stays with it and goes, escaped, to its sender only", async () => {
  await keys(await replyBox(), reply.replace("\n", "\uE007"));
  assert.equal(await app.execute("return arguments[0].value", [await replyBox()]), reply);
  await select(other.subject);
  assert.equal(await app.execute("return arguments[0].value", [await replyBox()]), "");
  await select(newsletter.subject);
  const box = await replyBox();
  assert.equal(await app.execute("return arguments[0].value", [box]), reply);
  await keys(box, "\uE009\uE007\uE009");

  const sent = await eventually(async () => {
    const list = await sandboxApi("/api/v1/messages");
    return list.messages.find((m) => m.Subject === "Re: " + newsletter.subject);
  }, "the reply in the sandbox");
  assert.deepEqual(sent.To.map((t) => t.Address), ["nora@list.example"]);
  assert.deepEqual(sent.Cc, []);
  const detail = await sandboxApi("/api/v1/message/" + sent.ID);
  assert.match(detail.HTML, /Thanks Nora! 2 &lt; 3 &amp; &lt;b&gt;not bold&lt;\/b&gt;<br\/>See you/);
  assert.equal(await app.execute("return arguments[0].value", [box]), "");
});

test("Unsubscribe and a link inside the message open outside; the page stays", async () => {
  // Beside the open AI column the reader is narrow: Unsubscribe waits in the "More" menu.
  const more = await app.execute(`return ${pane}.querySelector('button[title^="More actions"]')`);
  if (more) await click(more);
  const unsubscribe = await element(
    `return ${pane}.querySelector('button[title^="Open unsubscribe page: "]')`,
  );
  assert.equal(
    await app.execute("return arguments[0].title", [unsubscribe]),
    "Open unsubscribe page: " + unsubscribeLink,
  );
  // The mark lasts seconds only: watched from before the click.
  const mark = await app.watch(`return ${pane}.textContent.includes('Unsubscribed ✓')`);
  await click(unsubscribe);
  await eventually(() => opened().some((a) => a[0] === unsubscribeLink), "xdg-open with the unsubscribe link");
  await mark.seen();
  // The menu stays open to show the mark; closed again, it covers nothing after.
  if (more) await click(more);

  await model.clear();
  const frame = await element(`return ${pane}.querySelector('iframe')`);
  await app.switchToFrame(frame);
  try {
    await click(await element(`return document.getElementById('story')`));
  } finally {
    await app.switchToTop();
  }
  await eventually(() => opened().some((a) => a[0] === storyLink), "xdg-open with the story link");

  // A mail link on the page itself opens the mail program; the window stays.
  const mailLink = await app.execute(`const a = document.createElement('a');
    a.href = 'mailto:nora@list.example?subject=Hello'; a.textContent = 'Write to Nora';
    a.style.cssText = 'position:fixed;left:8px;bottom:40px;z-index:999';
    document.body.append(a); return a;`);
  await click(mailLink);
  await eventually(() => opened().some((a) => a[0].startsWith("mailto:")), "xdg-open with the mail link");
  await app.execute("arguments[0].remove()", [mailLink]);
  assert.deepEqual(
    opened().map((a) => a[0]),
    [unsubscribeLink, storyLink, "mailto:nora@list.example?subject=Hello"],
  );
  // Neither the window nor the message frame went anywhere, and the ping reached no one.
  assert.equal(await app.execute("return location.href"), "pendrel://app/index.html");
  assert.equal(await shownSubject(), newsletter.subject);
  await app.switchToFrame(await element(`return ${pane}.querySelector('iframe')`));
  try {
    assert.ok(await app.execute(`return document.getElementById('story') !== null`));
  } finally {
    await app.switchToTop();
  }
  await new Promise((r) => setTimeout(r, 500));
  assert.deepEqual((await model.requests()).filter((r) => r.path.startsWith("/ping")), []);
});

test("a very long message shows its beginning with a notice until the user asks for the whole", async () => {
  await eventually(() => app.execute(`return document.body.textContent.includes(arguments[0])`, [report.subject]), "the report row");
  await select(report.subject);
  const notice = () => app.execute(`return ${pane}.querySelector('[role="status"]')?.textContent ?? null`);
  assert.match(await notice(), /^This message is large \(3\d\d KB\): only its beginning is shown\.Show whole message$/);
  const frameText = async () => {
    await app.switchToFrame(await element(`return ${pane}.querySelector('iframe')`));
    try {
      return await eventually(() => app.execute(`return document.body?.textContent || null`), "the frame's text");
    } finally {
      await app.switchToTop();
    }
  };
  const clipped = await frameText();
  assert.ok(clipped.length <= 50_000 && clipped.startsWith(reportLine.trim()), `${clipped.length} characters shown`);
  assert.ok(!clipped.includes(reportEnd));
  await click(await buttonIn(pane, "Show whole message"));
  await eventually(async () => (await notice()) === null, "the notice to go");
  await eventually(async () => (await frameText()).includes(reportEnd), "the whole message in the frame");
});

test("narrowed to 960x600 the window folds the AI column and the reader fits, folded or not, with a summary or not", async () => {
  await select(newsletter.subject);
  await app.setRect({ width: 960, height: 600 });
  await eventually(async () => (await aiOpen()) === "false", "the AI column to fold");
  const fit = () =>
    app.execute(`const r = (e) => e.getBoundingClientRect();
      const floor = r(document.querySelector('footer')).top;
      const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= floor;
      const controls = [...${pane}.querySelectorAll('button, textarea')].filter((b) =>
        /Send Quick Reply|Full Composer|Draft with Ollama/.test(b.textContent) || b.tagName === 'TEXTAREA');
      return { page: document.documentElement.scrollWidth <= innerWidth,
               header: [document.querySelector('header'), ...document.querySelectorAll('header button, footer')]
                 .every((e) => e.scrollWidth <= e.clientWidth),
               reader: inside(r(${pane})) && r(${pane}).width >= 320,
               reply: controls.length === 4 && controls.every((c) => inside(r(c)) && r(c).height > 0) };`);
  const menuInside = (label) =>
    app.execute(`const m = document.querySelector('[role="menu"][aria-label="' + arguments[0] + '"]');
      if (!m) return null; const b = m.getBoundingClientRect(), p = ${pane}.getBoundingClientRect();
      return b.left >= p.left && b.right <= p.right && b.top >= 0 && b.bottom <= innerHeight && b.width > 0;`, [label]);
  // The summary box with its fold button ("Show more" / "Show less") fully in the box.
  const summaryBox = () =>
    app.execute(`const s = ${pane}.querySelector('[aria-label="Summary"]'); if (!s) return null;
      const fold = [...s.querySelectorAll('button')].find((b) => /^Show (more|less)$/.test(b.textContent.trim()));
      const b = fold?.getBoundingClientRect(), box = s.getBoundingClientRect();
      return { folded: s.dataset.folded === 'true', text: s.textContent, fold: fold?.textContent.trim() ?? null,
               foldInside: !!b && b.width > 0 && b.left >= box.left && b.right <= box.right + 0.5 && b.bottom <= box.bottom + 0.5 };`);
  try {
    // The summary made earlier is still shown: folded into one line, it leaves the
    // message its room, and it is still credited to the model that answered.
    const withSummary = await bodyShown();
    assert.ok(withSummary >= 250, `${withSummary} px of the message in view with the summary shown`);
    const line = await summaryBox();
    assert.equal(line.folded, true);
    assert.equal(line.fold, "Show more");
    assert.equal(line.foldInside, true);
    await shots("ordinary-summary");
    assert.ok(line.text.includes("The list sends its weekly digest.") && line.text.includes("standin-model:latest"), line.text);
    assert.ok(!line.text.includes("No model answered"), line.text);
    // Asked for, the whole summary shows again with its items, until folded again.
    await click(await buttonIn(pane, "Show more"));
    const whole = await summaryBox();
    assert.deepEqual([whole.folded, whole.fold, whole.foldInside], [false, "Show less", true]);
    assert.ok(whole.text.includes("Key Action Items Extracted:") && /[\d.]+ tok\/s/.test(whole.text), whole.text);
    await click(await buttonIn(pane, "Show less"));
    assert.equal((await summaryBox()).folded, true);
    // A subject that would wrap to three lines and more takes no more of the room than
    // a short one, the folded summary shown or not; the rest of it is offered.
    await select(longSubject);
    assert.ok(await app.execute(`const h = ${pane}.querySelector('h1'); return h.scrollHeight > h.clientHeight + 1`));
    await buttonIn(pane, "Show whole subject");
    assert.equal((await summaryBox()).folded, true);
    const longWithSummary = await bodyShown();
    assert.ok(longWithSummary >= 250, `${longWithSummary} px of the message in view below a long subject with the summary shown`);
    await click(await buttonIn(pane, "Hide Summary"));
    assert.equal(await summaryBox(), null);
    const longShown = await bodyShown();
    assert.ok(longShown >= 250, `${longShown} px of the message in view below a long subject`);
    // Without the summary the message alone is measured.
    await select(newsletter.subject);
    assert.equal(await summaryBox(), null);
    const shown = await bodyShown();
    assert.ok(shown >= 250, `${shown} px of the message in view`);
    // In the short window the reply box is one line until it is turned to; then it
    // shows all its controls inside the window.
    await app.execute("document.activeElement?.blur()");
    assert.equal(await app.execute(`return ${pane}.querySelector('[data-testid="quick-reply"]').dataset.open`), "false");
    if (process.env.PENDREL_SHOTS) {
      // The sent reply's toast lies over the folded box for its few seconds.
      await eventually(() => app.execute(`return document.querySelector('[data-tone]') === null`), "the toast to go");
      await shots("quick-reply-folded");
    }
    await click(await replyBox());
    assert.deepEqual(await fit(), { page: true, header: true, reader: true, reply: true });
    await click(await buttonIn(pane, "Template"));
    assert.equal(await menuInside("Quick templates"), true);
    await click(await buttonIn(pane, "Template"));
    await click(await element(`return ${pane}.querySelector('button[title^="More actions"]')`));
    assert.equal(await menuInside("More actions"), true);
    await click(await element(`return ${pane}.querySelector('button[title^="More actions"]')`));
    await click(await element(`return document.querySelector('[title="Open AI Agent (foldable sidebar)"]')`));
    await eventually(async () => (await aiOpen()) === "true", "the AI column to unfold");
    // Unfolded, it lies over the reader: nothing is pushed out of the window. (The
    // column covers the middle of the reply box, so it is focused as by its left end.)
    await app.execute("arguments[0].focus()", [await replyBox()]);
    assert.deepEqual(await fit(), { page: true, header: true, reader: true, reply: true });
  } finally {
    await app.setRect({ width: 1280, height: 800 });
  }
});

test("a 2,500-character subject without blanks shows three lines until asked for all", async () => {
  await eventually(() => app.execute(`return document.body.textContent.includes(arguments[0])`, [longSubject.slice(0, 100)]), "the long subject's row");
  await select(longSubject);
  // The heading of the shown message, measured as the page lays it out.
  const heading = () =>
    app.execute(`const h = ${pane}.querySelector('h1'); const line = parseFloat(getComputedStyle(h).lineHeight);
      return { lines: Math.round(h.getBoundingClientRect().height / line), hidden: h.scrollHeight > h.clientHeight + 1 };`);
  await eventually(async () => (await heading()).hidden, "the clamped subject");
  assert.deepEqual(await heading(), { lines: 3, hidden: true });
  await click(await buttonIn(pane, "Show whole subject"));
  await eventually(() => app.execute(`return ${pane}.textContent.includes('Show less')`), "the whole subject");
  await click(await buttonIn(pane, "Show less"));
  await eventually(async () => (await heading()).lines === 3, "the subject clamped again");
  await select(other.subject);
});

test("the AI column left open in mail is folded after the window narrowed in the calendar", async () => {
  const nav = (name) => element(`return document.querySelector('nav[aria-label="Sidebar"] button[title^="' + arguments[0] + ' ("]')`, name);
  if ((await aiOpen()) !== "true") await click(await element(`return document.querySelector('[title="Open AI Agent (foldable sidebar)"]')`));
  await eventually(async () => (await aiOpen()) === "true", "the AI column open");
  try {
    await click(await nav("Calendar"));
    await eventually(async () => (await aiOpen()) === null, "the calendar");
    await app.setRect({ width: 960, height: 600 });
    await eventually(() => app.execute(`return innerWidth < 1000`), "the narrower window");
    await click(await nav("Mail"));
    await eventually(async () => (await aiOpen()) !== null, "the mail view");
    assert.equal(await aiOpen(), "false");
  } finally {
    await app.setRect({ width: 1280, height: 800 });
  }
});

test("at 1280x800 the quick reply shows its three lines and its buttons before it is turned to", async () => {
  await select(other.subject);
  await app.execute("document.activeElement?.blur()");
  const reply = () =>
    app.execute(`const box = ${pane}.querySelector('[data-testid="quick-reply"]');
      const floor = document.querySelector('footer').getBoundingClientRect().top;
      const shown = ['Draft with Ollama', 'Template', 'Full Composer', 'Send Quick Reply'].filter((t) =>
        [...box.querySelectorAll('button')].some((b) => b.textContent.trim() === t &&
          b.getBoundingClientRect().height > 0 && b.getBoundingClientRect().bottom <= floor));
      return { open: box.dataset.open, rows: box.querySelector('textarea').rows, shown };`);
  assert.deepEqual(await reply(), {
    open: "true",
    rows: 3,
    shown: ["Draft with Ollama", "Template", "Full Composer", "Send Quick Reply"],
  });
  await shots("quick-reply");
});

test("a long subject's summary leaves the message in view at 1280x800 and 960x600, with no model too", async () => {
  // The summary box: its height, whether it is folded into its line, and whether its
  // text scrolls inside it.
  const summary = () =>
    app.execute(`const s = ${pane}.querySelector('[aria-label="Summary"]'); if (!s) return null;
      const body = s.querySelector('[data-testid="summary-body"]');
      return { height: s.getBoundingClientRect().height, folded: s.dataset.folded === 'true',
               scrolls: !!body && body.scrollHeight > body.clientHeight + 1 };`);
  const summarize = async () => {
    if ((await summary()) !== null) await click(await buttonIn(pane, "Hide Summary"));
    await click(await buttonIn(pane, "Summarize"));
    await eventually(async () => (await summary()) !== null, "the summary");
  };
  await select(longSubject);
  try {
    for (const withModel of [true, false]) {
      // Without a model the sample summary repeats the whole subject.
      await model.configure({ status: withModel ? 200 : 500 });
      await app.setRect({ width: 1280, height: 800 });
      await eventually(() => app.execute("return innerHeight > 700"), "the taller window");
      await summarize();
      const tall = await bodyShown();
      const paneHeight = await app.execute(`return ${readingArea}.getBoundingClientRect().height`);
      const shown = await summary();
      console.log(`1280x800 ${withModel ? "model" : "no model"}: ${tall} px of body in view of ${paneHeight}, summary ${shown.height} px`);
      // A summary is never taller than a quarter of the window; one that would be is
      // folded into its line, and most of the reader's scrolling part shows the message.
      assert.ok(shown.height <= 800 / 4 + 1, `the summary ${shown.height} px tall`);
      assert.ok(tall > 0, `${tall} px of the body in view at 1280x800`);
      if (shown.folded) assert.ok(tall >= 250 && tall >= paneHeight / 2, `${tall} of ${paneHeight} px of the body in view at 1280x800`);
      if (!withModel) {
        // Too long for its box, it starts folded; asked for, its box is bounded and scrolls.
        assert.equal(shown.folded, true);
        await shots("long-summary-folded");
        await click(await buttonIn(pane, "Show more"));
        const whole = await summary();
        assert.deepEqual([whole.folded, whole.scrolls], [false, true]);
        assert.ok(whole.height <= 800 / 4 + 1, `the opened summary ${whole.height} px tall`);
        assert.ok((await bodyShown()) > 0, "the body still in view below the opened summary");
        await shots("long-summary-opened");
        await click(await buttonIn(pane, "Show less"));
      }
      await app.setRect({ width: 960, height: 600 });
      await eventually(() => app.execute("return innerHeight < 700"), "the shorter window");
      await eventually(async () => (await summary())?.folded === true, "the summary folded");
      if (!withModel) await shots("long-summary");
      const short = await bodyShown();
      console.log(`960x600 ${withModel ? "model" : "no model"}: ${short} px of body in view`);
      assert.ok(short >= 250, `${short} px of the body in view at 960x600`);
    }
  } finally {
    await model.configure({ status: 200 });
    await app.setRect({ width: 1280, height: 800 });
    if ((await summary()) !== null) await click(await buttonIn(pane, "Hide Summary"));
  }
});

test("every menu opens inside the window: a row's near the list's bottom, the reader's above the AI column", async () => {
  const scroller = `document.querySelector('[data-testid="message-scroll"]')`;
  // The category chip of the lowest row wholly in the list's view, scrolled to its end.
  const lastChip = () =>
    element(`const s = ${scroller}; s.scrollTop = s.scrollHeight; const bottom = s.getBoundingClientRect().bottom;
      const rows = [...document.querySelectorAll('[data-testid="message-row"]')]
        .filter((r) => r.getBoundingClientRect().bottom <= bottom + 1);
      return rows.at(-1)?.querySelector('button[title="Change Category"], button[title^="Auto-categorized as"]') ?? null;`);
  const roomBelow = (chip) =>
    app.execute(`return ${scroller}.getBoundingClientRect().bottom - arguments[0].getBoundingClientRect().bottom`, [chip]);
  const menuHeight = () => app.execute(`return document.querySelector('[role="menu"][aria-label="Reassign Category"]').getBoundingClientRect().height`);
  const moreButton = `${pane}.querySelector('button[title^="More actions"]')`;
  // The reply's menus and the header's "More" menu, each opened, placed, shot and closed.
  // A draft in the box gives the tone menu its polishing entries, its tallest form.
  const readerMenus = async (where) => {
    await app.execute("arguments[0].focus()", [await replyBox()]);
    await keys(await replyBox(), "Draft");
    try {
      for (const [button, menu, shot] of [["Template", "Quick templates", "template"], ["Draft with Ollama", "Reply tones", "tone"]]) {
        await jsClick(await buttonIn(pane, button));
        assert.deepEqual(await menuPlaced(menu), { inside: true, onTop: true }, `${menu} ${where}`);
        await shots(`${shot}-menu-${where}`);
        await jsClick(await buttonIn(pane, button));
        assert.equal(await menuPlaced(menu), null);
      }
    } finally {
      await jsClick(await buttonIn(pane, "Clear"));
    }
    await jsClick(await element(`return ${moreButton}`));
    assert.deepEqual(await menuPlaced("More actions"), { inside: true, onTop: true }, `More actions ${where}`);
    await shots(`more-menu-${where}`);
    await jsClick(await element(`return ${moreButton}`));
    assert.equal(await menuPlaced("More actions"), null);
  };
  try {
    // At 1280x800 the AI column stays open beside the reader; at 960x600 it folds.
    for (const [width, height, aiColumn] of [[1280, 800, "true"], [960, 600, "false"]]) {
      await app.setRect({ width, height });
      await eventually(() => app.execute("return innerWidth === arguments[0]", [width]), "the window's width");
      if (width === 1280 && (await aiOpen()) !== "true") await jsClick(await aiToggle());
      await eventually(async () => (await aiOpen()) === aiColumn, "the AI column as the window gives it");
      const chip = await lastChip();
      await click(chip);
      assert.deepEqual(await menuPlaced("Reassign Category"), { inside: true, onTop: true }, `${width}x${height}`);
      // In the shorter window the lowest row has less room below it than the menu needs.
      if (height === 600) assert.ok((await roomBelow(chip)) < (await menuHeight()));
      await shots("row-menu");
      await click(chip);
      assert.equal(await menuPlaced("Reassign Category"), null);
      await readerMenus(aiColumn === "true" ? "beside-ai" : "ai-folded");
    }
    // Unfolded in the short window, the AI column lies over the reader's right side.
    await jsClick(await aiToggle());
    await eventually(async () => (await aiOpen()) === "true", "the AI column open over the reader");
    await readerMenus("under-ai");
  } finally {
    await app.execute(`${scroller}.scrollTop = 0`);
    await app.setRect({ width: 1280, height: 800 });
  }
});

test("an ordinary summary leaves most of the reading area to the message at 1280x800, beside the AI column or not", async () => {
  // The reading area is the reader's scrolling part, between its actions and the reply
  // box; "most" is more than half of it for the message's text.
  const summary = () =>
    app.execute(`const s = ${pane}.querySelector('[aria-label="Summary"]'); if (!s) return null;
      const body = s.querySelector('[data-testid="summary-body"]');
      return { folded: s.dataset.folded === 'true', text: s.textContent,
               scrolls: !!body && body.scrollHeight > body.clientHeight + 1 };`);
  const area = () => app.execute(`return ${readingArea}.getBoundingClientRect().height`);
  const theme = async (name) => {
    const dark = await app.execute("return document.documentElement.classList.contains('dark')");
    if (dark !== (name === "dark")) {
      await jsClick(await element(`return document.querySelector('[title="Switch to Light Mode"], [title="Switch to Dark Mode"]')`));
    }
  };
  await select(newsletter.subject);
  try {
    for (const [width, height, aiColumn] of [[1280, 800, "true"], [1280, 800, "false"], [1920, 1080, "false"]]) {
      await app.setRect({ width, height });
      await eventually(() => app.execute("return innerWidth === arguments[0]", [width]), "the window's width");
      if ((await aiOpen()) !== aiColumn) await jsClick(await aiToggle());
      await eventually(async () => (await aiOpen()) === aiColumn, "the AI column " + (aiColumn === "true" ? "open" : "folded"));
      if ((await summary()) !== null) await click(await buttonIn(pane, "Hide Summary"));
      await click(await buttonIn(pane, "Summarize"));
      await eventually(async () => (await summary()) !== null, "the summary");
      const where = `${width}x${height} with the AI column ${aiColumn === "true" ? "open" : "folded"}`;
      for (const name of ["dark", "light"]) {
        await theme(name);
        const [shown, of, s] = [await bodyShown(), await area(), await summary()];
        console.log(`${where}, ${name}: ${shown} px of body in view of ${of}, summary ${s.folded ? "folded" : "whole"}`);
        assert.ok(shown > of / 2, `${shown} of ${of} px of the body in view at ${where}, ${name}`);
        // The summary keeps its text and its credit, folded or whole.
        assert.ok(s.text.includes("The list sends its weekly digest.") && s.text.includes("standin-model:latest"), s.text);
      }
      await theme("dark");
      const s = await summary();
      if (height === 800) {
        // Shown whole, the summary with its two items would take close to a third of
        // the area: it starts folded, and "Show more" gives it whole, items and all.
        assert.equal(s.folded, true, where);
        await shots(`ordinary-summary-ai-${aiColumn === "true" ? "open" : "folded"}`);
        await click(await buttonIn(pane, "Show more"));
        const whole = await summary();
        assert.equal(whole.folded, false);
        assert.ok(whole.text.includes("Key Action Items Extracted:") && whole.text.includes("Renew the subscription"), whole.text);
        assert.ok((await bodyShown()) > 0, "the body still in view below the whole summary");
        await click(await buttonIn(pane, "Show less"));
        assert.equal((await summary()).folded, true);
      } else {
        // Where the area is large the same summary shows whole without scrolling.
        assert.deepEqual([s.folded, s.scrolls], [false, false], where);
        assert.ok(s.text.includes("Renew the subscription"), s.text);
      }
    }
  } finally {
    await theme("dark");
    await app.setRect({ width: 1280, height: 800 });
    if ((await summary()) !== null) await click(await buttonIn(pane, "Hide Summary"));
  }
});
