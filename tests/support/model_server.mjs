// Starts the AI model stand-in (node/model_server.mjs) for a test and talks to
// its control routes. The stand-in ends by itself when the test process ends.
//   const model = await startModelServer({ reply: "Hi", cors: false });   // port: a free one unless given
//   model.base                     "http://127.0.0.1:{port}"
//   await model.requests()         [{ method, path, headers, body, json }]
//   await model.configure({ reply: "Other" }); await model.clear(); model.close();
//   await model.configure({ hold: true }); … await model.release();   answers held back go
import { spawn } from "node:child_process";
import { fileURLToPath } from "node:url";

const script = fileURLToPath(new URL("./node/model_server.mjs", import.meta.url));

export async function startModelServer({ cors = true, reply, key, models, port: fixedPort, limitMs = 10_000 } = {}) {
  const args = [script];
  if (fixedPort !== undefined) args.push("--port", String(fixedPort));
  if (!cors) args.push("--no-cors");
  if (reply !== undefined) args.push("--reply", reply);
  if (key !== undefined) args.push("--key", key);
  if (models !== undefined) args.push("--models", models.join(","));
  const child = spawn(process.execPath, args, { stdio: ["pipe", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("model stand-in did not start")), limitMs);
    let seen = "";
    child.stdout.on("data", (d) => {
      seen += d;
      const m = seen.match(/^ready (\d+)$/m);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error("model stand-in exited: " + code));
    });
  });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const r = await fetch(base + path, {
      method,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(limitMs),
    });
    if (!r.ok) throw new Error(`model stand-in ${method} ${path}: ${r.status}`);
    return r.headers.get("content-type")?.includes("json") ? r.json() : r.text();
  };
  return {
    port,
    base,
    requests: () => call("GET", "/__requests"),
    clear: () => call("DELETE", "/__requests"),
    configure: (patch) => call("POST", "/__config", patch),
    release: () => call("POST", "/__release"),
    close: () => child.stdin.end(),
  };
}
