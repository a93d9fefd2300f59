// Adding and managing an account in the real executable, against a real Dovecot
// (seeded with doveadm save), a real SMTP server with AUTH and gnome-keyring on a
// private bus of this test, with stand-ins for dig and the desktop's browser.
//   node tests/e2e/accounts.e2e.mjs <pendrel-test> <bus stand-in> <pendrel_test_servers>
import assert from "node:assert/strict";
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, afterEach, before, test } from "node:test";

import { runProgram } from "../support/app_harness.mjs";
import { startTestServers } from "../support/mail_servers.mjs";
import { ELEMENT, launchApp } from "../support/webdriver.mjs";

const [binary, , serversBinary] = process.argv.slice(2);
const stubBin = fileURLToPath(new URL("../support/stub_bin/", import.meta.url));

// Blanks at both ends: the password is stored and used exactly as typed.
const user = { name: "alice", password: "  alice pass " };
const address = "alice@corp.test";
const inboxSubject = "Quarterly numbers are in";
// Mail from the wild that the parser once garbled, from the parser's fixtures: a
// bounce whose notice part carries a boundary, and labels only mail programs know.
const fixtures = fileURLToPath(new URL("../fixtures/messages/", import.meta.url));
const bounce = { file: "text_part_with_boundary.eml", subject: "Undelivered Mail Returned to Sender" };
const korean = { file: "charset_labels.eml", subject: "안녕하세요 회의 일정" };
const sentSubject = "Numbers received, thanks";

let servers;
let where;
let dir;
let app;
let accountId;

// The secret the desktop secret service holds for an account id (its password, or with
// "oauth-account" its sign-in tokens), through the same private bus the application
// uses; null when there is none.
async function storedSecret(id, attribute = "account") {
  const r = await runProgram(
    ["secret-tool", "lookup", "service", "com.kestlesoft.pendrel", attribute, id],
    { env: { PATH: process.env.PATH, HOME: where.keyringHome, DBUS_SESSION_BUS_ADDRESS: where.keyringBus }, limitMs: 10_000 },
  );
  return r.status === 0 ? r.stdout : null;
}

// What the dig and xdg-open stand-ins were called with, in order.
function stubCalls() {
  try {
    return readFileSync(join(dir, "stubs.log"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  } catch {
    return [];
  }
}

const dataDir = () => join(dir, "home/.local/share/com.kestlesoft.pendrel");
const workspace = () => JSON.parse(readFileSync(join(dataDir(), "workspace.json"), "utf8"));
const legacySecretsFile = () => join(dataDir(), ".secrets.json");

async function eventuallyTrue(fn, what, limitMs = 20_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// --- page helpers: real clicks and key presses through WebDriver ---------------------

const id = (ref) => ref[ELEMENT];
async function element(script, ...args) {
  const ref = await app.execute(script, args);
  if (!ref) throw new Error("no element for: " + script + " " + JSON.stringify(args));
  return ref;
}
const dialog = (label) => `document.querySelector('[role="dialog"][aria-label="${label}"]')`;
const wizard = dialog("Connect Mail Account");
const manager = dialog("Accounts & Live Stream Credentials");
const button = (scope, text) =>
  element(
    `return [...(${scope} ?? document).querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]) ?? null`,
    text,
  );
const field = (scope, label) =>
  element(
    `return [...${scope}.querySelectorAll('label')].find((l) => l.firstElementChild?.textContent.trim() === arguments[0])?.querySelector('input, select') ?? null`,
    label,
  );
// An element click; where
// WebKitWebDriver reports some buttons of a scrolled dialog list as not
// interactable although nothing covers them; pointer actions reach them as a mouse does.
async function click(ref) {
  try {
    await app.call("POST", `/element/${id(ref)}/click`, {});
  } catch (e) {
    if (!/not interactable/.test(e.message)) throw e;
    await app.execute(`arguments[0].scrollIntoView({ block: "center" })`, [ref]);
    await app.call("POST", "/actions", {
      actions: [{
        type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", origin: ref, x: 0, y: 0 },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      }],
    });
    await app.call("DELETE", "/actions");
  }
}
// Selects what the field holds and types over it, as a user would.
async function type(ref, text) {
  await app.call("POST", `/element/${id(ref)}/value`, { text: "\uE009a" });
  await app.call("POST", `/element/${id(ref)}/value`, { text: "\uE003" + String(text) });
}
const valueOf = (ref) => app.execute("return arguments[0].value", [ref]);
const outcome = (scope) =>
  app.execute(`const o = ${scope}?.querySelector('[data-testid="outcome"]'); return o && { ok: o.dataset.ok === 'true', text: o.textContent }`);
const open = (name) => app.execute(`return document.querySelector('[data-open-dialogs]').dataset.openDialogs.split(' ').includes(arguments[0])`, [name]);
const cardOf = (accId) => `document.querySelector('li[data-account-id="${accId}"]')`;
const checkbox = (scope, label) =>
  element(
    `return [...${scope}.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith(arguments[0]))?.querySelector('input[type="checkbox"]') ?? null`,
    label,
  );
const loginField = () => field(wizard, "IMAP Login Username (if different from email, e.g. domain\\user)");

// The real servers and the login, typed into the corporate tab.
async function typeServers() {
  await type(await field(wizard, "Incoming Host"), "127.0.0.1");
  const ports = await app.execute(`return [...${wizard}.querySelectorAll('input[type="number"]')]`);
  await type(ports[0], where.imapsPort);
  await type(await loginField(), user.name);
  await type(await field(wizard, "SMTP Host"), "127.0.0.1");
  await type(ports[1], where.smtpPort);
}

// Whether an element lies wholly inside the part of its scrolling dialog body and of
// the window that shows.
const inView = (ref) =>
  app.execute(
    `const el = arguments[0];
     let body = el.parentElement;
     while (body && getComputedStyle(body).overflowY !== 'auto') body = body.parentElement;
     const r = el.getBoundingClientRect(), b = body.getBoundingClientRect();
     return r.top >= b.top && r.bottom <= b.bottom && r.bottom <= innerHeight;`,
    [ref],
  );

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "pendrel-accounts-"));
  const message = join(dir, "inbox.eml");
  writeFileSync(
    message,
    [
      "From: Dana Ops <dana@corp.test>",
      `To: ${address}`,
      `Subject: ${inboxSubject}`,
      "Date: Tue, 13 Oct 2026 09:30:00 +0000",
      "Message-ID: <quarterly@corp.test>",
      "Content-Type: text/plain; charset=utf-8",
      "",
      "The spreadsheet is on the share.",
      "",
    ].join("\r\n"),
  );
  servers = await startTestServers(serversBinary, {
    keyring: true,
    dovecot: {
      users: [user],
      messages: [message, join(fixtures, bounce.file), join(fixtures, korean.file)].map((file) => ({ user: user.name, file })),
    },
    smtp: { mode: "tls", user: user.name, password: user.password },
  });
  where = servers.answer;
  app = await launchApp({
    binary,
    home: join(dir, "home"),
    env: {
      PATH: `${stubBin}:${process.env.PATH}`,
      // The application's secrets go to this test's keyring, never the machine's.
      DBUS_SESSION_BUS_ADDRESS: where.keyringBus,
      PENDREL_STUB_DIG_MX: "10 mx.corp.test.",
      PENDREL_STUB_LOG: join(dir, "stubs.log"),
    },
  });
  await app.setRect({ width: 1280, height: 800 });
  await app.waitFor(`return document.querySelector('[data-open-dialogs]') !== null`, 20_000);
});

after(async () => {
  await app?.close();
  await servers?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("a corporate account: detected, tested on both sockets, added, synchronised and sending", async () => {
  await click(await element(`return document.querySelector('[title="Add IMAP/POP3 or Cloud Account"]')`));
  await app.waitFor(`return ${wizard} !== null`);
  // The first field of the first tab has the focus.
  assert.equal(await app.execute(`return document.activeElement.type`), "email");
  // "Generate App Password" hands Google's page to the desktop's browser.
  await click(await button(wizard, "Generate App Password"));
  const opened = await eventuallyTrue(
    () => stubCalls().find((c) => c.program === undefined && c.argv.length === 1),
    "the browser stand-in",
  );
  assert.deepEqual(opened.argv, ["https://myaccount.google.com/apppasswords"]);

  await click(await button(wizard, "Corporate & Custom IMAP / SMTP"));
  await type(await field(wizard, "Email Address"), address);
  await click(await button(wizard, "Auto-Detect"));
  await app.waitFor(`return ${wizard}.querySelector('[data-testid="detected-settings"]') !== null`, 60_000);
  const banner = await app.execute(`return ${wizard}.querySelector('[data-testid="detected-settings"]').textContent`);
  assert.match(banner, /Corporate IMAP\/SMTP \(corp\.test\)/);
  assert.match(banner, /MX: mx\.corp\.test/);
  assert.match(banner, /Settings Pre-filled/);
  assert.deepEqual(stubCalls().filter((c) => c.program === "dig").map((c) => c.argv), [["+short", "MX", "corp.test"]]);
  // Nothing answers for corp.test here, so detection offers its fallback names.
  assert.equal(await valueOf(await field(wizard, "Incoming Host")), "mail.corp.test");
  assert.equal(await valueOf(await field(wizard, "Account Display Name")), "Corporate IMAP/SMTP");
  assert.equal(
    await valueOf(await field(wizard, "IMAP Login Username (if different from email, e.g. domain\\user)")),
    address,
  );

  // The user puts in the real servers.
  await type(await field(wizard, "Account Display Name"), "Corp Mail");
  await typeServers();
  await click(await checkbox(wizard, "Allow Corporate Internal / Self-Signed TLS Certificates"));
  await type(await field(wizard, "Mailbox Password"), user.password);

  await click(await button(wizard, "Test Both Sockets"));
  const tested = await eventuallyTrue(() => outcome(wizard), "the test outcome", 40_000);
  assert.equal(tested.ok, true, tested.text);
  assert.match(tested.text, /TLS \+ IMAP Auth Verified .* · SMTP: Verified$/);
  // The outcome is brought up from below the fold of the dialog's body.
  assert.equal(await inView(await element(`return ${wizard}.querySelector('[data-testid="outcome"]')`)), true);

  // The toast lasts seconds only: watched from before the click.
  const addedToast = await app.watch(
    `return document.querySelector('[data-tone]')?.textContent === 'Account "Corp Mail" added with unified inbox synchronization.'`,
  );
  await click(await button(wizard, "Verify & Add Account"));
  await eventuallyTrue(async () => !(await open("accountWizard")), "the wizard to close", 40_000);
  await addedToast.seen();
  const added = await eventuallyTrue(
    () => workspace().accounts.find((a) => a.email === address),
    "the new account in workspace.json",
  );
  accountId = added.id;
  assert.match(accountId, /^acc-\d+$/);
  assert.equal(added.syncStatus, "synced");
  assert.deepEqual(added.incomingServer, {
    protocol: "imap",
    host: "127.0.0.1",
    port: where.imapsPort,
    security: "SSL/TLS",
    username: user.name,
    allowInsecureSsl: true,
  });
  assert.equal(await storedSecret(accountId), user.password);

  await click(await element(`return document.querySelector('[title="Refresh All Inboxes & CalDAV/CardDAV"]')`));
  await app.waitFor(
    `return [...document.querySelectorAll('[data-testid="message-row"]')].some((r) => r.textContent.includes(${JSON.stringify(inboxSubject)}))`,
    40_000,
  );
  // The bounce shows its notice, not its delivery-status part; the Korean subject,
  // the UTF-7 sender and the HZ body read as text; and so the saved workspace has them.
  const row = (subject) =>
    app.execute(
      `return [...document.querySelectorAll('[data-testid="message-row"]')].find((r) => r.textContent.includes(arguments[0]))?.textContent ?? null`,
      [subject],
    );
  const bounceRow = await row(bounce.subject);
  assert.match(bounceRow, /Your message could not be delivered\./);
  assert.doesNotMatch(bounceRow, /Reporting-MTA/);
  const koreanRow = await row(korean.subject);
  assert.match(koreanRow, /René Dupré/);
  assert.match(koreanRow, /Meeting notes: 会议记录/);
  const saved = await eventuallyTrue(
    () => workspace().emails.find((e) => e.subject === bounce.subject),
    "the bounce in workspace.json",
  );
  assert.equal(saved.bodyText, "Your message could not be delivered.");

  // A message composed from the new account signs in with the stored password.
  await click(await element(`return document.querySelector('[title="Compose New Message (C)"]')`));
  const composer = dialog("New Message");
  await app.waitFor(`return ${composer} !== null`);
  await click(await element(`return ${composer}.querySelector('#composer-from option[value="${accountId}"]')`));
  await type(await element(`return ${composer}.querySelector('#composer-to')`), "dana@corp.test");
  await type(await element(`return ${composer}.querySelector('#composer-subject')`), sentSubject);
  await type(await element(`return ${composer}.querySelector('[aria-label="Message body"]')`), "Got them.");
  await click(await button(composer, "Send Message"));
  await eventuallyTrue(
    () => readdirSync(where.smtpMessages).some((f) => f.endsWith(".json")),
    "the message at the SMTP server",
    40_000,
  );
  const envelopes = readdirSync(where.smtpMessages).filter((f) => f.endsWith(".json"));
  assert.equal(envelopes.length, 1);
  const envelope = JSON.parse(readFileSync(join(where.smtpMessages, envelopes[0]), "utf8"));
  assert.deepEqual(envelope, { user: user.name, mailFrom: address, rcptTo: ["dana@corp.test"] });
  assert.match(readFileSync(join(where.smtpMessages, envelopes[0].replace(".json", ".eml")), "utf8"), new RegExp(sentSubject));
});

test("a wrong password: the test warns with the server's text, stores nothing, and the address is not added twice", async () => {
  const before = workspace().accounts.map((a) => a.id);
  await click(await element(`return document.querySelector('[title="Add IMAP/POP3 or Cloud Account"]')`));
  await app.waitFor(`return ${wizard} !== null`);
  // The form kept its entries but no secret or login of the account it added; the
  // corporate tab is still the one shown.
  assert.equal(await valueOf(await field(wizard, "Email Address")), address);
  assert.equal(await valueOf(await loginField()), "");
  // A preset for the next account starts it without the last one's passwords.
  await click(await button(wizard, "Cloud Presets"));
  await click(await element(`return [...${wizard}.querySelectorAll('button')].find((b) => b.textContent.includes('Zoho Mail')) ?? null`));
  assert.equal(await valueOf(await field(wizard, "Mailbox Password")), "");
  const same = await checkbox(wizard, "Same credentials as Incoming");
  await click(same);
  try {
    assert.equal(await valueOf(await field(wizard, "SMTP Password")), "");
    assert.equal(await valueOf(await field(wizard, "SMTP Username")), "");
  } finally {
    await click(same);
  }

  await typeServers();
  await type(await field(wizard, "Mailbox Password"), "wrong-pass");
  await click(await button(wizard, "Test Both Sockets"));
  const tested = await eventuallyTrue(
    async () => (await outcome(wizard))?.ok === false && outcome(wizard),
    "the failed test",
    40_000,
  );
  assert.match(tested.text, /IMAP auth failed: .*(Login denied|AUTHENTICATIONFAILED)/i);
  assert.equal(await storedSecret("test-corp-preflight"), null);

  // Enter in the password field runs the primary action, which finds the address taken.
  await app.call("POST", `/element/${id(await field(wizard, "Mailbox Password"))}/value`, { text: "\uE007" });
  await app.waitFor(`return ${wizard}.querySelector('[data-testid="outcome"]')?.textContent.includes('already exists')`);
  assert.deepEqual(workspace().accounts.map((a) => a.id), before);
  assert.equal(await storedSecret(accountId), user.password);
  // The send's toast sits over the footer for its four seconds.
  await app.waitFor(`return document.querySelector('[data-tone]') === null`, 10_000);
  await click(await button(wizard, "Cancel"));
  assert.equal(await open("accountWizard"), false);
});

test("the manager: a mistyped test password is not kept, a picture is saved, delete forgets the secrets", async () => {
  // Every badge the card shows until the store answers: never a call for a password.
  await app.execute(
    `window.__badges = [];
     new MutationObserver(() => {
       const text = ${cardOf(accountId)}?.textContent ?? '';
       for (const b of ['Checking…', 'Click Edit to Set Password', 'Credential Stored'])
         if (text.includes(b) && window.__badges.at(-1) !== b) window.__badges.push(b);
     }).observe(document.body, { subtree: true, childList: true, characterData: true });`,
  );
  await click(await element(`return document.querySelector('[title="Kestle Pendrel Menu & Mail Accounts"]')`));
  await app.waitFor(`return ${manager} !== null`);
  const card = cardOf(accountId);
  await app.waitFor(`return ${card}?.textContent.includes('Credential Stored')`);
  assert.deepEqual(await app.execute(`return window.__badges`), ["Checking…", "Credential Stored"]);
  const inCard = (text) => button(card, text);
  const cardOutcome = () => outcome(card);

  await click(await inCard("Configure"));
  const password = await element(`return ${manager}.querySelector('input[type="password"]')`);
  await type(password, "typo-pass");
  await click(await inCard("Test TLS"));
  const failed = await eventuallyTrue(async () => (await cardOutcome())?.ok === false && cardOutcome(), "the failed test", 40_000);
  assert.match(failed.text, /IMAP auth failed/);
  await click(await inCard("Cancel"));
  assert.equal(await storedSecret(accountId), user.password);
  await click(await inCard("Test"));
  const passed = await eventuallyTrue(async () => (await cardOutcome())?.ok === true && cardOutcome(), "the passing test", 40_000);
  assert.match(passed.text, /TLS \+ IMAP Auth Verified/);

  // A sync of the account says what came and the security it actually used.
  const syncedToast = await app.watch(
    `return /^Synchronized \\d+ message\\(s\\) via IMAPS\\.$/.test(document.querySelector('[data-tone]')?.textContent ?? '')`,
  );
  await click(await element(`return ${card}.querySelector('[title="Sync account now"]')`));
  await syncedToast.seen(40_000);
  await app.waitFor(`return document.querySelector('[data-tone]') === null`, 10_000);

  // A picture through the file chooser shows on the card and reaches the record on Save.
  const png = join(dir, "face.png");
  writeFileSync(
    png,
    Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64"),
  );
  await click(await inCard("Configure"));
  const file = await element(`return ${card}.querySelector('input[type="file"]')`);
  await app.call("POST", `/element/${id(file)}/value`, { text: png });
  const pictureScript = `return ${card}.querySelector('[data-testid="account-picture"] img')?.src ?? ''`;
  await eventuallyTrue(async () => (await app.execute(pictureScript)).startsWith("data:image/png;base64,"), "the picture on the card");
  await click(await inCard("Save"));
  await eventuallyTrue(() => workspace().accounts.find((a) => a.id === accountId)?.avatar?.startsWith("data:image/png;base64,"), "the saved picture");
  assert.ok((await app.execute(pictureScript)).startsWith("data:image/png;base64,"));

  // A secrets file of an older version still holds an entry for the account.
  writeFileSync(legacySecretsFile(), JSON.stringify({ [accountId]: "legacy-pass", "acc-other": "other-pass" }), {
    mode: 0o600,
  });

  // Delete asks under the card and says what goes; Keep leaves it, Delete removes the
  // record with its secrets. The Save's toast would sit over the question for its
  // four seconds.
  await app.waitFor(`return document.querySelector('[data-tone]') === null`, 10_000);
  await click(await element(`return ${card}.querySelector('[title="Delete account"]')`));
  const question = await app.execute(`return ${card}.querySelector('[role="alertdialog"]')?.textContent`);
  assert.match(question, new RegExp(`Delete ${address.replace(".", "\\.")}\\?`));
  assert.match(question, /stored password and sign-in tokens are removed from this computer; its messages stay\./);
  await click(await inCard("Keep"));
  assert.ok(workspace().accounts.some((a) => a.id === accountId));
  assert.equal(await storedSecret(accountId), user.password);
  await click(await element(`return ${card}.querySelector('[title="Delete account"]')`));
  const removedToast = await app.watch(
    `return document.querySelector('[data-tone]')?.textContent === ${JSON.stringify(`Account "${address}" removed from sync.`)}`,
  );
  await click(await inCard("Delete"));
  await app.waitFor(`return ${card} === null`, 20_000);
  await removedToast.seen();
  await eventuallyTrue(() => !workspace().accounts.some((a) => a.id === accountId), "the record to go");
  // Its messages stay; nothing of its secrets does, and the file keeps the others.
  assert.ok(workspace().emails.some((e) => e.subject === inboxSubject));
  assert.equal(await storedSecret(accountId), null);
  assert.equal(await storedSecret(accountId, "oauth-account"), null);
  assert.deepEqual(JSON.parse(readFileSync(legacySecretsFile(), "utf8")), { "acc-other": "other-pass" });
});
