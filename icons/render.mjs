// Renders logo.svg and tray.svg into the PNG, ICO and raw RGBA files the page
// build and the native window embed. Chromium draws the SVG (gradients and all);
// ImageMagick packs the ICO and the raw RGBA window icon.
// Usage: node icons/render.mjs   (needs ui/node_modules and /usr/bin/chromium)
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import {
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
  statSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "..", "ui", "package.json"));
const { chromium } = require("playwright-core");

const profile = mkdtempSync(join(tmpdir(), "pendrel-icons-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run"],
});

async function render(svgFile, size, outFile) {
  const svg = readFileSync(join(here, svgFile), "utf8");
  const page = await browser.newPage();
  await page.setViewportSize({
    width: Math.max(size, 64),
    height: Math.max(size, 64),
  });
  const src =
    "data:image/svg+xml;base64," + Buffer.from(svg).toString("base64");
  await page.setContent(
    `<html><body style="margin:0;background:transparent"><img src="${src}" width="${size}" height="${size}" style="display:block"></body></html>`,
  );
  await page.waitForFunction(() => document.images[0].complete);
  await page.screenshot({
    path: join(here, outFile),
    omitBackground: true,
    clip: { x: 0, y: 0, width: size, height: size },
  });
  await page.close();
}

try {
  for (const size of [16, 32, 48, 180, 192, 256, 512])
    await render("logo.svg", size, `icon-${size}.png`);
  await render("tray.svg", 32, "tray-32.png");
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}

const im = (args) => execFileSync("convert", args, { cwd: here });
im([
  "icon-16.png",
  "icon-32.png",
  "icon-48.png",
  "(",
  "icon-256.png",
  "-resize",
  "128x128",
  ")",
  "logo.ico",
]);
// Raw RGBA, rows top to bottom, straight (not premultiplied) alpha.
im(["icon-32.png", "-depth", "8", "RGBA:icon-32.rgba"]);
// Every PNG as 8-bit RGBA so the tray and window loaders get one format.
for (const f of [
  "tray-32.png",
  ...[16, 32, 48, 180, 192, 256, 512].map((s) => `icon-${s}.png`),
]) {
  im([f, "-define", "png:color-type=6", "PNG32:" + f]);
}
if (statSync(join(here, "icon-32.rgba")).size !== 32 * 32 * 4)
  throw new Error("icon-32.rgba has the wrong size");
