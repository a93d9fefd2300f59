// The mail view in a real browser: start, module keys, the rail, selection, archive
// by key, emptying the trash, and both themes on screen.
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const storageKey = 'kestle_pendrel_workspace_v1';

// The page tests' own record builders; they are TypeScript, so Vite loads them.
const { module: fixtures } = await runnerImport(
  fileURLToPath(new URL('../src/workspace/testFixtures.ts', import.meta.url)),
  { configFile: false, logLevel: 'warn' },
);

// The list's Today group is the current local day, so two of the messages are dated on it.
const nine = new Date();
nine.setHours(9, 15, 0, 0);
const todayAtNine = nine.toISOString();

const message = (id, over = {}) =>
  fixtures.makeNumberedEmail(id, {
    accountId: 'acc-kestle-owner',
    accountName: 'Work',
    accountColor: '#F97316',
    to: ['rowan@kestleworks.com'],
    subject: 'Subject of ' + id,
    preview: 'A short preview of message ' + id,
    bodyHtml: '<p>Body</p>',
    bodyText: 'Body',
    date: todayAtNine,
    ...over,
  });

const storedEmails = [
  message('m1', { subject: 'Kickoff agenda', tags: [{ name: 'AfterHours', color: '#6366F1' }] }),
  message('m2', { category: 'updates', hasAttachments: true, threadCount: 2 }),
  message('m3', {
    isRead: true,
    date: '2026-09-30T16:00:00Z',
    readReceipt: {
      requested: true,
      status: 'read',
      readAt: '2026-09-30T17:02:00Z',
      recipientEmail: 'x@y.z',
    },
  }),
  message('m4', { folder: 'trash', isRead: true }),
];

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

async function open(page, base, emails = storedEmails) {
  await page.addInitScript(
    ([key, doc]) => window.localStorage.setItem(key, doc),
    [storageKey, JSON.stringify({ emails })],
  );
  await page.goto(base);
  await page.getByTitle('Refresh All Inboxes & CalDAV/CardDAV').waitFor();
  // The start-up sync has run once it re-enables Refresh.
  await page.waitForFunction(
    () => !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled,
  );
}

const moduleOf = (page) => page.locator('#root > div').getAttribute('data-module');
const rowIds = (page) =>
  page
    .locator('[data-testid="message-row"]')
    .evaluateAll((rows) => rows.map((r) => r.dataset.emailId));
const stored = (page) =>
  page.evaluate((key) => JSON.parse(window.localStorage.getItem(key)), storageKey);

export const mailViewTests = [
  {
    name: 'starts on the stored workspace with the dark theme and the seeds',
    async run({ page, base }) {
      await open(page, base);
      check(
        (await page.locator('html').getAttribute('class')) === 'dark',
        'html carries only "dark"',
      );
      check(await page.getByText('Accounts (3)').isVisible(), 'three seed accounts');
      check(
        JSON.stringify(await rowIds(page)) === '["m1","m2","m3"]',
        'inbox rows in stored order',
      );
      check(await page.getByText('Today (2)').isVisible(), 'Today group');
      check(await page.getByText('Older (1)').isVisible(), 'Older group');
      const logo = await page.locator('header img').evaluate((img) => img.naturalWidth);
      check(logo > 0, 'the hashed logo loads');
      const doc = await stored(page);
      check(
        Object.keys(doc).join() ===
          'accounts,emails,events,contacts,tasks,templates,rules,signatures,signatureAssignments',
        'saved document has the nine keys in order',
      );
      const font = await page.evaluate(() => getComputedStyle(document.body).fontFamily);
      check(font.startsWith('"Plus Jakarta Sans"'), 'body uses the sans stack');
    },
  },
  {
    name: 'keys 1, 2, 3 switch modules and the rail opens',
    async run({ page, base }) {
      await open(page, base);
      for (const [key, module] of [
        ['2', 'calendar'],
        ['3', 'contacts'],
        ['1', 'mail'],
      ]) {
        await page.keyboard.press(key);
        check((await moduleOf(page)) === module, key + ' selects ' + module);
      }
      await page.getByTitle('Collapse to icons').click();
      await page.getByTitle('Expand folders').waitFor();
      check(
        (await page.getByTitle(/^(Mail|Calendar|Contacts|Tasks|Templates) \(\d\)$/).count()) === 5,
        'five rail modules',
      );
      await page.getByTitle('Templates (5)').click();
      check((await moduleOf(page)) === 'templates', 'rail selects templates');
    },
  },
  {
    name: 'select a message, archive it with "e", empty the trash through the confirmation',
    async run({ page, base }) {
      await open(page, base);
      const row = page.locator('[data-email-id="m2"]');
      await row.click();
      check((await row.getAttribute('aria-selected')) === 'true', 'row selected');
      check(await page.getByTitle('Archive (E)').isEnabled(), 'actions enabled');
      await page.keyboard.press('e');
      await page.getByText('Email moved to Archive.').waitFor();
      check(JSON.stringify(await rowIds(page)) === '["m1","m3"]', 'archived row leaves the inbox');
      check(
        (await stored(page)).emails.find((e) => e.id === 'm2').folder === 'archive',
        'archive saved',
      );

      await page.locator('[data-email-id="m1"]').click();
      await page.keyboard.press('#');
      await page.getByText('Email moved to Trash.').waitFor();
      await page.getByTestId('favorite-trash').click();
      await page.getByText('Trash contains 2 message(s)').waitFor();
      await page.getByTitle('Empty all trash').click();
      const dialog = page.getByRole('alertdialog');
      await dialog.getByText('Empty Trash?').waitFor();
      await dialog.getByText('Empty Folder Now').click();
      await page.getByText('Trash emptied: permanently purged 2 conversation(s).').waitFor();
      check((await dialog.count()) === 0, 'dialog closed');
      const ids = (await stored(page)).emails.map((e) => e.id).join();
      check(ids === 'm2,m3', 'trash purged from the saved document, got ' + ids);
    },
  },
  {
    name: 'the category menu lies above the rows below it and reclassifies',
    async run({ page, base }) {
      await open(page, base);
      await page.getByTitle('Change Category').first().click();
      const last = page.getByRole('menuitem', { name: 'Other' });
      await last.waitFor();
      const onTop = await last.evaluate((entry) => {
        const box = entry.getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        return entry.contains(hit);
      });
      check(onTop, 'the last menu entry is not covered or clipped');
      await last.click();
      await page.getByText('Conversation reassigned to OTHER.').waitFor();
      check(
        (await stored(page)).emails.find((e) => e.id === 'm1').category === 'other',
        'reclassification saved',
      );
    },
  },
  {
    name: 'at the 960x600 minimum with the sidebar and the AI column open the reader fits',
    async run({ page, base, shots }) {
      // With `covered`, the AI column may lie over the reader (it is then checked itself).
      // The reply box shows its buttons once the user turns to it.
      const fits = async (covered = false) => {
        await page.locator('textarea[aria-label="Quick reply"]').focus();
        await page.getByText('Send Quick Reply').waitFor();
        return page.evaluate((covered) => {
          const box = (selector) => {
            const r = document.querySelector(selector).getBoundingClientRect();
            return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
          };
          // Inside the window and above the footer, where nothing of the pane is cut off.
          const floor = document.querySelector('footer').getBoundingClientRect().top;
          const inside = (b) =>
            b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= floor;
          // Every control of the quick-reply box, down to its last row of buttons, is the
          // topmost thing where it is drawn.
          const reply = [...document.querySelectorAll('[data-testid="reader-pane"] button')]
            .filter((b) => /Send Quick Reply|Full Composer|Draft with Ollama/.test(b.textContent))
            .map((b) => [b, b.getBoundingClientRect()]);
          const shown = ([b, r]) =>
            inside(r) &&
            (covered ||
              b.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)));
          const reader = box('[data-testid="reader-pane"]');
          // What of the reader the AI column leaves uncovered.
          const ai = box('[data-testid="ai-panel"]');
          const uncovered = Math.min(reader.right, ai.left) - reader.left;
          return {
            scrollWidth: document.documentElement.scrollWidth,
            innerWidth,
            reader: inside(reader),
            replyBox: inside(box('textarea[aria-label="Quick reply"]')),
            replyButtons: reply.length === 3 && reply.every(shown),
            // Nothing in the top bar is squeezed narrower than what it shows.
            topBar:
              box('header').right <= innerWidth &&
              [
                document.querySelector('header'),
                ...document.querySelectorAll('header button'),
              ].every((e) => e.scrollWidth <= e.clientWidth),
            footer:
              box('[title="Test desktop notification with inline quick reply"]').right <=
              innerWidth,
            ai: inside(ai),
            uncovered,
          };
        }, covered);
      };
      await open(page, base);
      await page.locator('[data-email-id="m1"]').click();
      check(await page.getByTitle('Collapse to icons').isVisible(), 'the sidebar is open');
      check(
        (await page.getByTestId('ai-panel').getAttribute('data-open')) === 'true',
        'the AI column starts unfolded',
      );
      const wide = await fits();
      // The window opens at 1280x800: there the AI column stands beside the reader.
      check(wide.uncovered >= 320, 'at 1280x800 the reader is 20 rem or wider: ' + wide.uncovered);
      // Narrowing the window folds the column, so the reader gets its room.
      await page.setViewportSize({ width: 960, height: 600 });
      const unfold = page.getByTitle('Open AI Agent (foldable sidebar)');
      await unfold.waitFor({ timeout: 3000 }).catch(() => {});
      const folded = await fits();
      check(folded.uncovered >= 320, 'the reader keeps 20 rem: ' + JSON.stringify(folded));
      // Unfolded again by the user, it lies over the reader without pushing anything out.
      await unfold.click();
      await page.getByTitle('Collapse Panel').waitFor();
      await page.screenshot({ path: join(shots, 'mail-960x600-ai-open.png') });
      for (const [what, at] of [
        ['folded', folded],
        ['unfolded', await fits(true)],
      ]) {
        const text = what + ' ' + JSON.stringify(at);
        check(at.scrollWidth <= at.innerWidth, 'the page is no wider than the window: ' + text);
        check(at.reader && at.replyBox && at.replyButtons, 'reader and quick reply fit: ' + text);
        check(at.topBar && at.footer, 'top bar and footer end inside the window: ' + text);
        check(at.ai, 'the AI column lies inside the window: ' + text);
      }
    },
  },
  {
    name: 'screenshots of the dark and light themes',
    async run({ page, base, shots }) {
      await open(page, base);
      await page.locator('[data-email-id="m1"]').click();
      await page.getByTitle('Change Category').first().click();
      await page.screenshot({ path: join(shots, 'mail-dark.png') });
      await page.keyboard.press('Escape');
      await page.locator('header').click({ position: { x: 600, y: 5 } });
      await page.getByTitle('Switch to Light Mode').click();
      check(
        (await page.locator('html').getAttribute('class')) === 'light',
        'html switched to light',
      );
      await page.getByTitle('More New Options (Email, Event, Contact, Task, Signatures)').click();
      await page.screenshot({ path: join(shots, 'mail-light.png') });
      await page.mouse.click(700, 500);
      await page.getByTitle('Collapse to icons').click();
      await page.screenshot({ path: join(shots, 'mail-light-rail.png') });
    },
  },
];
