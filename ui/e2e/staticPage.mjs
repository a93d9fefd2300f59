// Builds the page and serves the build on loopback, for the browser checks and the
// developer's screenshot tool alike.
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const uiDir = fileURLToPath(new URL('..', import.meta.url));

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

export function buildPage(outDir) {
  return build({ root: uiDir, logLevel: 'warn', build: { outDir, emptyOutDir: true } });
}

/** Serves `root` on 127.0.0.1 at a free port; resolves to the listening server. */
export function serve(root) {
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

/** Lets only loopback requests through: nothing the page shows may come from elsewhere. */
export function loopbackOnly(context) {
  return context.route('**/*', (route) => {
    const host = new URL(route.request().url()).hostname;
    return host === '127.0.0.1' ? route.continue() : route.abort();
  });
}

/** The page tests' own record builders (TypeScript, so loaded through Vite). */
export async function testFixtures() {
  const { runnerImport } = await import('vite');
  const file = fileURLToPath(new URL('../src/workspace/testFixtures.ts', import.meta.url));
  return (await runnerImport(file, { configFile: false, logLevel: 'warn' })).module;
}
