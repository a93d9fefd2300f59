// Every modal dialog of the page in a real browser: Tab and Shift+Tab stay inside it,
// the page behind takes neither clicks nor focus, Escape closes it as its close button
// does (the composer excepted) and the focus goes back to what opened it; nothing is
// drawn over an open dialog; a dragged dialog keeps its whole header in the window.
import { testFixtures } from './staticPage.mjs';

const storageKey = 'kestle_pendrel_workspace_v1';

const fixtures = await testFixtures();
const storedEmails = [
  fixtures.makeNumberedEmail('m1', {
    accountId: 'acc-kestle-owner',
    subject: 'Kickoff agenda',
    bodyText: 'The agenda.',
    date: '2026-10-14T09:15:00Z',
  }),
  fixtures.makeNumberedEmail('m4', { folder: 'trash', isRead: true }),
];

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

async function open(page, base) {
  await page.addInitScript(
    ([key, doc]) => window.localStorage.setItem(key, doc),
    [storageKey, JSON.stringify({ emails: storedEmails })],
  );
  await page.goto(base);
  await page.waitForFunction(
    () => !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]')?.disabled,
  );
}

// The layer that is not at rest: the topmost open dialog.
const topLayer = `[...document.querySelectorAll('[data-modal-layer]')].find((l) => !l.closest('[inert]'))`;
const layers = (page) =>
  page.evaluate(() => document.querySelectorAll('[data-modal-layer]').length);
const focusInside = (page) =>
  page.evaluate(`(() => {
    const top = ${topLayer};
    const active = document.activeElement;
    return { inside: !!top && top.contains(active), what: active?.outerHTML.slice(0, 80) };
  })()`);

const tools = (entry) => async (page) => {
  await page.getByTitle('Tools, Rules, Accounts & Preferences').click();
  await page.getByRole('menuitem', { name: entry }).click();
};
const byTitle = (title) => (page) => page.getByTitle(title, { exact: true }).click();
const inModule = (key, title) => async (page) => {
  await page.keyboard.press(key);
  await page.getByTitle(title, { exact: true }).click();
};

// Each dialog, how it opens, and the opener that takes the focus back (none where the
// opener was an entry of a menu that closed).
const dialogs = [
  ['composer', byTitle('Compose New Email (C)'), 'Compose New Email (C)'],
  ['shortcuts', byTitle('Keyboard Shortcuts (?)'), 'Keyboard Shortcuts (?)'],
  ['monitor', byTitle('Open Kestle Vellor Mesh Bridge'), 'Open Kestle Vellor Mesh Bridge'],
  ['AI settings', byTitle('Configure local Ollama models'), 'Configure local Ollama models'],
  ['rules', tools('Mail Rules Engine...'), null],
  ['signatures', tools('Email Signatures...'), null],
  [
    'account manager',
    byTitle('Kestle Pendrel Menu & Mail Accounts'),
    'Kestle Pendrel Menu & Mail Accounts',
  ],
  ['account wizard', byTitle('Add IMAP/POP3 or Cloud Account'), 'Add IMAP/POP3 or Cloud Account'],
  [
    'empty trash',
    async (page) => {
      await page.getByTestId('favorite-trash').click();
      await page.getByTitle('Empty all trash').click();
    },
    'Empty all trash',
  ],
  [
    'calendar event',
    async (page) => {
      await page.keyboard.press('2');
      await page.getByRole('button', { name: 'New Event' }).click();
    },
    'New Event',
  ],
  ['contact', inModule('3', 'Add a new contact'), 'Add a new contact'],
  [
    'template guide',
    async (page) => {
      await page.getByTitle('Collapse to icons').click();
      await page.getByTitle(/^Templates \(\d+\)$/).click();
      await page.getByTitle('Template variables guide').click();
    },
    'Template variables guide',
  ],
];

// Presses `key` `times` times; every element the focus went to (or left for nowhere)
// is recorded in the page as it happens, and all must lie inside the topmost dialog.
const press = async (page, key, times) => {
  await page.evaluate(`(() => {
    const top = ${topLayer};
    window.focusTrail = [];
    const note = (what, ok) => window.focusTrail.push({ what: what?.outerHTML?.slice(0, 80) ?? 'nowhere', ok });
    window.onFocusIn = (e) => note(e.target, top.contains(e.target));
    // Into a frame of the dialog (a signature preview) the focus goes to no element of
    // this document: where it went shows once the move is over. A frame of its own
    // process takes the focus some time later, longer on a loaded machine, so the
    // body holding it for a moment is not yet a leak: only for half a second.
    window.focusPending = 0;
    window.onFocusOut = (e) => {
      if (e.relatedTarget !== null) return;
      window.focusPending++;
      const since = performance.now();
      const settle = () => {
        const now = document.activeElement;
        if (now === document.body && performance.now() - since < 500) return setTimeout(settle, 10);
        window.focusPending--;
        if (now === document.body || now === null) note(null, false);
        else if (now.tagName === 'IFRAME') note(now, top.contains(now));
      };
      setTimeout(settle);
    };
    document.addEventListener('focusin', window.onFocusIn, true);
    document.addEventListener('focusout', window.onFocusOut, true);
  })()`);
  for (let i = 0; i < times; i++) await page.keyboard.press(key);
  await page.waitForTimeout(50);
  await page.waitForFunction(() => window.focusPending === 0);
  const trail = await page.evaluate(() => {
    document.removeEventListener('focusin', window.onFocusIn, true);
    document.removeEventListener('focusout', window.onFocusOut, true);
    return window.focusTrail;
  });
  const left = trail.find((step) => !step.ok);
  check(left === undefined, `${key} left the dialog for ${left?.what}`);
  const stops = await page.evaluate(
    `${topLayer}.querySelectorAll('button:not([disabled]), input, select, textarea').length`,
  );
  const visited = new Set(trail.map((s) => s.what)).size;
  // With one stop only, the focus stays on it.
  if (stops > 1) check(visited >= 2, `${key} goes round: ${visited} stops of ${stops}`);
  const focus = await focusInside(page);
  check(focus.inside, `after ${times} × ${key} the focus is at ${focus.what}`);
};

export const dialogTests = [
  {
    name: 'the web view knows inert',
    async run({ page, base }) {
      await open(page, base);
      check(await page.evaluate(() => 'inert' in HTMLElement.prototype), 'inert is supported');
    },
  },
  ...dialogs.map(([name, openIt, opener]) => ({
    name: `the ${name} dialog holds the focus, rests the page and closes on Escape`,
    async run({ page, base }) {
      await open(page, base);
      await openIt(page);
      await page.waitForFunction(`!!(${topLayer})`);
      await press(page, 'Tab', 40);
      await press(page, 'Shift+Tab', 40);

      // A press on the theme switch behind the dialog does nothing, nor can it be focused.
      const behind = page.getByTitle('Switch to Light Mode');
      const box = await behind.boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      check((await page.locator('html').getAttribute('class')) === 'dark', 'theme unchanged');
      check((await layers(page)) === 1, 'the dialog is still open');
      await behind.evaluate((b) => b.focus());
      check((await focusInside(page)).inside, 'the page behind takes no focus');
      // Nor does a key shortcut of the page act behind it.
      await page.keyboard.press('2');
      const module = await page.locator('#root > div').getAttribute('data-module');
      check(name === 'calendar event' ? module === 'calendar' : module !== 'calendar', 'no "2"');

      await page.keyboard.press('Escape');
      if (name === 'composer') {
        check((await layers(page)) === 1, 'Escape leaves the composer open');
        await page.getByRole('button', { name: 'Close composer' }).click();
      }
      await page.waitForFunction(
        () => document.querySelectorAll('[data-modal-layer]').length === 0,
      );
      check((await page.locator('[inert]').count()) === 0, 'nothing rests once it closed');
      if (opener) {
        const back = await page.evaluate(
          () => document.activeElement?.title || document.activeElement?.textContent.trim(),
        );
        check(back === opener, 'the focus is back on the opener, got ' + back);
      }
    },
  })),
  {
    name: 'an open dialog lies above the notification card and the toasts',
    async run({ page, base, shots }) {
      await open(page, base);
      await page.getByRole('button', { name: 'Test Notification' }).click();
      await page.getByRole('complementary', { name: 'Notification' }).waitFor();
      // The account manager stays open while it reports a sync in a toast.
      await page.getByTitle('Kestle Pendrel Menu & Mail Accounts').click();
      await page.getByTitle('Sync account now').first().click();
      // Checked as the toast appears: it lies under the dialog, which takes the press.
      await page.waitForFunction(() => {
        const toast = document.querySelector('[role="status"]');
        if (!toast) return false;
        const r = toast.getBoundingClientRect();
        const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return !toast.contains(hit) && hit.closest('[data-modal-layer]') !== null;
      });
      await page.keyboard.press('Escape');

      await tools('Email Signatures...')(page);
      const editor = page.getByRole('dialog', { name: 'Email Signatures & Brand Identity' });
      await editor.waitFor();
      for (const control of [
        editor.getByRole('button', { name: 'Close signature editor' }),
        editor.getByRole('tab', { name: /Account Defaults/ }),
      ]) {
        const onTop = await control.evaluate((el) => {
          const r = el.getBoundingClientRect();
          return el.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
        });
        check(onTop, 'the notification card covers ' + (await control.innerText()));
      }
      await page.screenshot({ path: shots + '/dialog-over-notification.png' });
    },
  },
  {
    name: 'a dragged composer keeps its whole header in the window, also when it shrinks',
    async run({ page, base }) {
      await open(page, base);
      const header = page.locator('form[aria-label="New Message"] > header');
      const inside = () =>
        header.evaluate((h) => {
          const r = h.getBoundingClientRect();
          return (
            r.left >= -0.5 &&
            r.top >= -0.5 &&
            r.right <= innerWidth + 0.5 &&
            r.bottom <= innerHeight + 0.5
          );
        });
      const drag = async (dx, dy) => {
        const b = await header.boundingBox();
        // The title is no control, so a press on it starts a drag.
        const x = b.x + 40;
        const y = b.y + b.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x + dx, y + dy, { steps: 5 });
        await page.mouse.up();
      };
      await page.getByTitle('Compose New Email (C)', { exact: true }).click();
      await header.waitFor();
      await drag(-2000, -2000);
      check(await inside(), 'dragged up and left, the header stays in');
      const corner = await header.boundingBox();
      check(Math.abs(corner.x) < 1 && Math.abs(corner.y) < 1, 'it stops at the corner');
      await drag(3000, 3000);
      check(await inside(), 'dragged down and right, the header stays in');

      await page.setViewportSize({ width: 960, height: 600 });
      await page.waitForFunction(() => innerWidth === 960);
      await page.waitForTimeout(100);
      check(await inside(), 'a smaller window brings the header back in');
      await page.getByRole('button', { name: 'Close composer' }).click();
      await page.setViewportSize({ width: 800, height: 500 });
      await page.getByTitle('Compose New Email (C)', { exact: true }).click();
      await header.waitFor();
      await page.waitForTimeout(100);
      check(await inside(), 'opened again in a smaller window, the header is inside');
    },
  },
];
