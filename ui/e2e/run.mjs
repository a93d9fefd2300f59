// Browser tests: builds the page, serves it on loopback and drives Debian's Chromium
// through it, with the page in its browser fallback (no desktop shell). Screenshots of
// both themes are written to $PENDREL_E2E_SHOTS (default: a temporary folder).
// Usage: npm run e2e, or node e2e/run.mjs [part of a test name] for some of them
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { launchChromium } from './chromium.mjs';
import { mailViewTests } from './mailView.e2e.mjs';
import { messageWindowTests } from './messageWindow.e2e.mjs';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), 'pendrel-e2e-'));
const outDir = join(scratch, 'dist');
const shots = process.env.PENDREL_E2E_SHOTS || join(tmpdir(), 'pendrel-e2e-shots');
mkdirSync(shots, { recursive: true });

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

function serve(root) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root)) return res.writeHead(403).end();
    try {
      if (!statSync(file).isFile()) throw new Error('not a file');
      res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
      res.end(readFileSync(file));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const withLimit = (promise, ms, what) =>
  Promise.race([
    promise,
    new Promise((_, reject) =>
      setTimeout(() => reject(new Error(what + ' took longer than ' + ms + ' ms')), ms),
    ),
  ]);

let failures = 0;
let server;
let context;
// Nothing may keep the run alive: a hard stop well inside the suite's budget.
const watchdog = setTimeout(() => {
  console.error('e2e: overall time limit reached');
  process.exit(1);
}, 240_000);

try {
  await build({ root: uiDir, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
  server = await serve(outDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  context = await launchChromium(join(scratch, 'profile'), {
    viewport: { width: 1280, height: 800 },
    args: ['--headless'],
  });
  // Loopback only: the font and favicon services are refused, so the page must
  // render in its fallback fonts.
  await context.route('**/*', (route) => {
    const host = new URL(route.request().url()).hostname;
    return host === '127.0.0.1' ? route.continue() : route.abort();
  });

  const only = process.argv[2] ?? '';
  for (const test of [...mailViewTests, ...messageWindowTests].filter((t) =>
    t.name.includes(only),
  )) {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const started = Date.now();
    try {
      await withLimit(test.run({ page, base, shots }), 30_000, test.name);
      if (errors.length > 0) throw new Error('page errors: ' + errors.join('; '));
      console.log('ok   ' + test.name + ' (' + (Date.now() - started) + ' ms)');
    } catch (e) {
      failures++;
      console.log('FAIL ' + test.name + '\n     ' + (e?.stack ?? e));
      await page
        .screenshot({ path: join(shots, 'failure-' + test.name.replace(/\W+/g, '-') + '.png') })
        .catch(() => {});
    } finally {
      await page.close();
    }
  }
  console.log('screenshots: ' + shots);
} catch (e) {
  failures++;
  console.error(e);
} finally {
  await context?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
  clearTimeout(watchdog);
}
console.log(failures === 0 ? 'e2e: all passed' : 'e2e: ' + failures + ' failed');
process.exit(failures === 0 ? 0 : 1);
