// How the browser checks start Debian's Chromium: headless, with a profile of their
// own and no first-run or background traffic, so every request seen is the page's.
import { chromium } from 'playwright-core';

export const chromiumPath = process.env.PENDREL_CHROMIUM ?? '/usr/bin/chromium';

const chromiumFlags = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// `args` come before the common flags; every other option goes to Playwright as is.
export function launchChromium(profileDir, { args = [], ...options } = {}) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: chromiumPath,
    headless: true,
    ...options,
    args: [...args, ...chromiumFlags],
  });
}
