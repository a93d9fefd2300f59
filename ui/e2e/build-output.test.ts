// @vitest-environment node
// Builds the page into a scratch folder and checks the asset table the native
// side embeds: exactly these keys, shared copies identical, relative links.
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

const uiDir = fileURLToPath(new URL('..', import.meta.url));
const iconsDir = fileURLToPath(new URL('../../icons/', import.meta.url));
let outDir = '';
let keys: string[] = [];

function walk(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? walk(full) : [relative(outDir, full)];
  });
}
const read = (key: string) => readFileSync(join(outDir, key));
const find = (pattern: RegExp) => keys.filter((k) => pattern.test(k));

function pngSize(bytes: Buffer): [number, number] {
  expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

beforeAll(async () => {
  outDir = mkdtempSync(join(tmpdir(), 'pendrel-dist-'));
  await build({ root: uiDir, logLevel: 'silent', build: { outDir, emptyOutDir: true } });
  keys = walk(outDir).sort();
}, 60_000);

afterAll(() => rmSync(outDir, { recursive: true, force: true }));

describe('page build output', () => {
  it('holds exactly the fifteen asset keys and the font faces', () => {
    const fixed = [
      'favicon.png',
      'favicon.svg',
      'icons/icon-16.png',
      'icons/icon-180.png',
      'icons/icon-192.png',
      'icons/icon-256.png',
      'icons/icon-32.png',
      'icons/icon-48.png',
      'icons/icon-512.png',
      'index.html',
      'logo.ico',
      'logo.png',
    ];
    // Latin and Latin Extended faces of each weight the page uses.
    const faces = [
      ...[400, 500, 600, 700].map((w) => `plus-jakarta-sans-%s-${w}-normal`),
      ...[400, 500, 600].map((w) => `jetbrains-mono-%s-${w}-normal`),
    ].flatMap((f) => [f.replace('%s', 'latin'), f.replace('%s', 'latin-ext')]);
    expect(keys).toHaveLength(15 + faces.length);
    expect(keys.filter((k) => !k.startsWith('assets/'))).toEqual(fixed);
    expect(
      find(/\.woff2$/)
        .map((k) => k.replace(/^assets\/(.*)-[\w-]{8}\.woff2$/, '$1'))
        .sort(),
    ).toEqual(faces.sort());
    expect(find(/^assets\/index-[\w-]{8}\.js$/)).toHaveLength(1);
    expect(find(/^assets\/index-[\w-]{8}\.css$/)).toHaveLength(1);
    expect(find(/^assets\/logo-[\w-]{8}\.svg$/)).toHaveLength(1);
  });

  it.each([
    ['favicon.svg', /^assets\/logo-.*\.svg$/],
    ['logo.png', /^icons\/icon-512\.png$/],
    ['favicon.png', /^icons\/icon-48\.png$/],
  ])('%s is byte-identical to its twin', (key, twin) => {
    const [other] = find(twin);
    expect(read(key).equals(read(other))).toBe(true);
  });

  it.each([16, 32, 48, 180, 192, 256, 512])('icon-%i.png is that square size', (size) => {
    expect(pngSize(read(`icons/icon-${size}.png`))).toEqual([size, size]);
  });

  it('links script and style sheet by relative paths, with no inline script', () => {
    const html = read('index.html').toString('utf8');
    const [js] = find(/\.js$/);
    const [css] = find(/\.css$/);
    expect(html).toContain(`<script type="module" crossorigin src="./${js}"></script>`);
    expect(html).toContain(`<link rel="stylesheet" crossorigin href="./${css}">`);
    expect(html.indexOf(js)).toBeLessThan(html.indexOf(css));
    expect(html).not.toMatch(/<script(?![^>]*\bsrc=)[^>]*>/);
    expect(html).toContain('<html lang="en">');
    expect(html).toContain(
      '<body class="bg-slate-950 text-slate-100 antialiased overflow-hidden select-none font-sans">\n    <div id="root"></div>\n  </body>',
    );
    // Nothing of the page comes from elsewhere: the fonts are shipped with it.
    expect(html).not.toMatch(/(href|src)="(https?:)?\/\//);
  });

  it('keeps the own style rules in the style sheet', () => {
    const css = read(find(/\.css$/)[0]).toString('utf8');
    expect(css).toMatch(/\.dark \.email-rendered-body\{color:#f1f5f9\}/);
    expect(css).toMatch(/\.email-rendered-body\{color:#0f172a\}/);
    expect(css).toMatch(/::-webkit-scrollbar\{width:6px;height:6px\}/);
    expect(css).toContain('Plus Jakarta Sans');
    const faces = [...css.matchAll(/@font-face\{([^}]*)\}/g)].map((m) => m[1]);
    const weights = (family: string) =>
      [...new Set(faces.filter((f) => f.includes(family)).map((f) => /font-weight:(\d+)/.exec(f)?.[1]))].sort();
    expect(weights('Plus Jakarta Sans')).toEqual(['400', '500', '600', '700']);
    expect(weights('JetBrains Mono')).toEqual(['400', '500', '600']);
    expect(faces.every((f) => /url\(\.\/[\w-]+\.woff2\)/.test(f) && f.includes('font-display:swap'))).toBe(true);
  });
});

describe('native icon renderings', () => {
  it('window icon is raw 32x32 RGBA', () => {
    expect(statSync(join(iconsDir, 'icon-32.rgba')).size).toBe(4096);
  });
  it('tray icon is a 32x32 RGBA PNG', () => {
    const png = readFileSync(join(iconsDir, 'tray-32.png'));
    expect(pngSize(png)).toEqual([32, 32]);
    expect(png[25]).toBe(6); // colour type: truecolour with alpha
  });
});
