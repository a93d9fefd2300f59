// A message frame in the real executable: every user click on a web or mail link opens
// it through the desktop (the stand-in xdg-open records it) whatever the link's target,
// any other link does nothing, the frame keeps showing its message and the window stays
// on its page; and the author's dark text stays readable in the dark start-up theme.
//   node tests/e2e/message_frame.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";

import { eventually as harnessEventually, stubCalls } from "../support/app_harness.mjs";
import { startSandbox } from "../support/mail_servers.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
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

let sandbox;
let dir;
let app;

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

before(async () => {
  sandbox = await startSandbox();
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
    env: { PATH: `${stubBin}:${process.env.PATH}`, PENDREL_STUB_LOG: join(dir, "stubs.log") },
  });
  await app.setRect({ width: 1280, height: 800 });
  const row = `//*[@data-testid="message-row"][contains(., "${subject}")]`;
  await eventually(() => app.execute(`return document.evaluate(arguments[0], document).iterateNext() !== null`, [row]), "the message row");
  await app.click(row);
  await eventually(async () => (await app.execute(`return ${pane}?.querySelector('h1')?.textContent`)) === subject, "the message");
  await eventually(frameShowsMessage, "the message in its frame");
});

after(async () => {
  await app?.close();
  sandbox?.kill();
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

test("in the dark theme the author's dark text is drawn on a light surface", async () => {
  assert.ok(await app.execute(`return document.documentElement.classList.contains('dark')`), "the start-up theme is dark");
  const [text, inside] = await inFrame(async () => {
    const marker = await app.find("#marker");
    return [await app.execute(`return getComputedStyle(arguments[0]).color`, [marker]), await app.execute(backgroundsScript, [marker])];
  });
  // Looking through the frame into the page when nothing inside it is opaque.
  const layers = [...inside, ...(await app.execute(backgroundsScript, [await frameOf()]))];
  let behind = null;
  for (const layer of layers) {
    const c = await rgba(layer);
    if (c[3] === 255) {
      behind = `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
      break;
    }
  }
  assert.equal(text, "rgb(17, 17, 17)");
  assert.ok(behind, "something opaque lies behind the text: " + layers.join(" | "));
  const ratio = contrast(text, behind);
  assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1 of ${text} on ${behind}`);
});
