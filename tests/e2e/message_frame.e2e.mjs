// A message frame in the real executable: every user click on a web or mail link opens
// it through the desktop (the stand-in xdg-open records it) whatever the link's target,
// any other link does nothing, the frame keeps showing its message and the window stays
// on its page; and the author's dark text stays readable in the dark start-up theme.
// Opening a message full of resource hints and a favicon-service image asks no name and
// opens no connection (a resolver and a listener stand-in record every attempt); the
// author's own colours are kept and text on a blocked background image stays readable,
// in both themes; the context menu offers no navigation or download, and its Open Link
// goes through the link opener; after a click in the message text the page's shortcuts
// work again, while a selection made in it keeps the keys for copying.
//   PENDREL_SHOTS=<folder for screenshots, optional> node tests/e2e/message_frame.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { eventually as harnessEventually, runProgram, stubCalls } from "../support/app_harness.mjs";
import { startSandbox } from "../support/mail_servers.mjs";
import { startNameWatch } from "../support/name_watch.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const shots = process.env.PENDREL_SHOTS;
const stubBin = fileURLToPath(new URL("../support/stub_bin/", import.meta.url));

// One of the seed accounts (ui/src/settings.ts).
const seedAddress = "info@kestleworks.com";
const subject = "Links of every kind";
// [id, target, href]; the outside ones must reach the link opener, the rest nothing.
const links = [
  ["blank", "_blank", "https://links.example/blank?a=1&b=2"],
  ["top", "_top", "http://links.example/top"],
  ["parent", "_parent", "https://links.example/parent"],
  ["named", "news", "https://links.example/named"],
  ["mail", "_blank", "mailto:nora@links.example"],
  ["relative", "", "page.html"],
  ["dash", "", "-oX"],
  ["relative-top", "_top", "page.html"],
  ["page", "", "pendrel://app/index.html"],
  ["page-blank", "_blank", "pendrel://app/index.html"],
  ["file", "_top", "file:///etc/passwd"],
];
const outside = links.filter(([, , href]) => /^(https?|mailto):/.test(href)).map(([, , href]) => href);

// Every kind of resource hint, each to a name of its own, and an image of the favicon
// service that the page itself may show (it would fetch from the sender's domain).
const hintRels = ["preconnect", "dns-prefetch", "prefetch", "preload", "modulepreload", "prerender"];
const hints = {
  subject: "Hints of every kind",
  html: [
    `<html><head>`,
    ...hintRels.map((rel) => `<link rel="${rel}" href="https://${rel}.hint.test/x" as="image" crossorigin>`),
    `</head><body><p id="hinted">Nothing to fetch here</p>`,
    `<link rel="preconnect" href="https://late.hint.test/">`,
    `<img alt="" src="https://t0.gstatic.com/faviconV2?client=SOCIAL&amp;url=https://id42.attacker.hint.test">`,
    `</body></html>`,
  ].join("\n"),
};
const watchedName = (name) => name.endsWith(".hint.test") || name === "t0.gstatic.com";
const controlName = "control.hint.test";

// Mail that sets its own colours, and mail whose white text was written for a
// background image that the frame never loads.
const authored = {
  subject: "Dark by its author",
  html: `<body bgcolor="#222222" text="#eeeeee" link="#99ccff"><p id="authored">Dark grey sheet, light text</p><p><a id="authored-link" href="https://colours.example/">a light blue link</a></p></body>`,
};
const overImage = {
  subject: "White on a picture",
  html: `<table width="100%"><tr><td background="https://images.example/hero.jpg" style="background-image:url(https://images.example/hero.jpg)"><p id="on-image" style="color:#ffffff;font-size:22px">White text over a photo</p></td></tr></table><p id="after-image">Ordinary text below</p>`,
};

let sandbox;
let dir;
let app;
let names;

const opened = () =>
  stubCalls(join(dir, "stubs.log"))
    .filter((c) => (c.program ?? "xdg-open") === "xdg-open")
    .map((c) => c.argv[0]);
const eventually = (fn, what) => harnessEventually(fn, 20_000, what);

const pane = `document.querySelector('[data-testid="reader-pane"]')`;
const frameOf = () => app.find('[data-testid="reader-pane"] iframe');

async function inFrame(fn) {
  await app.switchToFrame(await frameOf());
  try {
    return await fn();
  } finally {
    await app.switchToTop();
  }
}
const frameShowsMessage = () =>
  inFrame(() =>
    app.execute(`return location.href === 'about:srcdoc' && document.getElementById('marker')?.textContent === 'Still here'`),
  );

async function openMessage(subject) {
  const row = `//*[@data-testid="message-row"][contains(., "${subject}")]`;
  await eventually(() => app.execute(`return document.evaluate(arguments[0], document).iterateNext() !== null`, [row]), "the row of " + subject);
  await app.click(row);
  await eventually(async () => (await app.execute(`return ${pane}?.querySelector('h1')?.textContent`)) === subject, subject);
}

before(async () => {
  names = await startNameWatch(watchedName);
  sandbox = await startSandbox();
  for (const m of [hints, authored, overImage]) {
    await sandbox.deliver({ from: "Pat Painter <pat@colours.example>", to: seedAddress, subject: m.subject, text: m.subject, html: m.html });
  }
  await sandbox.deliver({
    from: "Lena Links <lena@links.example>",
    to: seedAddress,
    subject,
    text: "Links of every kind.",
    html: [
      `<p id="marker" style="color:#111">Still here</p>`,
      // Not a click: the frame must not follow it either.
      `<meta http-equiv="refresh" content="1;url=refreshed.html">`,
      ...links.map(
        ([key, target, href]) =>
          `<p><a id="${key}" href="${href.replace("&", "&amp;")}"${target ? ` target="${target}"` : ""}>${key}</a></p>`,
      ),
    ].join("\n"),
  });
  dir = mkdtempSync(join(tmpdir(), "pendrel-frame-"));
  app = await launchApp({
    binary,
    home: join(dir, "home"),
    env: {
      PATH: `${stubBin}:${process.env.PATH}`,
      PENDREL_STUB_LOG: join(dir, "stubs.log"),
      PENDREL_CONTEXT_MENU_LOG: join(dir, "menus.log"),
    },
    wrap: names.wrap,
  });
  await app.setRect({ width: 1280, height: 800 });
  await openMessage(subject);
  await eventually(frameShowsMessage, "the message in its frame");
});

after(async () => {
  await app?.close();
  sandbox?.kill();
  await names?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

test("every web and mail link opens outside whatever its target; no other link goes anywhere", async () => {
  for (const [key, , href] of links) {
    await inFrame(() => app.click("#" + key));
    if (outside.includes(href)) await eventually(() => opened().includes(href), "xdg-open with " + href);
    // The frame still shows its message, and the window its page.
    await eventually(frameShowsMessage, `the message after a click on "${key}"`);
    assert.equal(await app.execute("return location.href"), "pendrel://app/index.html", key);
  }
  // Time for a late, wrong opening or navigation to show.
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(opened(), outside);
  assert.ok(await frameShowsMessage());
  assert.equal(await app.execute("return location.href"), "pendrel://app/index.html");
  assert.equal(await app.execute(`return ${pane}.querySelector('h1').textContent`), subject);
});

// WCAG's relative luminance and contrast ratio of two "rgb(a)(...)" colours.
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const s = Number(v) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The backgrounds of an element and its ancestors, nearest first.
const backgroundsScript = `const list = [];
  for (let e = arguments[0]; e; e = e.parentElement) list.push(getComputedStyle(e).backgroundColor);
  return list;`;
// Any CSS colour as [r, g, b, a] (0 to 255), as the page's own canvas draws it.
const rgba = (color) =>
  app.execute(`const c = document.createElement('canvas'); c.width = c.height = 1;
    const g = c.getContext('2d'); g.fillStyle = arguments[0]; g.fillRect(0, 0, 1, 1);
    return [...g.getImageData(0, 0, 1, 1).data];`, [color]);

// The text colour of an element in the message frame, and the opaque colour drawn
// behind it: its own and its ancestors' backgrounds, then through the frame into the page
// when nothing inside it is opaque.
async function drawnBehind(selector) {
  const [text, inside] = await inFrame(async () => {
    const el = await app.find(selector);
    return [await app.execute(`return getComputedStyle(arguments[0]).color`, [el]), await app.execute(backgroundsScript, [el])];
  });
  const layers = [...inside, ...(await app.execute(backgroundsScript, [await frameOf()]))];
  for (const layer of layers) {
    const c = await rgba(layer);
    if (c[3] === 255) return { text, behind: `rgb(${c[0]}, ${c[1]}, ${c[2]})`, layers };
  }
  return { text, behind: null, layers };
}

async function assertReadable(selector, what) {
  const { text, behind, layers } = await drawnBehind(selector);
  assert.ok(behind, `${what}: something opaque lies behind the text: ` + layers.join(" | "));
  const ratio = contrast(text, behind);
  assert.ok(ratio >= 4.5, `${what}: contrast ${ratio.toFixed(2)}:1 of ${text} on ${behind}`);
  return { text, behind };
}

test("in the dark theme the author's dark text is drawn on a light surface", async () => {
  assert.ok(await app.execute(`return document.documentElement.classList.contains('dark')`), "the start-up theme is dark");
  const { text } = await assertReadable("#marker", "the marker");
  assert.equal(text, "rgb(17, 17, 17)");
});

test("opening a message full of resource hints asks no name and connects nowhere", async () => {
  await openMessage(hints.subject);
  await eventually(() => inFrame(() => app.execute(`return document.getElementById('hinted') !== null`)), "the message in its frame");
  // The stand-ins see this very program: a request of the page's own reaches both.
  await app.execute(`fetch('http://${controlName}/').catch(() => {});`);
  await eventually(() => names.questions().includes(controlName) && names.connections().includes(80), "the page's own request at the stand-ins");
  // Time for a late hint to show.
  await new Promise((r) => setTimeout(r, 1500));
  assert.deepEqual(names.questions().filter((n) => n !== controlName), [], "names asked for");
  assert.deepEqual(names.connections().filter((port) => port !== 80), [], "connections opened");
});

const themeButton = `//button[@title="Switch to Light Mode" or @title="Switch to Dark Mode"]`;
const isDark = () => app.execute(`return document.documentElement.classList.contains('dark')`);
async function setTheme(dark) {
  if ((await isDark()) !== dark) await app.click(themeButton);
  await eventually(async () => (await isDark()) === dark, dark ? "the dark theme" : "the light theme");
}

async function shoot(name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  for (const [width, height] of [[1280, 800], [960, 600]]) {
    await app.setRect({ width, height });
    await new Promise((r) => setTimeout(r, 300));
    writeFileSync(join(shots, `${name}-${width}x${height}.png`), await app.screenshot());
  }
  await app.setRect({ width: 1280, height: 800 });
}

test("the author's colours are kept, and text on a blocked background image stays readable, in both themes", async () => {
  try {
    for (const dark of [true, false]) {
      await setTheme(dark);
      const theme = dark ? "dark" : "light";
      await openMessage(authored.subject);
      await eventually(() => inFrame(() => app.execute(`return document.getElementById('authored') !== null`)), "the authored message");
      const body = await assertReadable("#authored", `${theme}: the author's text`);
      assert.deepEqual(body, { text: "rgb(238, 238, 238)", behind: "rgb(34, 34, 34)" }, theme);
      const link = await assertReadable("#authored-link", `${theme}: the author's link`);
      assert.equal(link.text, "rgb(153, 204, 255)", theme);
      await shoot(`author-colours-${theme}`);

      await openMessage(overImage.subject);
      await eventually(() => inFrame(() => app.execute(`return document.getElementById('on-image') !== null`)), "the message over an image");
      const onImage = await assertReadable("#on-image", `${theme}: white text over a blocked image`);
      assert.equal(onImage.text, "rgb(255, 255, 255)", theme);
      await assertReadable("#after-image", `${theme}: the text below the image`);
      await shoot(`blocked-background-${theme}`);
    }
  } finally {
    await setTheme(true);
  }
});

const menuLog = () => join(dir, "menus.log");
const menus = () => (existsSync(menuLog()) ? readFileSync(menuLog(), "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)) : []);
const xdotool = (...args) => runProgram(["xdotool", ...args], { env: process.env, limitMs: 10_000 });
const centreScript = `const r = arguments[0].getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`;
// Where an element stands in the window: in the page, or inside the message frame.
const pointOf = async (css) => app.execute(centreScript, [await app.find(css)]);
// The middle of an element's text, not of its box (a paragraph is as wide as the frame).
const textCentreScript = `const range = document.createRange(); range.selectNodeContents(arguments[0]);
  const r = range.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];`;
async function pointInFrame(css) {
  const [x, y] = await inFrame(async () => app.execute(textCentreScript, [await app.find(css)]));
  const [fx, fy] = await app.execute(`const r = arguments[0].getBoundingClientRect(); return [r.left, r.top];`, [await frameOf()]);
  return [fx + x, fy + y];
}

// A right click as the user makes it, on the display; answers the menu the program was
// about to show.
async function contextMenuAt([x, y]) {
  const before = menus().length;
  const window = (await xdotool("search", "--onlyvisible", "--name", "^Kestle Pendrel$")).stdout.trim().split("\n")[0];
  assert.ok(window, "the main window on the display");
  await xdotool("mousemove", "--window", window, String(Math.round(x)), String(Math.round(y)), "click", "3");
  await eventually(() => menus().length > before, "a context menu");
  return menus()[before];
}

const engineOnly = ["go-back", "go-forward", "stop", "reload", "open-link", "open-link-in-new-window", "download-link-to-disk", "inspect-element"];

test("the context menu offers no navigation or download, and a link's Open Link goes through the link opener", async () => {
  await openMessage(subject);
  await eventually(frameShowsMessage, "the message in its frame");
  const href = "https://links.example/blank?a=1&b=2";
  const openedBefore = opened().filter((u) => u === href).length;
  const onLink = await contextMenuAt(await pointInFrame("#blank"));
  assert.deepEqual(onLink, ["custom:open-link", "copy-link-to-clipboard"]);
  // The first entry, taken from the menu on the screen as the user takes it.
  // The menu is drawn right after the program notes it.
  await new Promise((r) => setTimeout(r, 500));
  await xdotool("key", "Down");
  await xdotool("key", "Return");
  await eventually(() => opened().filter((u) => u === href).length === openedBefore + 1, "xdg-open with " + href);
  assert.equal(await app.execute("return location.href"), "pendrel://app/index.html");
  assert.ok(await frameShowsMessage());

  // The page's own background: nothing is left to offer, so no menu shows.
  assert.deepEqual(await contextMenuAt(await pointOf('[data-testid="reader-pane"] h1')), []);

  // A text field keeps its editing entries and nothing else.
  const editing = (await contextMenuAt(await pointOf('[data-testid="reader-pane"] textarea'))).flat(Infinity);
  await new Promise((r) => setTimeout(r, 500));
  await xdotool("key", "Escape");
  for (const entry of ["paste", "select-all"]) assert.ok(editing.includes(entry), `${entry} in ${editing}`);
  for (const entry of engineOnly) assert.ok(!editing.includes(entry), `${entry} in ${editing}`);
  assert.equal(await app.execute("return location.href"), "pendrel://app/index.html");
});

test("after a click in the message text the page's shortcuts work", async () => {
  await openMessage(subject);
  await eventually(frameShowsMessage, "the message in its frame");
  await inFrame(() => app.click("#marker"));
  // The engine keeps the page's body as its active element while the frame has the keys.
  const frameHasKeys = () => app.execute(`return document.querySelector('[data-testid="reader-pane"] iframe').contentDocument.hasFocus()`);
  await eventually(async () => !(await frameHasKeys()), "the keyboard back on the page");
  await app.call("POST", "/actions", {
    actions: [{ type: "key", id: "kbd", actions: [{ type: "keyDown", value: "?" }, { type: "keyUp", value: "?" }] }],
  });
  try {
    await eventually(
      () => app.execute(`return [...document.querySelectorAll('[role="dialog"]')].some((d) => d.textContent.includes('Keyboard Shortcuts'))`),
      "the shortcuts dialog",
    );
  } finally {
    await app.closeDialogs();
  }
  // A word selected by a double click keeps the keys in the frame, so Ctrl+C copies it.
  const [x, y] = await pointInFrame("#marker");
  const window = (await xdotool("search", "--onlyvisible", "--name", "^Kestle Pendrel$")).stdout.trim().split("\n")[0];
  await xdotool("mousemove", "--window", window, String(Math.round(x)), String(Math.round(y)), "click", "--repeat", "2", "1");
  await eventually(async () => (await frameHasKeys()) && (await inFrame(() => app.execute(`return getSelection().toString().trim() !== ''`))), "the selection with the keys");
  // And a plain click that clears it gives them back.
  await xdotool("mousemove", "--window", window, String(Math.round(x + 200)), String(Math.round(y)), "click", "1");
  await eventually(async () => !(await frameHasKeys()), "the keyboard back on the page after the selection");
});
