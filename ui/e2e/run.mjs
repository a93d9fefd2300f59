// Browser tests: builds the page, serves it on loopback and drives Debian's Chromium
// through it, with the page in its browser fallback (no desktop shell). Screenshots of
// both themes are written to $PENDREL_E2E_SHOTS (default: a temporary folder).
// Usage: npm run e2e, or node e2e/run.mjs [part of a test name] for some of them
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
import { buildPage, loopbackOnly, serve } from './staticPage.mjs';
import { mailViewTests } from './mailView.e2e.mjs';
import { messageWindowTests } from './messageWindow.e2e.mjs';
import { dialogTests } from './dialogs.e2e.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'pendrel-e2e-'));
const outDir = join(scratch, 'dist');
const shots = process.env.PENDREL_E2E_SHOTS || join(tmpdir(), 'pendrel-e2e-shots');
mkdirSync(shots, { recursive: true });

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
// Nothing may keep the run alive: a hard stop well inside the suite's budget,
// with room for a loaded two-core machine, where the page build alone can take
// minutes.
const watchdog = setTimeout(() => {
  console.error('e2e: overall time limit reached');
  process.exit(1);
}, 900_000);

try {
  await buildPage(outDir);
  server = await serve(outDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  context = await launchChromium(join(scratch, 'profile'), {
    viewport: { width: 1280, height: 800 },
    args: ['--headless'],
  });
  // Loopback only: the favicon service is refused, so sender pictures fall back to
  // initials; the fonts come with the page.
  await loopbackOnly(context);

  const only = process.argv[2] ?? '';
  for (const test of [...mailViewTests, ...messageWindowTests, ...dialogTests].filter((t) =>
    t.name.includes(only),
  )) {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const started = Date.now();
    try {
      await withLimit(test.run({ page, base, shots }), 120_000, test.name);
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
