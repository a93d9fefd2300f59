// The organiser modules in the real executable, driven by real clicks and key presses:
// an event shows in the month grid and the agenda; a vCard file chosen in the file
// input becomes contacts, one is edited and exported twice, each notice naming the
// file written, and the exported file is a valid card; a task is added, completed and
// deleted; a contact's address link goes to the desktop's mail program (the stand-in
// xdg-open) while the page stays where it is.
//   node tests/e2e/organiser.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, afterEach, before, test } from "node:test";

import { ELEMENT, launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const stubBin = fileURLToPath(new URL("../support/stub_bin/", import.meta.url));

let dir;
let app;

const workspace = () =>
  JSON.parse(readFileSync(join(dir, ".local/share/com.kestlesoft.pendrel/workspace.json"), "utf8"));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function eventually(fn, what, limitMs = 20_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    let v;
    try {
      v = await fn();
    } catch {
      v = undefined;
    }
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(100);
  }
}
const pad = (n) => String(n).padStart(2, "0");
const dayKey = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
const button = (text) => `//button[normalize-space()=${JSON.stringify(text)}]`;
const text = (css) => app.execute(`return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`);
async function clearAndType(css, value) {
  const el = await app.find(css);
  await app.call("POST", `/element/${el[ELEMENT]}/clear`, {});
  await app.type(css, value);
}

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "pendrel-organiser-"));
  app = await launchApp({
    binary,
    home: dir,
    env: { PATH: `${stubBin}:${process.env.PATH}`, PENDREL_STUB_LOG: join(dir, "stubs.log") },
  });
  await app.waitForStartupWork();
});

after(async () => {
  await app?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("a new event shows in the month grid and in the agenda", async () => {
  await app.click('[title="Calendar (2)"]');
  await app.waitFor(`return document.querySelector('[data-testid="calendar-view"]')`);
  const now = new Date();
  const month = now.toLocaleString("en-US", { month: "long" }) + " " + now.getFullYear();
  assert.equal(await text('[data-testid="calendar-title"]'), month);
  const marked = await app.execute(
    `return [...document.querySelectorAll('[data-testid="calendar-day"][data-today]')].map((c) => c.dataset.day)`,
  );
  assert.deepEqual(marked, [String(now.getDate())]);

  await app.click(button("New Event"));
  await app.type("#event-title", "Design review");
  await app.type("#event-location", "Room 4");
  await app.click(button("Save Event"));
  await app.waitFor(`return !document.querySelector('#event-title')`);

  // The form proposes tomorrow at 10:00 to 11:00 local time.
  const tomorrow = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 10, 0);
  if (tomorrow.getMonth() !== now.getMonth()) await app.click('[title="Next month"]');
  const chip = await app.waitFor(
    `const cell = document.querySelector('[data-testid="calendar-day"][data-day="${tomorrow.getDate()}"]');
     const chip = cell && cell.querySelector('[data-testid="event-chip"]');
     return chip && { title: chip.title, text: chip.textContent };`,
  );
  assert.deepEqual(chip, { title: "Design review (Room 4)", text: "Design review" });

  await app.click(button("Agenda"));
  const agenda = await app.waitFor(
    `return [...document.querySelectorAll('[data-testid="agenda-entry"]')].map((e) => e.textContent)`,
  );
  assert.equal(agenda.length, 1);
  assert.match(agenda[0], /Design review/);
  assert.match(agenda[0], /Room 4/);

  const saved = await eventually(() => workspace().events.find((e) => e.title === "Design review"), "the saved event");
  assert.equal(saved.start, tomorrow.toISOString().slice(0, 16) + ":00Z");
  assert.equal(saved.calendarId, "cal-work");
});

test("an emptied event date is the form's own error and saves nothing", async () => {
  await app.click('[title="Calendar (2)"]');
  await app.click(button("New Event"));
  try {
    await app.type("#event-title", "No date");
    const date = await app.find("#event-date");
    await app.call("POST", `/element/${date[ELEMENT]}/clear`, {});
    await app.click(button("Save Event"));
    const alert = await app.waitFor(`return document.querySelector('[role="alert"]')?.textContent`);
    assert.equal(alert, "Enter a valid date, start time and end time.");
  } finally {
    await app.click(button("Cancel"));
    await app.waitFor(`return !document.querySelector('#event-title')`);
  }
  assert.equal(workspace().events.filter((e) => e.title === "No date").length, 0);
});

test("a vCard file is imported through the file input, edited and exported as a valid card", async () => {
  await app.click('[title="Contacts (3)"]');
  await app.waitFor(`return document.querySelector('[data-testid="contacts-view"]')`);
  const card = join(dir, "from-phone.vcf");
  writeFileSync(
    card,
    [
      "BEGIN:VCARD",
      "VERSION:3.0",
      "N:Ferreira;Inês;;;",
      "FN:Inês Ferreira",
      "ORG:Mapas\\, Rotas & Filhos;Cartography",
      "item1.EMAIL;type=INTERNET;type=pref:ines.ferreira@mapas-rotas-e-filhos.exam",
      " ple.pt",
      "TEL;type=CELL:+351 912 345 678",
      "NOTE:First line\\nSecond line",
      "END:VCARD",
      "BEGIN:VCARD",
      "VERSION:3.0",
      "FN:Someone Else",
      "TITLE:Not this one",
      "END:VCARD",
      "",
    ].join("\r\n"),
  );
  await app.type('[data-testid="vcard-file-input"]', card);
  await app.waitFor(`return document.querySelector('[data-testid="contact-name"]')?.textContent === "Inês Ferreira"`);
  const details = await text('[data-testid="contact-details"]');
  assert.match(details, /ines\.ferreira@mapas-rotas-e-filhos\.example\.pt/);
  assert.match(details, /\+351 912 345 678/);
  assert.match(details, /Member at Mapas, Rotas & Filhos/);
  assert.doesNotMatch(details, /Not this one/);
  // The card came from a file, and its source says so.
  assert.match(details, /IMPORTED FROM FILE/);
  assert.doesNotMatch(details, /CARDDAV/);

  await app.click('[title="Edit Contact Details"]');
  await clearAndType("#contact-role", "Chief Cartographer");
  await app.click(button("Update & Commit Changes"));
  await app.waitFor(`return document.querySelector('[data-testid="contact-details"]')?.textContent.includes("Chief Cartographer at")`);

  // Each export's notice comes once its file is written, and names that file: the
  // second one is numbered beside the first.
  const notices = [];
  for (const expected of ["Inês_Ferreira.vcf", "Inês_Ferreira (2).vcf"]) {
    await app.click('[title="Export vCard (.vcf)"]');
    const notice = await app.waitFor(
      `const t = document.querySelector('[data-testid="contacts-notice"]')?.textContent;
       return t && !t.startsWith("Saving") && t.includes(${JSON.stringify(`"${expected}"`)}) && t;`,
    );
    assert.equal(notice, `Saved "${expected}" to your Downloads folder.`);
    assert.ok(existsSync(join(dir, "Downloads", expected)), expected + " is in Downloads when the notice says so");
    notices.push(notice);
  }
  assert.deepEqual(readdirSync(join(dir, "Downloads")).sort(), ["Inês_Ferreira (2).vcf", "Inês_Ferreira.vcf"]);
  const exported = join(dir, "Downloads", "Inês_Ferreira.vcf");
  const body = readFileSync(exported, "utf8");
  assert.equal(readFileSync(join(dir, "Downloads", "Inês_Ferreira (2).vcf"), "utf8"), body);
  assert.ok(body.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Inês Ferreira\r\nN:Ferreira;Inês;;;\r\n"), body);
  assert.ok(body.endsWith("END:VCARD\r\n"), body);
  assert.match(body, /\r\nTITLE:Chief Cartographer\r\n/);
  assert.match(body, /\r\nORG:Mapas\\, Rotas & Filhos\r\n/);
  assert.match(body, /\r\nNOTE:First line\\nSecond line\r\n/);
  for (const line of body.split("\r\n")) assert.ok(Buffer.byteLength(line) <= 75, line);
  assert.doesNotMatch(body.replaceAll("\r\n", ""), /[\r\n]/);
  const stored = workspace().contacts.find((c) => c.name === "Inês Ferreira");
  assert.equal(stored.role, "Chief Cartographer");
  assert.equal(stored.company, "Mapas, Rotas & Filhos");
  assert.equal(stored.source, "file");
  assert.match(body, /\r\nX-PENDREL-SOURCE:file\r\n/);
});

test("clicking a contact's address hands the mailto: link to the desktop and the page stays", async () => {
  const before = await app.execute("return location.href");
  await app.click('[data-testid="contact-mailto"]');
  const logged = await eventually(() => {
    const log = join(dir, "stubs.log");
    return existsSync(log) && readFileSync(log, "utf8").trim().split("\n").map((l) => JSON.parse(l));
  }, "the xdg-open stand-in's log");
  assert.deepEqual(logged.map((r) => r.argv), [["mailto:ines.ferreira@mapas-rotas-e-filhos.example.pt"]]);
  await sleep(500);
  assert.equal(await app.execute("return location.href"), before);
  assert.ok(await app.execute(`return !!document.querySelector('[data-testid="contacts-view"]')`));
});

test("a new contact's form left by Escape keeps what was typed; Cancel drops it", async () => {
  const form = 'form[aria-labelledby="contact-form-title"]';
  const name = "#contact-name";
  const openForm = async () => {
    await app.click('button[title="Add a new contact"]');
    await app.waitFor(`return !!document.querySelector('${form}')`);
  };
  const typed = () => app.execute(`return document.querySelector('${name}').value`);
  await openForm();
  await app.type(name, "Maya Lindqvist");
  await app.type(name, "\uE00C"); // Escape
  await app.waitFor(`return !document.querySelector('${form}')`);
  await openForm();
  assert.equal(await typed(), "Maya Lindqvist");
  await app.click(`//form[@aria-labelledby="contact-form-title"]//button[normalize-space()="Cancel"]`);
  await app.waitFor(`return !document.querySelector('${form}')`);
  await openForm();
  assert.equal(await typed(), "");
  await app.click(`//form[@aria-labelledby="contact-form-title"]//button[normalize-space()="Cancel"]`);
  assert.ok(!workspace().contacts.some((c) => c.name === "Maya Lindqvist"));
});

test("a task is added, completed and deleted", async () => {
  await app.click('[title="More New Options (Email, Event, Contact, Task, Signatures)"]');
  await app.click('//*[@role="menuitem" and normalize-space()="New Task"]');
  await app.waitFor(`return document.querySelector('[data-testid="tasks-view"]')`);
  await app.click('[title="New task"]');
  await app.type('input[placeholder="Task title..."]', "File the report");
  await app.click(button("Create Task"));
  await app.waitFor(`return document.querySelectorAll('[data-testid="task-row"]').length === 1`);
  const now = new Date();
  const saved = await eventually(() => workspace().tasks.find((t) => t.title === "File the report"), "the saved task");
  assert.equal(saved.dueDate, dayKey(new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1)));
  assert.equal(saved.completed, false);

  await app.click('[data-testid="task-row"] [title="Mark as complete"]');
  await app.waitFor(`return document.querySelector('[data-testid="task-row"] [title="Mark as incomplete"]')`);
  assert.match(await text('[data-testid="tasks-footer"]'), /0 pending, 1 completed/);
  await eventually(() => workspace().tasks[0]?.completed === true, "the completed task saved");

  await app.click('[data-testid="task-row"] [title="Delete task"]');
  await app.click(button("Delete Task"));
  await app.waitFor(`return document.querySelectorAll('[data-testid="task-row"]').length === 0`);
  await eventually(() => workspace().tasks.length === 0, "the task deleted from workspace.json");
});

test("each module fits the window at 1280x800 and at 960x600", async () => {
  const open = {
    calendar: () => app.click('[title="Calendar (2)"]'),
    contacts: () => app.click('[title="Contacts (3)"]'),
    tasks: async () => {
      await app.click('[title="More New Options (Email, Event, Contact, Task, Signatures)"]');
      await app.click('//*[@role="menuitem" and normalize-space()="New Task"]');
    },
  };
  for (const [width, height] of [[1280, 800], [960, 600]]) {
    await app.setRect({ width, height });
    for (const [name, opener] of Object.entries(open)) {
      await opener();
      const view = `[data-testid="${name}-view"]`;
      await app.waitFor(`return document.querySelector('${view}')`);
      await sleep(200);
      const fit = await app.execute(
        `const v = document.querySelector('${view}'); const r = v.getBoundingClientRect();
         return { right: Math.round(r.right), bottom: Math.round(r.bottom), width: innerWidth,
                  height: innerHeight, overflow: v.scrollWidth - v.clientWidth };`,
      );
      assert.ok(
        fit.right <= fit.width && fit.bottom <= fit.height && fit.overflow <= 0,
        `${name} at ${width}x${height}: ${JSON.stringify(fit)}`,
      );
    }
  }
});
