// Checks in a real Chromium that mail shown in the isolated frame runs no script,
// cannot reach the command bridge, the page or its storage, cannot navigate the page,
// and that the frame grows with its content. The harness page is served without any
// content-security policy, so only the frame's own isolation stands in the way; a
// control run in an unsandboxed frame proves the payload works where nothing stops it.
//
// Run: node e2e/frame-isolation.mjs   (prints "N passed, M failed"; exits non-zero on failure)

import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { launchChromium } from './chromium.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const harnessDir = join(here, 'frame-isolation');

// The whole run stops by itself, with room for a loaded two-core machine.
const deadline = setTimeout(() => {
  console.error('frame isolation check: gave up after 600 s');
  process.exit(2);
}, 600_000);
deadline.unref();

const outDir = mkdtempSync(join(tmpdir(), 'pendrel-frame-build-'));
const profileDir = mkdtempSync(join(tmpdir(), 'pendrel-frame-profile-'));
let server;
let context;
let passed = 0;
let failed = 0;

function check(name, ok, detail = '') {
  if (ok) passed += 1;
  else failed += 1;
  console.log((ok ? 'ok   ' : 'FAIL ') + name + (ok || !detail ? '' : ': ' + detail));
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

async function serve() {
  const requests = [];
  server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://127.0.0.1').pathname;
    requests.push(path);
    const file = normalize(join(outDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(outDir) || !existsSync(file)) {
      res.writeHead(404).end('not here');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { base: 'http://127.0.0.1:' + server.address().port, requests };
}

const pageState = (page) =>
  page.evaluate(() => ({
    title: document.title,
    stored: localStorage.getItem('kestle_pendrel_workspace_v1'),
    calls: window.bridgeCalls.length,
    url: location.href,
  }));

async function frameHeight(page) {
  return page.evaluate(() => document.querySelector('iframe').getBoundingClientRect().height);
}

async function waitFor(fn, limitMs = 3000) {
  const start = Date.now();
  while (Date.now() - start < limitMs) {
    if (await fn()) return true;
    await new Promise((r) => setTimeout(r, 50));
  }
  return false;
}

try {
  await build({
    configFile: false,
    root: harnessDir,
    base: './',
    logLevel: 'error',
    plugins: [react()],
    build: { outDir, emptyOutDir: true, modulePreload: { polyfill: false } },
  });
  const { base, requests } = await serve();
  context = await launchChromium(profileDir);

  // Control: without a sandbox the same mail reaches the bridge, the page and storage.
  const control = await context.newPage();
  await control.goto(base + '/?mode=control');
  const harmed = await waitFor(async () => {
    const s = await pageState(control);
    return s.calls > 0 && s.stored === 'pwned' && s.title.startsWith('pwned');
  });
  check('the payload does its harm in an unsandboxed frame (control)', harmed);
  await control.close();

  const page = await context.newPage();
  // Registered after our own pages exist: any page from now on is a popup of the mail.
  const popups = [];
  context.on('page', (p) => popups.push(p));
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(base + '/');
  const frameEl = await page.waitForSelector('iframe[title="isolated"]', { timeout: 30_000 });
  const frame = await frameEl.contentFrame();
  await frame.waitForSelector('#prose', { timeout: 30_000 });
  await page.waitForTimeout(700); // room for the meta refresh and the image handler

  const start = await pageState(page);
  check('no script of the mail reaches the bridge', start.calls === 0, JSON.stringify(start));
  check('no script of the mail changes the page', start.title === 'harness', start.title);
  check('no script of the mail touches storage', start.stored === 'original', String(start.stored));
  check('the frame stays on its own document', frame.url() === 'about:srcdoc', frame.url());

  // The frame takes the pane's width and grows with its content.
  const wide = await frameHeight(page);
  const frameWidth = await page.evaluate(
    () => document.querySelector('iframe').getBoundingClientRect().width,
  );
  check('the frame takes the pane width', Math.abs(frameWidth - 800) < 1, String(frameWidth));
  check('the frame grows to its content', wide >= 1500, String(wide));
  // A reader scrolled down in the mail stays where it is while the frame re-measures.
  await page.evaluate(() => window.scrollTo(0, 1200));
  await page.evaluate(() => window.setPaneWidth(240));
  const grew = await waitFor(async () => (await frameHeight(page)) > wide + 100);
  const scrolled = await page.evaluate(() => window.scrollY);
  check('re-measuring keeps the reader scroll position', scrolled === 1200, String(scrolled));
  check(
    'the frame follows its content when the pane narrows',
    grew,
    String(await frameHeight(page)),
  );

  // Navigation attempts: none may move the page or reach the server.
  await frame.click('#top-link');
  await frame.click('#outside');
  await frame.click('#submit');
  await page.waitForTimeout(500);
  const after = await pageState(page);
  check('links and forms do not navigate the page', after.url === base + '/', after.url);
  const evil = requests.filter((p) => p.startsWith('/evil'));
  check('no request leaves for the targets of the mail', evil.length === 0, evil.join(', '));
  check('no popup window opens', popups.length === 0, String(popups.length));
  const opened = await page.evaluate(() => window.openedLinks);
  check(
    'clicked web links go to the desktop opener instead',
    opened.includes('http://127.0.0.1:9/outside') && opened.includes(base + '/evil-top'),
    JSON.stringify(opened),
  );
  check('the page raised no error', pageErrors.length === 0, pageErrors.join('; '));

  // Mail sized by the frame's own height must not make the frame grow without end.
  const chase = await context.newPage();
  await chase.goto(base + '/?mode=viewport');
  await chase.waitForSelector('iframe[title="isolated"]', { timeout: 30_000 });
  await chase.waitForTimeout(400);
  const early = await frameHeight(chase);
  await chase.waitForTimeout(600);
  const late = await frameHeight(chase);
  check(
    'mail sized by the frame height does not make the frame grow without end',
    late === early && late < 2000,
    early + ' then ' + late,
  );
  await chase.close();
} catch (err) {
  check('the check ran to its end', false, err instanceof Error ? err.stack : String(err));
} finally {
  await context?.close().catch(() => undefined);
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  rmSync(outDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
}

console.log(passed + ' passed, ' + failed + ' failed');
process.exit(failed === 0 ? 0 : 1);
