// Developer tool, not a test: builds the page, opens it in headless Chromium (the
// page's browser fallback, fed a stored workspace of sample messages) and writes a
// PNG of every main screen in both themes at 1280x800 and at the 960x600 minimum.
// Usage: node tools/screenshots.mjs [out-dir] [part of a screen name]
// (default out-dir: $TMPDIR/pendrel-shots). Look at the pictures afterwards.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchChromium } from "../ui/e2e/chromium.mjs";
import {
  buildPage,
  loopbackOnly,
  serve,
  testFixtures,
} from "../ui/e2e/staticPage.mjs";

const outDir = resolve(process.argv[2] ?? join(tmpdir(), "pendrel-shots"));
const only = process.argv[3] ?? "";
const storageKey = "kestle_pendrel_workspace_v1";
const sizes = [
  { width: 1280, height: 800 },
  { width: 960, height: 600 },
];

const nine = new Date();
nine.setHours(9, 15, 0, 0);
const today = nine.toISOString();

const paragraph =
  "The quarterly review moves to Thursday. Please bring the figures for the northern " +
  "region, the draft of the hiring plan and your notes on the supplier contract. ";

const { makeNumberedEmail } = await testFixtures();
const message = (id, over) =>
  makeNumberedEmail(id, {
    accountId: "acc-kestle-owner",
    accountName: "Work",
    accountColor: "#F97316",
    to: ["rowan@kestleworks.com"],
    preview: "A short preview of message " + id,
    bodyText: "",
    date: today,
    ...over,
  });

const emails = [
  message("news", {
    from: { name: "Harbour Weekly", email: "news@harbour.example" },
    subject:
      "This week at the harbour: ferry timetable, market days and a long subject line",
    category: "promotions",
    bodyHtml:
      '<div style="font-family:sans-serif"><h1>Harbour Weekly</h1>' +
      ("<p>" + paragraph.repeat(3) + "</p>").repeat(4) +
      '<table width="600"><tr><td>A fixed-width table of 600 pixels</td></tr></table>' +
      '<p><a href="https://harbour.example/unsubscribe?u=42&amp;list=7">Unsubscribe</a></p></div>',
    bodyText: paragraph,
  }),
  message("plain", {
    from: { name: "Ann Lee", email: "ann@x.test" },
    subject: "Notes from the call",
    bodyText: ("Hi Rowan,\n\n" + paragraph + "\n\n").repeat(3) + "Ann",
  }),
  message("thread", {
    from: { name: "Ben Ode", email: "ben@x.test" },
    subject: "Re: Supplier contract",
    threadCount: 3,
    threadMessages: ["one", "two", "three"].map((n, i) => ({
      id: "th-" + n,
      from: {
        name: ["Ben Ode", "Rowan Kestle", "Cara Fenn"][i],
        email: n + "@x.test",
      },
      snippet: "Message " + n + " of the thread. " + paragraph,
      date: "2026-10-0" + (i + 1) + "T10:00:00Z",
      bodyHtml:
        "<p>Message " + n + " of the thread.</p><p>" + paragraph + "</p>",
    })),
  }),
  message("receipt", {
    from: { name: "Rowan Kestle", email: "rowan@kestleworks.com" },
    to: ["dana@x.test"],
    subject: "Signed offer attached",
    isRead: true,
    date: "2026-09-30T16:00:00Z",
    bodyText: "Please find the signed offer attached.",
    readReceipt: {
      requested: true,
      status: "pending",
      recipientEmail: "dana@x.test",
    },
  }),
  message("darktext", {
    from: { name: "Ivo Ink", email: "ivo@x.test" },
    subject: "Dark ink on the author's own colours",
    bodyHtml:
      '<p style="color:#111">Written in near-black, as most mail is.</p>' +
      '<p><b style="color:#0F172A">Ivo Ink</b><br><span style="color:#444">Print shop</span></p>',
  }),
  message("longsubject", {
    from: { name: "Sam Wide", email: "sam@x.test" },
    subject: "Unbroken".repeat(300),
    bodyText: "A subject of 2,400 characters without a blank.",
  }),
  message("large", {
    from: { name: "Branch Reports", email: "reports@x.test" },
    subject: "A very large report",
    isRead: true,
    date: "2026-09-29T08:00:00Z",
    // Past the reader's limit: shown clipped, with the notice.
    bodyHtml:
      '<div style="white-space: pre-wrap">' +
      (paragraph + "\n").repeat(1200) +
      "</div>",
  }),
];

const click = (page, title) =>
  page.getByTitle(title, { exact: true }).first().click();
const key = (page, k) => page.keyboard.press(k);
const select = (page, id) => page.locator(`[data-email-id="${id}"]`).click();
// Tasks and templates are reached from the folded rail; the sidebar opens again after.
const railModule = async (page, name) => {
  await click(page, "Collapse to icons");
  await page.getByTitle(new RegExp("^" + name + " \\(\\d\\)$")).click();
  await click(page, "Expand folders");
};
const inTemplates = (title) => async (page) => {
  await railModule(page, "Templates");
  await click(page, title);
};
const toolsEntry = async (page, entry) => {
  await click(page, "Tools, Rules, Accounts & Preferences");
  await page.getByText(entry, { exact: true }).click();
};

// Each screen starts from a fresh page at the mail view with nothing selected; a
// third entry is the stored workspace it starts from instead of the sample one.
const screens = [
  [
    "load-repaired",
    (p) => p.getByRole("alert").waitFor(),
    {
      emails: [
        ...emails,
        message("numbered", { subject: 5 }),
        message("nobody", { from: null }),
      ],
    },
  ],
  [
    "load-unreadable",
    (p) => p.getByRole("alert").waitFor(),
    { emails: { first: emails[0] } },
  ],
  // A contact stored without a name cannot be drawn by the contacts view.
  [
    "screen-fault",
    async (p) => {
      await key(p, "3");
      await p.getByTestId("screen-fault").waitFor();
    },
    { emails, contacts: [{ id: "con-x", email: "x@example.org" }] },
  ],
  ["mail-html", (p) => select(p, "news")],
  [
    "mail-html-end",
    async (p) => {
      await select(p, "news");
      await p.waitForTimeout(300);
      // The end of the message, where the wide table and the unsubscribe link are.
      await p
        .getByTestId("reader-pane")
        .locator(".overflow-y-auto")
        .first()
        .evaluate((e) => e.scrollTo(0, e.scrollHeight));
    },
  ],
  ["mail-plain", (p) => select(p, "plain")],
  ["mail-dark-text", (p) => select(p, "darktext")],
  ["mail-long-subject", (p) => select(p, "longsubject")],
  [
    "mail-long-subject-summary",
    async (p) => {
      await select(p, "longsubject");
      await p.getByTitle(/^Summarize thread with local /).click();
      await p.getByRole("region", { name: "Summary" }).waitFor();
    },
  ],
  [
    "mail-template-menu",
    async (p) => {
      await select(p, "plain");
      await p.getByLabel("Quick reply").click();
      await p.getByRole("button", { name: "Template", exact: true }).click();
    },
  ],
  [
    "mail-thread",
    async (p) => {
      await select(p, "thread");
      for (const card of await p
        .locator('[data-testid="thread-card"] > button')
        .all())
        if ((await card.getAttribute("aria-expanded")) === "false")
          await card.click();
    },
  ],
  // Folded into one line in a short window, whole in a tall one.
  [
    "mail-summary",
    async (p) => {
      await select(p, "news");
      await p.getByTitle(/^Summarize thread with local /).click();
      await p.getByRole("region", { name: "Summary" }).waitFor();
    },
  ],
  [
    "mail-summary-whole",
    async (p) => {
      await select(p, "news");
      await p.getByTitle(/^Summarize thread with local /).click();
      const summary = p.getByRole("region", { name: "Summary" });
      await summary.waitFor();
      const more = summary.getByRole("button", { name: "Show more" });
      if (await more.isVisible()) await more.click();
      await summary.getByText("Add Task").first().scrollIntoViewIfNeeded();
    },
  ],
  ["mail-receipt", (p) => select(p, "receipt")],
  ["mail-large", (p) => select(p, "large")],
  [
    "mail-tone-menu",
    async (p) => {
      await select(p, "plain");
      await p.getByLabel("Quick reply").fill("Thanks, Thursday works.");
      await click(p, "Draft response using local Ollama model");
    },
  ],
  [
    "mail-sidebar-rail",
    async (p) => {
      await select(p, "news");
      await click(p, "Collapse to icons");
      const fold = p.getByTitle("Collapse Panel");
      if (await fold.isVisible()) await fold.click();
    },
  ],
  [
    "mail-ai-column",
    async (p) => {
      await select(p, "news");
      const open = p.getByTitle("Open AI Agent (foldable sidebar)");
      if (await open.isVisible()) await open.click();
    },
  ],
  [
    "mail-ai-sample",
    async (p) => {
      await select(p, "plain");
      const open = p.getByTitle("Open AI Agent (foldable sidebar)");
      if (await open.isVisible()) await open.click();
      await p.getByRole("button", { name: "Friendly" }).click();
      await p.getByText("Insert sample text into Reply").waitFor();
    },
  ],
  [
    "composer-draft-kept",
    async (p) => {
      await key(p, "c");
      await p.getByLabel("Subject:").fill("Quarterly review");
      await p.getByLabel("Message body").fill("Thursday works for me.");
      await click(p, "Draft or polish with local Ollama model");
      await p.getByText("✍️ Draft from Subject").click();
      await p.getByRole("alert").waitFor();
    },
  ],
  [
    "notification",
    (p) => click(p, "Test desktop notification with inline quick reply"),
  ],
  ["shortcuts", (p) => key(p, "?")],
  ["templates-library", (p) => railModule(p, "Templates")],
  ["templates-preview", inTemplates("Preview")],
  ["templates-form", inTemplates("New template")],
  ["templates-edit", inTemplates("Edit")],
  ["templates-variables", inTemplates("Template variables guide")],
  ["calendar", (p) => key(p, "2")],
  ["contacts", (p) => key(p, "3")],
  ["tasks", (p) => railModule(p, "Tasks")],
  ["composer", (p) => key(p, "c")],
  ["account-wizard", (p) => click(p, "Add IMAP/POP3 or Cloud Account")],
  ["ai-settings", (p) => key(p, "o")],
  ["rules", (p) => toolsEntry(p, "Mail Rules Engine...")],
  ["monitor", (p) => key(p, "m")],
  [
    "monitor-hardware",
    async (p) => {
      await key(p, "m");
      await p.getByRole("button", { name: "Core Hardware Specs" }).click();
    },
  ],
  [
    "rules-unread-chip",
    async (p) => {
      await toolsEntry(p, "Mail Rules Engine...");
      await p.getByTitle("Edit Rule").first().click();
      await p.getByText("Mark as unread").first().waitFor();
    },
    {
      emails,
      rules: [
        {
          id: "rule-1",
          name: "Keep newsletters unread",
          enabled: true,
          matchType: "any",
          conditions: { senderContains: "news" },
          actions: { markAsRead: false, star: true },
          matchCount: 0,
        },
      ],
    },
  ],
  [
    "contacts-not-a-vcard",
    async (p) => {
      await key(p, "3");
      await p.getByTestId("vcard-file-input").setInputFiles({
        name: "photo.vcf",
        mimeType: "text/vcard",
        buffer: Buffer.from("\u0000PK\u0003\u0004\nn:\u00ff\n"),
      });
      await p.getByRole("alert").waitFor();
    },
  ],
  ["signatures", (p) => toolsEntry(p, "Email Signatures...")],
  // Dialogs opened while the notification card shows lie above it.
  [
    "signatures-over-notification",
    async (p) => {
      await click(p, "Test desktop notification with inline quick reply");
      await toolsEntry(p, "Email Signatures...");
    },
  ],
  [
    "monitor-over-notification",
    async (p) => {
      await click(p, "Test desktop notification with inline quick reply");
      await key(p, "m");
    },
  ],
];

const scratch = mkdtempSync(join(tmpdir(), "pendrel-shots-"));
mkdirSync(outDir, { recursive: true });
let server;
let context;
let failures = 0;
try {
  await buildPage(join(scratch, "dist"));
  server = await serve(join(scratch, "dist"));
  const base = "http://127.0.0.1:" + server.address().port + "/";
  context = await launchChromium(join(scratch, "profile"), {
    args: ["--headless"],
  });
  await loopbackOnly(context);
  await context.addInitScript(
    ([k, doc]) => window.localStorage.setItem(k, doc),
    [storageKey, JSON.stringify({ emails })],
  );
  const shoot = async (name, show, size, theme, stored) => {
    const file = join(
      outDir,
      `${name}-${theme}-${size.width}x${size.height}.png`,
    );
    const page = await context.newPage();
    page.setDefaultTimeout(10_000);
    // Runs after the context's script, so this document is the one the page reads.
    if (stored)
      await page.addInitScript(
        ([k, doc]) => window.localStorage.setItem(k, doc),
        [storageKey, JSON.stringify(stored)],
      );
    try {
      // The window always opens at 1280x800; a smaller one is the user narrowing it.
      await page.setViewportSize(sizes[0]);
      await page.goto(base);
      await page.getByTitle("Refresh All Inboxes & CalDAV/CardDAV").waitFor();
      await page.setViewportSize(size);
      // The browser fallback's start-up note would lie over the lower middle of every shot.
      await page.getByText("Run inside native").waitFor({ state: "hidden" });
      if (theme === "light") await click(page, "Switch to Light Mode");
      await show(page);
      // Let menus, frames and the simulated model answers settle.
      await page.waitForTimeout(400);
      await page.screenshot({ path: file });
      const wide = await page.evaluate(
        () => document.documentElement.scrollWidth > window.innerWidth,
      );
      console.log((wide ? "WIDER THAN THE WINDOW " : "") + file);
    } catch (e) {
      failures++;
      console.log("FAIL " + file + ": " + (e?.message ?? e).split("\n")[0]);
    } finally {
      await page.close();
    }
  };
  for (const [name, show, stored] of screens.filter(([n]) => n.includes(only)))
    // One shot at a time: pages drawn side by side in one headless browser sometimes
    // come out as tiles of another page's smaller surface.
    for (const size of sizes)
      for (const theme of ["dark", "light"])
        await shoot(name, show, size, theme, stored);
} finally {
  await context?.close();
  server?.close();
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failures === 0 ? 0 : 1);
