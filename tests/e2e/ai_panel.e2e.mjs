// The AI assistant column and the AI settings dialog in the real executable, against
// loopback model stand-ins: a question about the selected message, extracted tasks in
// workspace.json, a drafted reply handed to the composer, and a provider switch that
// only Save makes live. Also a server that sends no CORS headers.
//   node tests/e2e/ai_panel.e2e.mjs <path to pendrel-test>
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, afterEach, before, test } from "node:test";

import { eventually } from "../support/app_harness.mjs";
import { startModelServer } from "../support/model_server.mjs";
import { messageToSeedAccount } from "../support/stored_records.mjs";
import { launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
const ENTER = "\uE007";
// A modifier stays down until the end of its key sequence, so these go alone.
const SELECT_ALL = "\uE009a"; // Control+A
const PASTE = "\uE009v";
const BACKSPACE = "\uE003";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const dataDir = (home) => join(home, ".local/share/com.kestlesoft.pendrel");
const workspaceFile = () => join(dataDir(home), "workspace.json");

// A body of 5,000 characters whose positions can be told apart: the first 1,000
// go to the model, the rest never.
const longBody = Array.from({ length: 500 }, (_, i) => `w${String(i).padStart(3, "0")}-body`).join("");
const message = (id, subject, bodyText, date) => messageToSeedAccount(id, subject, bodyText, { date });
const shortMessage = message("msg-short", "Short note", "Just a short note.", "2026-10-14T10:00:00Z");
const longMessage = message("msg-long", "Launch plan review", longBody, "2026-10-13T09:30:00Z");

const summaryAnswer = "Launch is on track.\n- Book the venue\n- Send the invitations\n- Confirm the budget\nUrgency: high";
const draftAnswer = "Hi Ada,\n\nThanks for the plan. Drafted by the stand-in.\n\nRowan";

let home, app, ollama, compatible, blocked;

const panelTexts = () =>
  app.execute(`return [...document.querySelectorAll('[data-testid="ai-conversation"] [data-sender]')]
    .map((m) => m.dataset.sender + ': ' + m.textContent)`);
const openDialogs = () => app.execute(`return document.querySelector('[data-open-dialogs]').dataset.openDialogs`);
const byText = (tag, text, scope = "") => `${scope}//${tag}[normalize-space()=${JSON.stringify(text)}]`;
const dialog = "//*[@aria-labelledby='ai-settings-title']";
const dialogCss = '[aria-labelledby="ai-settings-title"]';
const chatRequests = async (server) =>
  (await server.requests()).filter((r) => r.method === "POST" && /chat/.test(r.path));

async function replaceText(selector, text) {
  await app.click(selector);
  await app.type(selector, SELECT_ALL);
  await app.type(selector, text);
}

async function waitForAnswers(count) {
  return app.waitFor(
    `const n = document.querySelectorAll('[data-testid="ai-conversation"] [data-sender="assistant"]').length;
     return n >= ${count} && !document.querySelector('[data-testid="ai-thinking"]');`,
    30_000,
  );
}

async function ask(question) {
  const before = await app.execute(
    `return document.querySelectorAll('[data-testid="ai-conversation"] [data-sender="assistant"]').length`,
  );
  await app.type("#ai-question", question + ENTER);
  await waitForAnswers(before + 1);
  return (await panelTexts()).at(-1);
}

async function openSettings() {
  await app.click(byText("button", "Manage"));
  await app.waitFor(`return !!document.querySelector('${dialogCss} #ai-endpoint')`);
}

// Presses Test Connection and answers the result line once the server has been asked
// and the button is enabled again.
async function testConnection(server) {
  await server.clear();
  await app.click(byText("button", "Test Connection", dialog));
  await eventually(async () => (await server.requests()).some((r) => r.method === "GET"), 10_000, "the probe");
  await app.waitFor(
    `const b = [...document.querySelectorAll('${dialogCss} button')].find((x) => x.textContent.includes('Test Connection'));
     return !b.disabled && document.querySelector('[data-testid="ai-test-result"]');`,
  );
  return app.execute(`return document.querySelector('[data-testid="ai-test-result"]').textContent`);
}

before(async () => {
  [ollama, compatible, blocked] = await Promise.all([
    startModelServer({ reply: "Ollama stand-in answer.", models: ["standin-llama:8b", "standin-tiny:1b"] }),
    startModelServer({ reply: "Compatible stand-in answer.", key: "sk-standin-123", models: ["compat-a", "compat-b"] }),
    startModelServer({ cors: false, reply: "never read" }),
  ]);
  await ollama.configure({
    rules: [
      { contains: "Please provide:", reply: summaryAnswer },
      { contains: "Task: Draft an email reply.", reply: draftAnswer },
    ],
  });
  home = mkdtempSync(join(tmpdir(), "pendrel-ai-"));
  mkdirSync(dataDir(home), { recursive: true });
  // Only the messages are stored; every other list starts from the seeds.
  writeFileSync(workspaceFile(), JSON.stringify({ emails: [shortMessage, longMessage] }));
  app = await launchApp({ binary, home });
  await app.waitFor(`return document.querySelectorAll('[data-testid="message-row"]').length === 2`, 20_000);
});

const composerCss = 'form[aria-label="New Message"]';

after(async () => {
  await app?.close();
  for (const s of [ollama, compatible, blocked]) s?.close();
  if (home) rmSync(home, { recursive: true, force: true });
});

// A case that fails leaves no dialog behind to intercept the next one's clicks.
afterEach(() => app?.closeDialogs());

test("the settings dialog points the panel at the Ollama stand-in on Save", async () => {
  await openSettings();
  await replaceText("#ai-endpoint", ollama.base);
  const result = await testConnection(ollama);
  assert.match(result, new RegExp(`^Successfully reached Ollama at ${ollama.base} \\(\\d+ms ping\\)\\. Detected 2 models\\.$`));
  const cards = await app.execute(
    `return [...document.querySelectorAll('[data-testid="model-card"]')].map((c) => c.textContent)`,
  );
  assert.equal(cards.length, 2);
  assert.ok(cards[0].startsWith("standin-llama:8b"), cards[0]);
  await app.click(byText("button", "Save AI Config", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);
  assert.ok(!(await openDialogs()).includes("aiSettings"));
});

test("a question about the selected message carries its context, cut to 1,000 characters", async () => {
  await app.click(`//*[@data-testid="message-row"][contains(., "Launch plan review")]`);
  await ollama.clear();
  // Enter on an empty field sends nothing.
  const shown = (await panelTexts()).length;
  await app.type("#ai-question", "   " + ENTER);
  await sleep(300);
  assert.equal((await panelTexts()).length, shown);
  assert.equal((await chatRequests(ollama)).length, 0);
  await app.type("#ai-question", SELECT_ALL);
  await app.type("#ai-question", BACKSPACE);
  const answer = await ask("What is this about?");
  assert.equal(answer, "assistant: Ollama stand-in answer.");
  const [chat] = await chatRequests(ollama);
  assert.equal(chat.path, "/api/chat");
  const { messages, stream, options } = chat.json;
  assert.equal(stream, false);
  assert.equal(typeof options.temperature, "number");
  assert.equal(messages.length, 3);
  assert.equal(messages[0].role, "system");
  assert.match(messages[0].content, /local-first email assistant/);
  assert.equal(messages[1].role, "system");
  assert.ok(messages[1].content.startsWith(messages[0].content + "\n\n\nContext of currently selected email:\n"));
  const context = messages[1].content.slice(messages[0].content.length + 2);
  const lines = context.split("\n");
  assert.deepEqual(lines.slice(0, 5), [
    "",
    "Context of currently selected email:",
    "Sender: Ada Sender <ada@example.org>",
    "Subject: Launch plan review",
    lines[4],
  ]);
  assert.match(lines[4], /^Date: .*2026/);
  assert.equal(lines[5], "Body:");
  assert.equal(context.slice(context.indexOf("Body:\n") + 6), longBody.slice(0, 1000) + "\n");
  assert.deepEqual(messages[2], { role: "user", content: "What is this about?" });
});

test("Extract Tasks adds three distinct tasks to workspace.json", async () => {
  await app.click(byText("button", "Extract Tasks"));
  await app.waitFor(
    `return [...document.querySelectorAll('[data-sender="assistant"]')].some((m) => m.textContent.startsWith('Extracted and synchronized 3 action items'))`,
  );
  const texts = await panelTexts();
  assert.ok(texts.includes('user: Extract action items & tasks from "Launch plan review"'), texts.join("\n"));
  assert.ok(texts.at(-1).includes("✓ [HIGH] Book the venue\n✓ [MEDIUM] Send the invitations"), texts.at(-1));
  let tasks = [];
  for (let i = 0; i < 100; i++) {
    tasks = JSON.parse(readFileSync(workspaceFile(), "utf8")).tasks.filter((t) => t.listName === "Ollama Action Items");
    if (tasks.length === 3) break;
    await sleep(100);
  }
  // Each is put first in its turn, so the list shows them last to first.
  assert.deepEqual(
    tasks.map((t) => [t.title, t.priority, t.completed, t.accountId]),
    [
      ["Confirm the budget", "medium", false, "acc-kestle-info"],
      ["Send the invitations", "medium", false, "acc-kestle-info"],
      ["Book the venue", "high", false, "acc-kestle-info"],
    ],
  );
  assert.equal(new Set(tasks.map((t) => t.id)).size, 3);
  const tomorrow = new Date();
  tomorrow.setDate(tomorrow.getDate() + 1);
  const local = (d) =>
    `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  for (const t of tasks) assert.equal(t.dueDate, local(tomorrow));

  // Folded to its rail, the panel opens again on the tab chosen there, state kept.
  await app.click('[title="Collapse Panel"]');
  await app.waitFor(`return document.querySelector('[data-testid="ai-panel"]').dataset.open === 'false'`);
  await app.click('[data-testid="ai-panel"] [title="Tasks"]');
  await app.waitFor(`return document.querySelector('[data-testid="ai-panel"]').dataset.open === 'true'`);
  const tab = await app.execute(`return document.querySelector('[data-testid="ai-panel"]').textContent`);
  assert.match(tab, /Active Tasks \(\d+\)/);
  assert.ok(tab.includes("Book the venue") && tab.includes(`Due: ${local(tomorrow)}`), tab);
  await app.click('[title="Ollama Local AI Agent"]');
  assert.ok((await panelTexts()).some((t) => t.startsWith("assistant: Extracted and synchronized 3")));
});

test("a friendly draft goes into the composer by Insert into Reply", async () => {
  await app.click(byText("button", "Friendly"));
  await app.waitFor(`return [...document.querySelectorAll('button')].some((b) => b.textContent.includes('Insert into Reply'))`);
  const texts = await panelTexts();
  assert.ok(texts.includes("user: Draft FRIENDLY reply to Ada Sender"), texts.join("\n"));
  const [draftRequest] = (await chatRequests(ollama)).filter((r) => r.body.includes("Tone: FRIENDLY"));
  assert.ok(draftRequest, "the draft was asked of the Ollama stand-in");
  // The tick and the toast last seconds only: watched from before the click.
  const tick = await app.watch(`return !!document.querySelector('[aria-label="Inserted"]')`);
  const toast = await app.watch(`return document.body.textContent.includes('Draft inserted into message composer.')`);
  await app.click(`//button[contains(., "Insert into Reply")]`);
  await toast.seen();
  await tick.seen();
  assert.ok((await openDialogs()).split(" ").includes("composer"));
  const fields = await app.execute(`const f = document.querySelector('[aria-label="New Message"]');
    return [f.querySelector('[aria-label="Message body"]').value, [...f.querySelectorAll('input')].map((i) => i.value)]`);
  assert.ok(fields[0].startsWith(draftAnswer), fields[0]);
  assert.ok(fields[1].includes("ada@example.org"), fields[1].join(" | "));
  assert.ok(fields[1].includes("Re: Launch plan review"), fields[1].join(" | "));
  await app.click('[aria-label="Close composer"]');
  await app.waitFor(`return !document.querySelector('[aria-label="New Message"]')`);
});

test("a compatible server tested and then cancelled never gets the chat", async () => {
  await openSettings();
  await app.click(byText("button", "OpenAI (BYOK)", dialog));
  const hint = await app.execute(`return document.querySelector('[data-testid="provider-hint"]').textContent`);
  assert.equal(hint, "Bring-your-own-key. The key is kept in memory only, for this run.");
  await app.click(byText("button", "llama.cpp", dialog));
  assert.equal(await app.execute(`return document.querySelector('#ai-model-id').value`), "default");
  await replaceText("#ai-endpoint", compatible.base + "/v1");
  await replaceText("#ai-key", "sk-standin-123");
  await replaceText("#ai-model-id", "compat-b");
  const result = await testConnection(compatible);
  assert.match(result, /^Successfully reached llama\.cpp at .*\/v1 \((\d+)ms ping\)\. Detected 2 models\.$/);
  const probes = await compatible.requests();
  assert.deepEqual(
    probes.filter((r) => r.method === "GET").map((r) => [r.path, r.headers.authorization]),
    [["/v1/models", "Bearer sk-standin-123"]],
  );
  await app.click(byText("button", "Cancel", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);

  await ollama.clear();
  assert.equal(await ask("Still local?"), "assistant: Ollama stand-in answer.");
  assert.equal((await chatRequests(ollama)).length, 1);
  assert.equal((await chatRequests(compatible)).length, 0);
});

test("Save makes the compatible server live, with the key as a bearer token", async () => {
  await openSettings();
  // The dialog kept what was typed, and tested it again on opening.
  assert.equal(await app.execute(`return document.querySelector('#ai-model-id').value`), "compat-b");
  await app.waitFor(`return document.querySelector('[data-testid="ai-test-result"]')?.textContent.includes('/v1 (')`);
  await app.click(byText("button", "Save AI Config", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);
  await compatible.clear();
  assert.equal(await ask("Now remote?"), "assistant: Compatible stand-in answer.");
  const [chat] = await chatRequests(compatible);
  assert.equal(chat.path, "/v1/chat/completions");
  assert.equal(chat.headers.authorization, "Bearer sk-standin-123");
  assert.equal(chat.json.model, "compat-b");
  assert.equal(chat.json.stream, false);
  // The top bar names the provider now in use.
  const picker = await app.execute(`return document.querySelector('[title^="Active Local Agent"]').textContent`);
  assert.ok(picker.includes("llama.cpp:compat-b"), picker);
  await openSettings();
  await app.waitFor(`return /^Connected \\(\\d+ms\\)$/.test(document.querySelector('[data-testid="ai-status-chip"]').textContent)`);
  await app.click(byText("button", "Cancel", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);
});

test("a copy button puts its command on the clipboard", async () => {
  await openSettings();
  const copied = await app.watch(`return !!document.querySelector('[data-testid="cmd-0"] [aria-label="Copied"]')`);
  await app.click(`[data-testid="cmd-0"]`);
  await copied.seen();
  await app.click(byText("button", "Cancel", dialog));
  // Paste it back through the system clipboard into the question field.
  await app.click("#ai-question");
  await app.type("#ai-question", PASTE);
  assert.equal(await app.execute(`return document.querySelector('#ai-question').value`), 'OLLAMA_ORIGINS="*" ollama serve');
  await app.type("#ai-question", SELECT_ALL);
  await app.type("#ai-question", BACKSPACE);
});

test("a server without CORS headers fails the test; the answers say no model answered", async () => {
  await openSettings();
  await app.click(byText("button", "Ollama (Kestle Mesh)", dialog));
  await replaceText("#ai-endpoint", blocked.base);
  const result = await testConnection(blocked);
  assert.match(result, new RegExp(`^Could not connect to ${blocked.base} \\((.+)\\)\\. Using high-fidelity local simulator\\.$`));
  // The chip says what this test found, not the live settings' connection, and the
  // list holds the fallback models, not the last server's.
  assert.equal(
    await app.execute(`return document.querySelector('[data-testid="ai-status-chip"]').textContent`),
    "Ready (Simulation Fallback)",
  );
  const cards = await app.execute(
    `return [...document.querySelectorAll('[data-testid="model-card"]')]
      .map((c) => c.querySelector('.font-mono').textContent + ' ' + c.lastElementChild.textContent)`,
  );
  assert.deepEqual(cards, [
    "gemma4e4b:latest Select",
    "creative-gemma-4-e4b-it-q4:latest Select",
    "qwen2.5-coder-7b:q8_0-oc Select",
  ]);
  await app.click(byText("button", "Save AI Config", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);
  await blocked.clear();
  const answer = await ask("Anyone there?");
  assert.match(answer, /^assistant: \[.*Local inference engine is online/);
  const note = await app.execute(
    `return [...document.querySelectorAll('[data-testid="ai-conversation"] [data-sender="assistant"]')].at(-1).nextElementSibling.textContent`,
  );
  assert.equal(note.trim(), "No model answered — sample text");
  // The browser asked, and read nothing it was not allowed to.
  const seen = await blocked.requests();
  assert.ok(seen.some((r) => r.path === "/api/chat"), JSON.stringify(seen.map((r) => r.method + " " + r.path)));

  // A canned reply is offered as sample text only.
  const replies = await app.execute(`return document.querySelectorAll('[data-testid="ai-answer"] button').length`);
  await app.click(byText("button", "Concise"));
  await app.waitFor(
    `return document.querySelectorAll('[data-testid="ai-answer"] button').length > ${replies} && !document.querySelector('[data-testid="ai-thinking"]')`,
    30_000,
  );
  const lastReply = await app.execute(`return [...document.querySelectorAll('[data-testid="ai-answer"]')].at(-1).textContent`);
  assert.ok(lastReply.includes("No model answered — sample text"), lastReply);
  assert.ok(lastReply.endsWith("Insert sample text into Reply"), lastReply);
  assert.ok(!/tok\/s/.test(lastReply), lastReply);
});

test("the reader's summary with no model answering is marked as sample text, credited to no model", async () => {
  const reader = `document.querySelector('[data-testid="reader-pane"]')`;
  await app.click(`//*[@data-testid="reader-pane"]//button[normalize-space(.)="Summarize"]`);
  await app.waitFor(`return !!${reader}.querySelector('[aria-label="Summary"] [data-testid="ai-sample-note"]')`, 30_000);
  const summary = await app.execute(`return ${reader}.querySelector('[aria-label="Summary"]').textContent`);
  assert.ok(summary.includes("No model answered — sample text"), summary);
  assert.ok(!/tok\/s/.test(summary), summary);
  // Leave the pane as it was.
  await app.click(`//*[@data-testid="reader-pane"]//button[normalize-space(.)="Hide Summary"]`);
  await app.waitFor(`return !${reader}.querySelector('[aria-label="Summary"]')`);
});

test("Draft from Subject with no model answering keeps the Body typed in the composer", async () => {
  await app.click('[title="Compose New Email (C)"]');
  await app.waitFor(`return !!document.querySelector('${composerCss}')`);
  const typed = "Dear Ada, my own words about the venue.";
  await app.type("#composer-subject", "Venue");
  await app.type('textarea[aria-label="Message body"]', typed);
  await app.click('[title="Draft or polish with local Ollama model"]');
  await app.click(`//button[contains(., "Draft from Subject")]`);
  // The strip stays until it is dismissed; the Body is read once the strip is there.
  await app.waitFor(
    `return document.querySelector('${composerCss} [role="alert"]')?.textContent.includes('No AI model answered')`,
    30_000,
  );
  assert.equal(await app.execute(`return document.querySelector('textarea[aria-label="Message body"]').value`), typed);
  // Not busy any more: the AI button is free again.
  assert.equal(
    await app.execute(`return document.querySelector('${composerCss} [title="Draft or polish with local Ollama model"]').textContent.trim()`),
    "Ollama Assistant",
  );
});

// From here on the panel talks to the Ollama stand-in again, whose answers the cases bend.
const replyBox = 'textarea[aria-label="Quick reply"]';
const readerButton = (text) => `//*[@data-testid="reader-pane"]//button[normalize-space(.)=${JSON.stringify(text)}]`;
const replyValue = () => app.execute(`return document.querySelector('${replyBox}').value`);
const replyStatus = () =>
  app.execute(`return document.querySelector('[data-testid="quick-reply"] [role="status"]')?.textContent ?? null`);

async function useOllamaStandIn() {
  await openSettings();
  await app.click(byText("button", "Ollama (Kestle Mesh)", dialog));
  await replaceText("#ai-endpoint", ollama.base);
  await app.click(byText("button", "Save AI Config", dialog));
  await app.waitFor(`return !document.querySelector('${dialogCss}')`);
}

async function clearReply() {
  if ((await replyValue()) !== "") await app.click(readerButton("Clear"));
  await app.waitFor(`return document.querySelector('${replyBox}').value === ''`);
}

test("a model that answers without text leaves the typed reply as it is and says so", async (t) => {
  t.after(() => ollama.configure({ shape: "normal" }));
  await useOllamaStandIn();
  for (const shape of ["empty", "malformed"]) {
    await ollama.configure({ shape });
    await clearReply();
    await app.type(replyBox, "My typed reply");
    await app.click(readerButton("Draft with Ollama"));
    await app.click(readerButton("✨ Enhance Phrasing & Clarity"));
    await app.waitFor(
      `return document.querySelector('[data-testid="quick-reply"] [role="status"]')?.textContent === 'The model gave no text: your draft is unchanged.'`,
    );
    assert.equal(await replyValue(), "My typed reply", shape);
  }
  await clearReply();
});

test("words typed while a tone draft is written stay; the draft is offered below them", async (t) => {
  t.after(async () => {
    await ollama.configure({ hold: false });
    await ollama.release();
    await clearReply();
  });
  await ollama.configure({ hold: true, shape: "normal" });
  await ollama.clear();
  await app.click(replyBox);
  await app.click(readerButton("Draft with Ollama"));
  await app.click(readerButton("Concise (2-3 sentences)"));
  // The model has the request and holds its answer while the user types.
  await eventually(async () => (await chatRequests(ollama)).length === 1, 10_000, "the draft request");
  await app.type(replyBox, "typed while drafting");
  await ollama.release();
  await app.waitFor(
    `return document.querySelector('[data-testid="quick-reply"] [role="status"]')?.textContent.startsWith('The draft was not inserted')`,
  );
  assert.equal(await replyValue(), "typed while drafting");
  await app.click(readerButton("Insert below"));
  assert.equal(await replyValue(), "typed while drafting\n\n" + draftAnswer);
  assert.equal(await replyStatus(), null);
});

test("a composer answer whose body stalls ends, and the typed Body stays editable", async (t) => {
  t.after(() => ollama.configure({ shape: "normal" }));
  await ollama.configure({ shape: "stall" });
  await app.click('[title="Compose New Email (C)"]');
  await app.waitFor(`return !!document.querySelector('${composerCss}')`);
  const body = 'textarea[aria-label="Message body"]';
  const typed = "Dear Ada, words the stalled model must not take.";
  await app.type(body, typed);
  await app.click('[title="Draft or polish with local Ollama model"]');
  await app.click(`//button[contains(., "Enhance Phrasing & Clarity")]`);
  await app.waitFor(`return document.querySelector('${body}').readOnly`);
  // The whole request's limit is 60 s; the strip says no model answered.
  await app.waitFor(
    `return document.querySelector('${composerCss} [role="alert"]')?.textContent.includes('No AI model answered')`,
    90_000,
  );
  assert.equal(await app.execute(`return document.querySelector('${body}').value`), typed);
  assert.equal(await app.execute(`return document.querySelector('${body}').readOnly`), false);
});
