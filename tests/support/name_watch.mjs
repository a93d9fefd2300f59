// A resolver and a listener that record every attempt the program makes to reach the
// names given: a DNS stand-in on 127.0.0.1:53 answers them with 127.0.0.2 (any other
// name: no such domain) and notes every question; TCP listeners on 127.0.0.2 ports 80
// and 443 note every connection. The program sees the stand-in through a resolv.conf
// of its own, bind-mounted in a mount namespace around it (`wrap`), so nothing of the
// machine changes. Only inside the private network namespace of the tests: there the
// listeners' address is also put on the loopback interface, since a namespace with no
// address but 127.0.0.1 has the engine's resolver give up on every name unasked
// (getaddrinfo's AI_ADDRCONFIG).
import { execFileSync } from "node:child_process";
import dgram from "node:dgram";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

const answerAddress = [127, 0, 0, 2];

// The question's name and type, and where the question ends.
function question(msg) {
  const labels = [];
  let i = 12;
  while (i < msg.length && msg[i] !== 0) {
    labels.push(msg.subarray(i + 1, i + 1 + msg[i]).toString("latin1"));
    i += msg[i] + 1;
  }
  const end = i + 5;
  return { name: labels.join(".").toLowerCase(), type: msg.readUInt16BE(i + 1), end };
}

function answer(msg, known) {
  const q = question(msg);
  const header = Buffer.from(msg.subarray(0, 12));
  const withA = known && q.type === 1;
  header.writeUInt16BE(0x8180 | (known ? 0 : 3), 2); // response, recursion available; NXDOMAIN when unknown
  header.writeUInt16BE(1, 4);
  header.writeUInt16BE(withA ? 1 : 0, 6);
  header.writeUInt16BE(0, 8);
  header.writeUInt16BE(0, 10);
  const parts = [header, msg.subarray(12, q.end)];
  if (withA) parts.push(Buffer.from([0xc0, 12, 0, 1, 0, 1, 0, 0, 0, 5, 0, 4, ...answerAddress]));
  return Buffer.concat(parts);
}

/** `names`: a test of a (lower-case) host name: true for the names to answer and watch. */
export async function startNameWatch(names) {
  const links = execFileSync("ip", ["-o", "link"], { encoding: "utf8" }).trim().split("\n");
  if (links.length !== 1 || !/: lo:/.test(links[0])) {
    throw new Error("the name watch runs only in the tests' private network namespace: " + links.join(" | "));
  }
  execFileSync("ip", ["addr", "replace", answerAddress.join(".") + "/32", "dev", "lo"]);
  const questions = [];
  const connections = [];
  const dns = dgram.createSocket("udp4");
  dns.on("message", (msg, from) => {
    if (msg.length < 17) return;
    const q = question(msg);
    const known = names(q.name);
    if (known) questions.push(q.name);
    dns.send(answer(msg, known), from.port, from.address);
  });
  await new Promise((resolve, reject) => {
    dns.once("error", reject);
    dns.bind(53, "127.0.0.1", resolve);
  });
  const listeners = await Promise.all(
    [80, 443].map(
      (port) =>
        new Promise((resolve, reject) => {
          const server = createServer((socket) => {
            connections.push(port);
            socket.destroy();
          });
          server.once("error", reject);
          server.listen(port, answerAddress.join("."), () => resolve(server));
        }),
    ),
  );
  const dir = mkdtempSync(join(tmpdir(), "pendrel-resolv-"));
  const resolv = join(dir, "resolv.conf");
  writeFileSync(resolv, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
  return {
    questions: () => [...questions],
    connections: () => [...connections],
    // The argv prefix that runs a program with this resolver.
    wrap: [
      "unshare", "--mount", "--propagation", "private", "--",
      "sh", "-c", 'mount --bind "$0" /etc/resolv.conf && exec "$@"', resolv,
    ],
    async stop() {
      dns.close();
      await Promise.all(listeners.map((s) => new Promise((r) => s.close(r))));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
