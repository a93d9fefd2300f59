/// <reference types="vitest/config" />
// Page build: one script module, one style sheet, hashed logo and font faces, and
// the icon files the native side embeds. The output key set is fixed (see
// e2e/build-output.test.ts), so nothing here may split code or inline assets.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

const iconsDir = fileURLToPath(new URL('../icons/', import.meta.url));

// Files served at fixed (unhashed) paths, taken straight from the renderings
// under icons/ so there is one copy of each picture in the repository.
const fixedIcons: Record<string, string> = {
  'favicon.svg': 'logo.svg',
  'logo.ico': 'logo.ico',
  'logo.png': 'icon-512.png',
  'favicon.png': 'icon-48.png',
  'icons/icon-16.png': 'icon-16.png',
  'icons/icon-32.png': 'icon-32.png',
  'icons/icon-48.png': 'icon-48.png',
  'icons/icon-180.png': 'icon-180.png',
  'icons/icon-192.png': 'icon-192.png',
  'icons/icon-256.png': 'icon-256.png',
  'icons/icon-512.png': 'icon-512.png',
};

function pageIcons(): Plugin {
  return {
    name: 'pendrel-page-icons',
    apply: 'build',
    generateBundle() {
      for (const [fileName, source] of Object.entries(fixedIcons)) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(iconsDir + source) });
      }
    },
  };
}

export default defineConfig({
  base: './',
  publicDir: false,
  plugins: [react(), tailwindcss(), pageIcons()],
  server: { fs: { allow: ['..'] } },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    // jsdom renders of the whole app are slow on a loaded machine.
    testTimeout: 30_000,
    setupFiles: ['./vitest.setup.ts'],
    include: ['src/**/*.test.{ts,tsx}', 'e2e/**/*.test.ts'],
  },
});
