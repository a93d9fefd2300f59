// Writing and signing mail in the real executable: a reply to a message the sandbox
// stand-in holds goes out through the account's own SMTP server (with AUTH, the
// password in the keyring of this test's private bus) and through the sandbox; both
// receive a message that a standard reader (Python's email package) reads back as
// typed — a long Body escaped, a non-ASCII subject, the chosen signature after it and
// the read-receipt request; the Sent copy is stored; a new signature designed from a
// starter and made the account's default shows in the next reply.
//   node tests/e2e/composer.e2e.mjs <pendrel-test> <bus stand-in> <pendrel_test_servers>
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";

import { eventually, runProgram } from "../support/app_harness.mjs";
import { startSandbox, startTestServers } from "../support/mail_servers.mjs";
import { readWithPythonEmail } from "../support/python_email.mjs";
import { ELEMENT, launchApp } from "../support/webdriver.mjs";

const [binary, , serversBinary] = process.argv.slice(2);

// The first seed account and its address (ui/src/workspace/seeds.ts, ui/src/settings.ts).
const accountId = "acc-kestle-owner";
const address = "rowan@kestleworks.com";
const password = "composer-test-password";
const subject = "Quarterly numbers for the composer — Grüße 日本";
// A second paragraph of 1,710 characters: one line of the HTML, since line breaks
// become <br/> without a line end.
const longLine = "The figures for every office follow, one after the other, as sent in. ".repeat(24) + "x".repeat(30);
const shortTyped = "Thanks Ada <b>not bold</b> & 2 < 3";
const typedHtml = "Thanks Ada &lt;b&gt;not bold&lt;/b&gt; &amp; 2 &lt; 3<br/>" + longLine;
// A seed signature other than the account's default, and a mark from its HTML.
const pickedSignature = "Kestleworks Operations Desk";
const pickedMark = "border-left:3px solid #0EA5E9";

let servers, where, sandbox, home, app;
const workspaceFile = () => join(home, ".local/share/com.kestlesoft.pendrel/workspace.json");
const workspace = () => JSON.parse(readFileSync(workspaceFile(), "utf8"));
// The application's secrets go to this test's keyring, never the machine's.
const launch = () =>
  launchApp({ binary, home, env: { DBUS_SESSION_BUS_ADDRESS: where.keyringBus }, sessionLimitMs: 60_000 });

// The messages the SMTP server accepted, with their envelopes, once n are there.
const received = (n) =>
  eventually(() => {
    const file = (i, ext) => join(where.smtpMessages, `${i + 1}.${ext}`);
    if (!existsSync(file(n - 1, "json"))) return null;
    return Array.from({ length: n }, (_, i) => ({
      raw: readFileSync(file(i, "eml"), "utf8"),
      ...JSON.parse(readFileSync(file(i, "json"), "utf8")),
    }));
  }, 30_000, `${n} message(s) at the SMTP server`);

// Real user input through WebDriver: clicks and key strokes on located elements.
const xpathText = (tag, text) => `//${tag}[normalize-space(.)=${JSON.stringify(text)}]`;
async function element(css, using = "css selector") {
  const found = await eventually(async () => {
    try {
      return await app.call("POST", "/element", { using, value: css });
    } catch {
      return null;
    }
  }, 15_000, css);
  return found[ELEMENT];
}
const click = async (css, using) => app.call("POST", `/element/${await element(css, using)}/click`, {});
const clickText = (tag, text) => click(xpathText(tag, text), "xpath");
const type = async (css, text) => app.call("POST", `/element/${await element(css)}/value`, { text });
const value = (css) => app.execute(`return document.querySelector(${JSON.stringify(css)})?.value ?? null`);
const textOf = (css) => app.execute(`return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`);
const composerOpen = () => app.waitFor(`return document.querySelector('form[aria-label="New Message"]')`);
const signatureButton = 'button[title="Select signature for this outgoing email"]';

async function replyToTheMessage() {
  await click(`//*[@data-testid="message-row"][contains(., ${JSON.stringify(subject)})]`, "xpath");
  await click('button[title="Reply (R)"]');
  await composerOpen();
}

before(async () => {
  servers = await startTestServers(serversBinary, {
    keyring: true,
    smtp: { mode: "starttls", user: address, password },
  });
  where = servers.answer;
  home = mkdtempSync(join(tmpdir(), "pendrel-composer-"));
  sandbox = await startSandbox();
  await sandbox.deliver({
    from: "Ada Sender <ada@example.org>",
    to: address,
    subject,
    text: "Please check the attached figures.",
  });

  // First start: the synchronisation brings the message in; the password goes into
  // the keyring through the page's own bridge, as the account screens store it.
  app = await launch();
  await eventually(() => workspace().emails.some((e) => e.subject === subject), 30_000, "the synced message");
  const stored = await app.invoke("save_account_secret", { accountId, secret: password });
  assert.deepEqual(stored, { ok: true, value: true });
  await app.close();
  // A start while the first instance still holds its name on the bus would only hand
  // over to it; wait until it has let go.
  await eventually(async () => {
    const names = await runProgram(
      ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
        "--method", "org.freedesktop.DBus.ListNames"],
      { env: { PATH: process.env.PATH, DBUS_SESSION_BUS_ADDRESS: where.keyringBus }, limitMs: 10_000 },
    );
    return names.status === 0 && !names.stdout.includes("kestlesoft");
  }, 30_000, "the first instance to leave the bus");

  // The account's servers become this test's: SMTP with STARTTLS and a self-signed
  // certificate, and an IMAP port where nothing listens, so a sync fails at once.
  const doc = workspace();
  const account = doc.accounts.find((a) => a.id === accountId);
  account.outgoingServer = {
    protocol: "smtp", host: "127.0.0.1", port: where.smtpPort, security: "STARTTLS",
    username: address, allowInsecureSsl: true,
  };
  account.incomingServer = { protocol: "imap", host: "127.0.0.1", port: 9, security: "None", username: address };
  writeFileSync(workspaceFile(), JSON.stringify(doc));
  app = await launch();
});

after(async () => {
  await app?.close();
  sandbox?.kill();
  await servers?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("a reply goes out escaped, signed and with a read-receipt request to both servers", async () => {
  await replyToTheMessage();
  // The reply starts in the Body, above the quoted original.
  await app.waitFor("return document.activeElement?.getAttribute('aria-label') === 'Message body'", 10_000);
  assert.equal(await value("#composer-to"), "ada@example.org");
  // Typed as key strokes into the focused field, where its caret stands.
  await app.call("POST", "/actions", {
    actions: [{
      type: "key",
      id: "keyboard",
      actions: [...shortTyped, "\uE007"].flatMap((c) => [{ type: "keyDown", value: c }, { type: "keyUp", value: c }]),
    }],
  });
  // The long paragraph is pasted where the caret stands, as the editor's own
  // insertion: typed key by key it would take longer than one step may.
  assert.equal(await app.execute("return document.execCommand('insertText', false, arguments[0])", [longLine]), true);

  await clickText("button", "CC");
  await type("#composer-cc", "cc@example.org");
  await click(signatureButton);
  await clickText("button", pickedSignature);
  assert.equal(await textOf(signatureButton), pickedSignature);
  await click('button[title="Request Read Receipt (Disposition-Notification-To header)"]');
  await click('button[title="Attach File"]');
  await app.waitFor(`return document.querySelector('[aria-label="Attachments"] li')`);
  // The toast lasts seconds only: watched from before the send.
  const dispatched = await app.watch(
    "return document.body.innerText.includes('Dispatched via 127.0.0.1:" + where.smtpPort + " (SMTP with STARTTLS) + captured in Mailpit')",
  );
  await clickText("button", "Send Message");

  const [message] = await received(1);
  assert.equal(message.user, address);
  assert.equal(message.mailFrom, address);
  assert.deepEqual(message.rcptTo, ["ada@example.org", "cc@example.org"]);
  const fromSandbox = await sandbox.raw("Re: " + subject);
  const accountName = workspace().accounts.find((a) => a.id === accountId).name;
  for (const raw of [message.raw, fromSandbox]) {
    const [head, ...body] = raw.split("\r\n\r\n");
    for (const line of head.split("\r\n")) assert.ok(line.length <= 76, "header line: " + line);
    for (const line of body.join("\r\n\r\n").split("\r\n")) assert.ok(line.length <= 76, "body line: " + line);
    assert.match(raw, /^Disposition-Notification-To: <rowan@kestleworks\.com>\r?$/m);
    const read = await readWithPythonEmail(raw);
    assert.deepEqual(read.defects, []);
    assert.equal(read.subject, "Re: " + subject);
    assert.deepEqual(read.from, [{ name: accountName, address }]);
    assert.deepEqual(read.to, [{ name: "", address: "ada@example.org" }]);
    assert.deepEqual(read.cc, [{ name: "", address: "cc@example.org" }]);
    assert.equal(read.transfer_encoding, "quoted-printable");
    const html = read.body;
    const text = html.indexOf("<p>" + typedHtml + "<br/>");
    assert.equal(text, 0, "the typed text, escaped:\n" + html);
    // The quoted original keeps its sender's address as text.
    assert.ok(html.includes("From: Ada Sender &lt;ada@example.org&gt;"), html);
    assert.ok(!html.includes("<b>not bold"), html);
    assert.ok(html.indexOf(pickedMark) > text, "the signature follows the text");
  }
  await dispatched.seen();
});

test("the Sent copy is stored in workspace.json", async () => {
  const sent = await eventually(
    () => workspace().emails.find((e) => e.folder === "sent" && e.subject === "Re: " + subject),
    10_000,
    "the Sent copy",
  );
  assert.deepEqual(sent.to, ["ada@example.org"]);
  assert.deepEqual(sent.cc, ["cc@example.org"]);
  assert.ok(sent.bodyHtml.startsWith("<p>" + typedHtml + "<br/><br/>--- Original Message ---<br/>"), sent.bodyHtml);
  assert.ok(sent.bodyHtml.includes(pickedMark));
  // Its text is what was typed, line breaks kept, not the HTML with its tags cut out.
  assert.ok(sent.bodyText.startsWith(shortTyped + "\n" + longLine + "\n"), sent.bodyText);
  assert.equal(sent.preview, sent.bodyText.slice(0, 100));
  assert.ok(!sent.bodyText.includes("&lt;") && !sent.bodyText.includes("<br/>"), sent.bodyText);
});

test("Test Notification shows a received message, never the user's own", async () => {
  const card = 'aside[aria-label="Notification"]';
  const shownSender = () => textOf(card + ' [title="Click to view and compose response"] span.font-semibold');
  const shownSubject = () => textOf(card + ' [title="Click to view and compose response"] span.font-medium');
  const own = workspace().accounts.map((a) => a.name);
  try {
    await clickText("button", "Test Notification");
    await eventually(() => textOf(card), 10_000, "the notification card");
    const first = await shownSubject();
    // Answered from the card: now two messages of the user's own lead the list.
    await type('input[aria-label="Quick reply from the notification"]', "Thanks, noted.\uE007");
    await eventually(async () => (await textOf(card)) === null, 10_000, "the card to close");
    const answered = first.startsWith("Re:") ? first : "Re: " + first;
    await eventually(() => workspace().emails[0]?.subject === answered, 10_000, "the quick reply's Sent copy");
    await clickText("button", "Test Notification");
    await eventually(() => textOf(card), 10_000, "the notification card again");
    const sender = await shownSender();
    assert.ok(!own.includes(sender), "the card presents the user's own message, from " + sender);
    assert.notEqual(await shownSubject(), answered);
  } finally {
    await click('button[aria-label="Close notification"]').catch(() => {});
  }
});

test("the composer opens again with an empty CC, no attachments and no receipt request", async () => {
  await replyToTheMessage();
  assert.equal(await value("#composer-cc"), "");
  assert.equal(await app.execute(`return document.querySelector('[aria-label="Attachments"]')`), null);
  assert.equal(await textOf('button[aria-pressed][title^="Request Read Receipt"]'), "Read Receipt: OFF");
  assert.notEqual(await textOf(signatureButton), pickedSignature);
});

test("a signature designed from a starter and made the account default shows in the next reply", async () => {
  await replyToTheMessage();
  await click(signatureButton);
  await clickText("button", "Manage Signatures...");
  await app.waitFor(`return document.querySelector('[role="dialog"][aria-label="Email Signatures & Brand Identity"]')`);
  await click('button[title="Create new signature"]');
  await clickText("button", "Compact");
  await app.call("POST", `/element/${await element("#signature-name")}/clear`, {});
  await type("#signature-name", "Launch Signature");
  await click(`//button[@role="tab"][starts-with(normalize-space(.), "Account Defaults")]`, "xpath");
  // The lists name the signature as saved so far. The reply default is stored with the
  // workspace; the composer takes the new-message one.
  for (const kind of ["reply", "new"])
    await click(`//select[@id="sig-${kind}-${accountId}"]/option[normalize-space(.)="New Custom Signature"]`, "xpath");
  await clickText("button", "Save & Apply Signatures");

  const doc = await eventually(() => {
    const d = workspace();
    return d.signatures[0]?.name === "Launch Signature" ? d : null;
  }, 10_000, "the saved signature");
  const made = doc.signatures[0];
  assert.match(made.contentText, / · Sent from Kestle Pendrel$/);
  const mapping = doc.signatureAssignments.find((a) => a.accountId === accountId);
  assert.equal(mapping.replyEmailSignatureId, made.id);
  assert.equal(mapping.newEmailSignatureId, made.id);

  await clickText("button", "Discard");
  await replyToTheMessage();
  assert.equal(await textOf(signatureButton), "Launch Signature");
  await clickText("button", "Show Full HTML Preview");
  const shown = await eventually(
    () => app.execute(`return document.querySelector('[data-testid="signature-preview"] iframe')?.contentDocument?.body?.textContent`),
    10_000,
    "the signature preview",
  );
  assert.match(shown, / · Sent from Kestle Pendrel/);
});

test("a forward being written survives forty Tabs, Enter and \"r\": the focus never leaves the composer", async () => {
  await click(`//*[@data-testid="message-row"][contains(., ${JSON.stringify(subject)})]`, "xpath");
  const opener = 'button[title="Forward"]';
  await click(opener);
  await composerOpen();
  const typedHere = "My note above the forward.";
  try {
    await click('textarea[aria-label="Message body"]');
    await app.execute("document.querySelector('textarea[aria-label=\"Message body\"]').setSelectionRange(0, 0)");
    const keys = (text) =>
      app.call("POST", "/actions", {
        actions: [{
          type: "key",
          id: "keyboard",
          actions: [...text].flatMap((c) => [{ type: "keyDown", value: c }, { type: "keyUp", value: c }]),
        }],
      });
    await keys(typedHere);
    const insideComposer = "return document.querySelector('form[aria-label=\"New Message\"]').contains(document.activeElement)";
    for (let i = 1; i <= 40; i++) {
      await keys("\uE004"); // Tab
      assert.ok(
        await app.execute(insideComposer),
        `Tab #${i} moved the focus out of the composer to ` +
          (await app.execute("return document.activeElement?.outerHTML.slice(0, 120)")),
      );
    }
    const focused = await app.execute("return document.activeElement.textContent.trim() || document.activeElement.title");
    assert.ok(!["Discard", "Send Message"].includes(focused), "Enter would end the composer: " + focused);
    await keys("\uE007"); // Enter
    await keys("r");
    assert.ok(await app.execute(insideComposer), "the focus is still in the composer");
    const body = await value('textarea[aria-label="Message body"]');
    assert.ok(body.startsWith(typedHere), body);
    assert.ok(body.includes("---------- Forwarded message ---------"), body);
    assert.equal(await value("#composer-subject"), "Fwd: " + subject);
    assert.equal(await value("#composer-to"), "");
  } finally {
    await clickText("button", "Discard").catch(() => {});
  }
  // Closed, the composer hands the focus back to the button that opened it.
  await app.waitFor(`return document.activeElement?.matches(${JSON.stringify(opener)})`, 10_000);
});

test("a template over the Body's text can be undone from the composer's notice", async () => {
  await replyToTheMessage();
  const body = 'textarea[aria-label="Message body"]';
  const before = await value(body);
  assert.ok(before.trim() !== "", "a reply's Body holds the quoted message");
  await type(body, "My own words first. ");
  const typed = await value(body);
  await click(`//form[@aria-label="New Message"]//button[normalize-space(.)="Template"]`, "xpath");
  await click(`//form[@aria-label="New Message"]//button[contains(., "Quick Meeting Follow-Up")]`, "xpath");
  const notice = 'form[aria-label="New Message"] [role="status"]';
  await app.waitFor(`return document.querySelector('${notice}')?.textContent.includes('replaced the text you had in the Body')`);
  assert.notEqual(await value(body), typed);
  await click(`//form[@aria-label="New Message"]//button[normalize-space(.)="Undo"]`, "xpath");
  assert.equal(await value(body), typed);
  assert.equal(await app.execute(`return document.querySelector('${notice}')`), null);
});

test("Escape leaves the signature editor with its unapplied edits kept for the next opening", async () => {
  const editor = '[role="dialog"][aria-label="Email Signatures & Brand Identity"]';
  const openEditor = async () => {
    await click(signatureButton);
    await clickText("button", "Manage Signatures...");
    await app.waitFor(`return document.querySelector('${editor}')`);
    // The editor keeps the tab it was left on.
    await click(`//button[@role="tab"][normalize-space(.)="Signature Editor"]`, "xpath");
  };
  await replyToTheMessage();
  await openEditor();
  const name = await value("#signature-name");
  await type("#signature-name", " (draft)");
  await type("#signature-name", "\uE00C"); // Escape
  await app.waitFor(`return !document.querySelector('${editor}')`);
  await openEditor();
  assert.equal(await value("#signature-name"), name + " (draft)");
  // Cancel drops them: the next opening shows the stored name again.
  await clickText("button", "Cancel");
  await app.waitFor(`return !document.querySelector('${editor}')`);
  await openEditor();
  assert.equal(await value("#signature-name"), name);
  await clickText("button", "Cancel");
  assert.ok(!workspace().signatures.some((s) => s.name.endsWith("(draft)")));
});
