// The real executable (test build) through WebDriver: window "main", the
// embedded page under its policy, and the bridge with its per-start key.
//   node tests/e2e/shell_bridge.e2e.mjs <path to pendrel-test>
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { ELEMENT, launchApp } from "../support/webdriver.mjs";

const binary = process.argv[2];
let app;
const workspaceFile = () => join(app.home, ".local/share/com.kestlesoft.pendrel/workspace.json");

before(async () => {
  app = await launchApp({ binary });
  // The tests below save and read back workspace.json themselves.
  await app.waitForStartupWork();
});
after(async () => {
  await app?.close();
});

test("window main opens at 1280x800 with the page rendered", async () => {
  assert.equal(await app.title(), "Kestle Pendrel");
  const rect = await app.rect();
  assert.equal(rect.width, 1280);
  assert.equal(rect.height, 800);
  await app.waitFor("return document.getElementById('root')?.childNodes.length > 0");
  assert.equal(await app.execute("return location.href"), "pendrel://app/index.html");
});

test("the page draws in its own font faces, with no network to fetch any", async () => {
  // This run has loopback only: every face comes from the page itself.
  const faces = await app.execute(`return [...document.fonts]
    .filter((f) => f.status === "loaded").map((f) => f.family.replaceAll('"', "") + " " + f.weight)`);
  for (const face of ["Plus Jakarta Sans 400", "Plus Jakarta Sans 500", "Plus Jakarta Sans 600",
    "Plus Jakarta Sans 700", "JetBrains Mono 400"]) {
    assert.ok(faces.includes(face), `${face} not loaded: ${faces}`);
  }
  assert.equal(await app.execute(`return document.fonts.check('600 13px "Plus Jakarta Sans"')`), true);
  assert.match(await app.execute("return getComputedStyle(document.body).fontFamily"), /^"?Plus Jakarta Sans"?,/);
});

test("the window does not shrink below 960x600", async () => {
  await app.setRect({ width: 500, height: 300 });
  const rect = await app.rect();
  assert.ok(rect.width >= 960 && rect.height >= 600, JSON.stringify(rect));
  await app.setRect({ width: 1280, height: 800 });
});

test("both global names carry the same bridge object", async () => {
  const r = await app.execute(
    "return [typeof window.__PENDREL_IPC__?.invoke, window.__PENDREL_IPC__ === window.__PENDREL_BRIDGE__]",
  );
  assert.deepEqual(r, ["function", true]);
});

test("save then load round-trips through workspace.json", async () => {
  const doc = JSON.stringify({ accounts: [], emails: [{ id: "msg-1", subject: "Grüße \u2603" }] });
  assert.deepEqual(await app.invoke("save_workspace_state", { stateJson: doc }), { ok: true, value: true });
  assert.equal(readFileSync(workspaceFile(), "utf8"), doc);
  assert.deepEqual(await app.invoke("load_workspace_state", {}, "__PENDREL_BRIDGE__"), { ok: true, value: doc });
});

test("a stored document with a huge text comes back with that text apart, whole", async () => {
  // More than the 512 KiB that stay in the document: escapes, non-ASCII and a pair.
  const body = "line \"one\"\n\u00e9\u2603\u{1F600}".repeat(60000);
  const doc = JSON.stringify({ emails: [{ id: "msg-1", bodyText: body, subject: "Grüße" }], tasks: [] });
  assert.deepEqual(await app.invoke("save_workspace_state", { stateJson: doc }), { ok: true, value: true });
  const back = await app.invoke("load_workspace_state", {});
  assert.equal(back.ok, true);
  const { document, texts } = back.value;
  assert.equal(document, JSON.stringify({ emails: [{ id: "msg-1", bodyText: null, subject: "Grüße" }], tasks: [] }));
  assert.deepEqual(texts, [[["emails", 0, "bodyText"], body]]);
});

test("argument failures and unknown names come back as the rejection text", async () => {
  assert.deepEqual(await app.invoke("Load_workspace_state", {}), {
    ok: false,
    error: "Command Load_workspace_state not found",
  });
  assert.deepEqual(await app.invoke("save_workspace_state", {}), {
    ok: false,
    error:
      "invalid args `stateJson` for command `save_workspace_state`: command save_workspace_state missing required key stateJson",
  });
});

// Posts straight to the message handler, as any script in any frame could.
const postRaw = `const [message, done] = arguments;
  window.webkit.messageHandlers.pendrel.postMessage(message)
    .then((v) => done({ settled: "resolved", v }), (e) => done({ settled: "rejected", e: String(e) }));`;

test("a message without the per-start key gets no service", async () => {
  const before = readFileSync(workspaceFile(), "utf8");
  for (const message of [
    '\n"save_workspace_state"\n{"stateJson":"{}"}',
    '0000000000000000000000000000000000000000000000000000000000000000\n"save_workspace_state"\n{"stateJson":"{}"}',
    JSON.stringify({ cmd: "save_workspace_state", args: { stateJson: "{}" } }),
  ]) {
    const r = await app.executeAsync(postRaw, [message]);
    assert.equal(r.settled, "rejected", message);
  }
  assert.equal(readFileSync(workspaceFile(), "utf8"), before);
});

test("a sandboxed frame with scripts allowed has no bridge and is refused", async () => {
  await app.execute(`const f = document.createElement("iframe");
    f.id = "sandboxed"; f.setAttribute("sandbox", "allow-scripts"); f.srcdoc = "<p>mail</p>";
    document.body.appendChild(f);`);
  await app.waitFor("return document.getElementById('sandboxed').contentDocument === null");
  const frame = await app.find("#sandboxed");
  await app.switchToFrame({ [ELEMENT]: frame[ELEMENT] });
  try {
    const seen = await app.execute(
      "return [typeof window.__PENDREL_IPC__, typeof window.__PENDREL_BRIDGE__, typeof window.webkit?.messageHandlers?.pendrel?.postMessage]",
    );
    // The handler is reachable from here, which is why every call needs the key.
    assert.deepEqual(seen, ["undefined", "undefined", "function"]);
    const r = await app.executeAsync(postRaw, ['\n"save_workspace_state"\n{"stateJson":"sandbox"}']);
    assert.equal(r.settled, "rejected");
  } finally {
    await app.switchToTop();
  }
  assert.notEqual(readFileSync(workspaceFile(), "utf8"), "sandbox");
});

test("an inline script and evaluated strings do not run", async () => {
  const r = await app.executeAsync(`const done = arguments[0];
    let violation = null;
    document.addEventListener("securitypolicyviolation", (e) => (violation = e.violatedDirective), { once: true });
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.head.appendChild(s);
    let evaluated;
    try { evaluated = new Function("return 1")(); } catch (e) { evaluated = e.name; }
    setTimeout(() => done([window.__inlineRan === true, violation, evaluated]), 200);`);
  assert.equal(r[0], false);
  assert.match(String(r[1]), /script-src/);
  assert.equal(r[2], "EvalError");
});

test("page responses carry the policy; unknown paths have no content", async () => {
  const r = await app.executeAsync(`const done = arguments[0];
    Promise.all([fetch("/index.html"), fetch("/no-such-file.js"), fetch("/favicon.svg")]).then(async ([a, b, c]) =>
      done([a.status, a.headers.get("content-security-policy"), a.headers.get("content-type"),
            b.status, (await b.text()).length, c.headers.get("content-type")]),
      (e) => done(String(e)));`);
  assert.equal(r[0], 200);
  assert.match(r[1], /script-src 'self'/);
  assert.doesNotMatch(r[1], /unsafe-eval/);
  assert.match(r[2], /^text\/html/);
  assert.equal(r[3], 404);
  assert.equal(r[4], 0);
  assert.equal(r[5], "image/svg+xml");
  assert.ok(existsSync(workspaceFile()));
});

test("a large document and odd arguments cross the bridge intact", async () => {
  const big = await app.executeAsync(`const done = arguments[0];
    const doc = JSON.stringify({ emails: Array.from({ length: 4000 }, (_, i) => ({ id: "msg-" + i, body: "\\u00e9\\n\\"".repeat(300) })) });
    window.__PENDREL_IPC__.invoke("save_workspace_state", { stateJson: doc })
      .then(() => window.__PENDREL_IPC__.invoke("load_workspace_state"))
      .then((back) => done([doc.length, back === doc]), (e) => done(["rejected", String(e)]));`);
  assert.ok(big[0] > 4_000_000, String(big[0]));
  assert.equal(big[1], true);
  const odd = await app.executeAsync(`const done = arguments[0];
    const cyclic = {}; cyclic.self = cyclic;
    const settle = (p) => p.then((v) => ["resolved", v], (e) => ["rejected", typeof e, String(e)]);
    Promise.all([
      settle(window.__PENDREL_IPC__.invoke("save_workspace_state", cyclic)),
      settle(window.__PENDREL_IPC__.invoke("save_workspace_state", () => 1)),
      settle(window.__PENDREL_IPC__.invoke("bad\\nname", {})),
    ]).then(done);`);
  assert.equal(odd[0][0], "rejected");
  assert.equal(odd[0][1], "string");
  assert.deepEqual(odd[1], [
    "rejected", "string",
    "invalid args `stateJson` for command `save_workspace_state`: command save_workspace_state missing required key stateJson",
  ]);
  assert.deepEqual(odd[2], ["rejected", "string", "Command bad\nname not found"]);
});

test("a text sent in slices arrives whole, from a string or from pieces made as it goes", async () => {
  // One slice holds 524,288 characters: a surrogate pair is put across each boundary.
  const r = await app.executeAsync(`const done = arguments[0];
    const pair = "\\u{1F600}";
    const plain = "y".repeat(524287) + pair + "\\u00e9".repeat(600000) + pair;
    function* pieces() {
      yield "{";
      yield "x".repeat(524286);
      yield pair;
      yield "";
      yield "\\uD83D";
      yield "\\uDE00z";
      yield "\\n".repeat(1200000);
      for (let i = 0; i < 3000; i++) yield '"r' + i + '",';
      yield "}";
    }
    const whole = [...pieces()].join("");
    const settle = (p) => p.then((v) => ["resolved", v], (e) => ["rejected", typeof e, String(e)]);
    (async () => {
      const out = [];
      out.push(await settle(window.__PENDREL_IPC__.invoke("save_workspace_state", { stateJson: plain })));
      out.push(plain);
      out.push(await settle(window.__PENDREL_IPC__.invoke("save_workspace_state", { stateJson: pieces() })));
      out.push(whole);
      return out;
    })().then(done, (e) => done(String(e)));`);
  // The driver hands both texts back, so the file can be compared with each.
  assert.deepEqual(r[0], ["resolved", true]);
  assert.ok(r[1].length > 1_000_000);
  assert.deepEqual(r[2], ["resolved", true]);
  assert.equal(readFileSync(workspaceFile(), "utf8"), r[3]);
  assert.ok(r[3].length > 1_700_000, String(r[3].length));
  assert.ok(r[3].includes("x\u{1F600}\u{1F600}z\n"));

  const plainBack = await app.executeAsync(`const done = arguments[0];
    const plain = "y".repeat(524287) + "\\u{1F600}" + "\\u00e9".repeat(600000) + "\\u{1F600}";
    window.__PENDREL_IPC__.invoke("save_workspace_state", { stateJson: plain })
      .then(() => window.__PENDREL_IPC__.invoke("load_workspace_state"))
      .then((back) => done(back === plain), (e) => done(String(e)));`);
  assert.equal(plainBack, true);

  // A piece that is no text ends the call before it is made; nothing is written.
  const before = readFileSync(workspaceFile(), "utf8");
  const bad = await app.executeAsync(`const done = arguments[0];
    function* pieces() { yield "a".repeat(600000); yield 42; }
    window.__PENDREL_IPC__.invoke("save_workspace_state", { stateJson: pieces() })
      .then((v) => done(["resolved", v]), (e) => done(["rejected", typeof e, String(e)]));`);
  assert.deepEqual(bad, ["rejected", "string", "A piece of a text argument is not a string"]);
  assert.equal(readFileSync(workspaceFile(), "utf8"), before);

  // Slices, like calls, need the per-start key.
  const forged = await app.executeAsync(postRaw, [["0".repeat(64), null, 1, 0, ["{}"]]]);
  assert.equal(forged.settled, "rejected");
});

test("a top frame showing any other origin never receives the bridge", async () => {
  try {
    await app.call("POST", "/url", { url: "data:text/html,<p>elsewhere</p>" });
    assert.deepEqual(await app.execute("return [location.protocol, typeof window.__PENDREL_IPC__, typeof window.__PENDREL_BRIDGE__]"), [
      "data:", "undefined", "undefined",
    ]);
  } finally {
    await app.call("POST", "/url", { url: "pendrel://app/index.html" });
  }
  assert.equal(await app.execute("return typeof window.__PENDREL_IPC__"), "object");
});
