// The contacts view's vCard import on three hostile files: a 5 MB card whose NOTE is
// folded over about 70,000 lines, a card with one 5,000,000-character name line, and
// a 10 MB file of 100,000 small cards. For each it prints the whole import's time and
// the longest slice of work between two pauses (what the page could not answer for),
// median of a few runs. Loads the page's own module through Vite, in Node's engine.
// Prints figures only.
//   node bench/vcard_import.mjs [runs]
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";

const ui = join(dirname(fileURLToPath(import.meta.url)), "..", "ui");
const { createServer } = await import(createRequire(join(ui, "package.json")).resolve("vite"));
const runs = Number(process.argv[2] ?? 5);

const crlf = (...lines) => lines.join("\r\n") + "\r\n";
const note = "All the minutes of the planning meetings of the year, word for word. ".repeat(75_000);
const fixtures = [
  [
    "5 MB card, NOTE folded over ~70,000 lines",
    crlf("BEGIN:VCARD", "VERSION:3.0", "FN:Folded Note", "EMAIL:note@example.org", "NOTE:" + note.match(/.{1,74}/g).join("\r\n "), "END:VCARD"),
  ],
  [
    "card with a 5,000,000-character name line",
    crlf("BEGIN:VCARD", "VERSION:3.0", "FN:" + "Longname ".repeat(555_556).slice(0, 5_000_000), "END:VCARD"),
  ],
  [
    "10 MB file of 100,000 small cards",
    Array.from({ length: 100_000 }, (_, i) =>
      crlf("BEGIN:VCARD", "VERSION:3.0", `FN:Person ${i}`, `EMAIL:person.${i}@example.org`, "END:VCARD"),
    ).join(""),
  ],
];

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true }, appType: "custom" });
try {
  const { importVCards } = await server.ssrLoadModule("/src/screens/contacts/vcardRead.ts");
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  for (const [label, text] of fixtures) {
    const totals = [];
    const longest = [];
    let found = 0;
    for (let r = 0; r < runs; r++) {
      let last = performance.now();
      let worst = 0;
      const pause = () =>
        new Promise((resolve) => {
          worst = Math.max(worst, performance.now() - last);
          setTimeout(() => {
            last = performance.now();
            resolve();
          }, 0);
        });
      const t0 = performance.now();
      const got = await importVCards(text, Date.now(), { pause });
      totals.push(performance.now() - t0);
      longest.push(Math.max(worst, performance.now() - last));
      found = got.contacts.length;
    }
    console.log(
      `${label} (${(text.length / 1e6).toFixed(1)} million characters, ${found} contacts): ` +
        `import ${median(totals).toFixed(0)} ms, longest slice ${median(longest).toFixed(1)} ms (median of ${runs})`,
    );
  }
} finally {
  await server.close();
}
