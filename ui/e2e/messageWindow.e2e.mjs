// The message list with thousands of messages in a real browser: only the rows in view
// are in the page, and folding, keyboard selection and scrolling to the selection work
// across the whole list as they do on a short one.
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const storageKey = 'kestle_pendrel_workspace_v1';
const count = 2000;
const todayCount = 10;

const { module: fixtures } = await runnerImport(
  fileURLToPath(new URL('../src/workspace/testFixtures.ts', import.meta.url)),
  { configFile: false, logLevel: 'warn' },
);

// The first ten are from the last seconds (Today), the rest hours apart in 2020 (Older).
function manyMessages() {
  const now = Date.now();
  return Array.from({ length: count }, (_, i) =>
    fixtures.makeNumberedEmail('n' + i, {
      accountId: 'acc-kestle-owner',
      preview: 'Preview ' + i,
      bodyText: '',
      date: new Date(
        i < todayCount ? now - i * 1000 : Date.UTC(2020, 11, 1) - i * 3_600_000,
      ).toISOString(),
      isRead: true,
      category: ['primary', 'updates', 'social', 'promotions'][i % 4],
      threadCount: i === 1 ? 2 : undefined,
      threadMessages:
        i === 1
          ? [
              {
                id: 't1',
                from: { name: 'Thread Sender', email: 't@x.test' },
                snippet: 'Earlier',
                date: '2026-10-01 09:00',
              },
            ]
          : undefined,
    }),
  );
}

function check(condition, what) {
  if (!condition) throw new Error('check failed: ' + what);
}

async function open(page, base) {
  await page.addInitScript(
    ([key, doc]) => {
      // Only the first load of the page gets the stored document; a reload keeps its own saves.
      if (!sessionStorage.getItem('seeded')) {
        window.localStorage.setItem(key, doc);
        sessionStorage.setItem('seeded', '1');
      }
    },
    [storageKey, JSON.stringify({ emails: manyMessages() })],
  );
  await page.goto(base);
  await page.locator('[data-email-id="n0"]').waitFor();
  await page.waitForFunction(
    () => !document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]').disabled,
  );
}

const renderedIds = (page) =>
  page
    .locator('[data-testid="message-row"]')
    .evaluateAll((rows) => rows.map((r) => r.dataset.emailId));

// True when the row is inside the scrolling list's visible box.
const inView = (page, id) =>
  page.evaluate((id) => {
    const row = document.querySelector(`[data-testid="message-row"][data-email-id="${id}"]`);
    if (!row) return false;
    const view = document.querySelector('[data-testid="message-scroll"]').getBoundingClientRect();
    const box = row.getBoundingClientRect();
    return box.top >= view.top - 1 && box.bottom <= view.bottom + 1;
  }, id);

export const messageWindowTests = [
  {
    name: '2,000 messages: only the rows in view are in the page, the end is reachable',
    async run({ page, base }) {
      await open(page, base);
      check(await page.getByText(`Older (${count - todayCount})`).isVisible(), 'Older count');
      const first = await renderedIds(page);
      check(first.length > 5 && first.length < 60, 'a window of rows, got ' + first.length);
      check(first[0] === 'n0', 'starts at the first message');
      const elements = await page.evaluate(() => document.getElementsByTagName('*').length);
      check(elements < 2500, 'DOM elements ' + elements);
      await page.getByTestId('message-scroll').evaluate((s) => (s.scrollTop = s.scrollHeight));
      await page.locator(`[data-email-id="n${count - 1}"]`).waitFor();
      check(await inView(page, `n${count - 1}`), 'the last message scrolls into view');
    },
  },
  {
    name: 'folding a group and a thread keeps the rows below in place',
    async run({ page, base }) {
      await open(page, base);
      await page.getByText(`Today (${todayCount})`).click();
      let ids = await renderedIds(page);
      check(!ids.includes('n0') && ids[0] === `n${todayCount}`, 'Today folded: Older rows first');
      await page.getByText(`Older (${count - todayCount})`).click();
      check((await renderedIds(page)).length === 0, 'both folded: no rows');
      await page.getByText(`Today (${todayCount})`).click();
      ids = await renderedIds(page);
      check(
        ids.join() === Array.from({ length: todayCount }, (_, i) => 'n' + i).join(),
        'Today only',
      );
      await page.getByText(`Older (${count - todayCount})`).click();
      check((await renderedIds(page))[todayCount] === `n${todayCount}`, 'Older unfolded again');

      // The thread lines push the next row down rather than lying over it.
      await page.getByTitle('Expand thread messages').click();
      const line = page.getByTestId('thread-line');
      await line.waitFor();
      const [lineBox, nextBox] = await Promise.all([
        line.boundingBox(),
        page.locator('[data-email-id="n2"]').boundingBox(),
      ]);
      check(nextBox.y >= lineBox.y + lineBox.height - 1, 'the next row sits below the thread line');
    },
  },
  {
    name: 'arrow keys walk the rows past the window, Enter selects the focused row',
    async run({ page, base }) {
      await open(page, base);
      await page.locator('[data-email-id="n0"]').focus();
      // Each press waits for the row it moves to, as a person watching the list does.
      for (let i = 1; i <= 30; i++) {
        await page.keyboard.press('ArrowDown');
        await page
          .waitForFunction((id) => document.activeElement?.dataset.emailId === id, 'n' + i, {
            timeout: 5000,
          })
          .catch(() => undefined);
      }
      const focused = await page.evaluate(() => document.activeElement?.dataset.emailId);
      check(focused === 'n30', 'focus reached n30, got ' + focused);
      check(await inView(page, 'n30'), 'the focused row is in view');
      await page.keyboard.press('Enter');
      const row = page.locator('[data-email-id="n30"]');
      check((await row.getAttribute('aria-selected')) === 'true', 'Enter selected it');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.press(' ');
      check(
        (await page.locator('[data-email-id="n29"]').getAttribute('aria-selected')) === 'true',
        'Space selects the row above',
      );
    },
  },
  {
    name: 'the selection is scrolled into view when the list comes back to it',
    async run({ page, base }) {
      await open(page, base);
      const far = 'n1201'; // an "updates" message
      await page
        .getByTestId('message-scroll')
        .evaluate((s) => (s.scrollTop = s.scrollHeight * 0.6));
      await page.waitForFunction(() => document.querySelector('[data-email-id="n1201"]'));
      await page.locator(`[data-email-id="${far}"]`).click();
      // Another tab without it, then All again: back at the selected row.
      await page.getByRole('tab', { name: /^Primary/ }).click();
      check(!(await renderedIds(page)).includes(far), 'not on the Primary tab');
      await page.getByRole('tab', { name: /^All/ }).click();
      await page.locator(`[data-email-id="${far}"]`).waitFor();
      check(await inView(page, far), 'in view after the tab switch');
      // Leaving the mail module and coming back starts a fresh list at the selection.
      await page.keyboard.press('2');
      await page.keyboard.press('1');
      await page.locator(`[data-email-id="${far}"]`).waitFor();
      check(await inView(page, far), 'in view after coming back to mail');
      check(
        (await page.locator(`[data-email-id="${far}"]`).getAttribute('aria-selected')) === 'true',
        'still selected',
      );
    },
  },
];
