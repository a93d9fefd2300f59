// The vCard import in the real window: each hostile file (a 5 MB card whose NOTE is
// folded over ~70,000 lines, a card with one 5,000,000-character name line, 100,000
// small cards) is chosen in the contacts view's file input, and WebDriver round trips
// to the page are timed back to back until its contacts are listed, and 3 s more. The
// longest says how long the window could not answer. Prints figures only.
//   tests/support/app_harness_session.sh node bench/vcard_import_app.mjs build/pendrel-test
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

import { launchApp } from "../tests/support/webdriver.mjs";

const binary = resolve(process.argv[2] ?? "build/pendrel-test");
const crlf = (...lines) => lines.join("\r\n") + "\r\n";
const note = "All the minutes of the planning meetings of the year, word for word. ".repeat(75_000);
const fixtures = [
  ["folded-note.vcf", "Folded Note", crlf("BEGIN:VCARD", "VERSION:3.0", "FN:Folded Note", "EMAIL:note@example.org", "NOTE:" + note.match(/.{1,74}/g).join("\r\n "), "END:VCARD")],
  ["long-name.vcf", "Longname", crlf("BEGIN:VCARD", "VERSION:3.0", "FN:" + "Longname ".repeat(555_556).slice(0, 5_000_000), "END:VCARD")],
  [
    "many-cards.vcf",
    "Person 0",
    Array.from({ length: 100_000 }, (_, i) => crlf("BEGIN:VCARD", "VERSION:3.0", `FN:Person ${i}`, `EMAIL:person.${i}@example.org`, "END:VCARD")).join(""),
  ],
];

const home = mkdtempSync(join(tmpdir(), "pendrel-bench-vcard-"));
const app = await launchApp({ binary, home, sessionLimitMs: 120_000 });
try {
  await app.waitForStartupWork();
  await app.click('[title="Contacts (3)"]');
  await app.waitFor(`return document.querySelector('[data-testid="vcard-file-input"]')`);
  for (const [name, first, text] of fixtures) {
    const file = join(home, name);
    writeFileSync(file, text);
    const t0 = Date.now();
    await app.type('[data-testid="vcard-file-input"]', file);
    const done = `return (document.querySelector('[data-testid="contact-name"]')?.textContent ?? '').startsWith(${JSON.stringify(first)})`;
    const trips = [];
    let doneAt = null;
    while (Date.now() - t0 < 120_000) {
      const s = Date.now();
      const value = await app.execute(done).catch(() => false);
      trips.push(Date.now() - s);
      if (value && doneAt === null) doneAt = Date.now();
      if (doneAt !== null && Date.now() - doneAt > 3000) break;
    }
    const listed = await app.execute(`return document.querySelectorAll('[data-testid="contact-row"]').length`);
    console.log(
      `${name.padEnd(16)} ${(text.length / 1e6).toFixed(1)} million characters: listed after ` +
        `${doneAt === null ? "never" : ((doneAt - t0) / 1000).toFixed(1) + " s"}, longest round trip ` +
        `${Math.max(...trips)} ms of ${trips.length}, ${trips.filter((t) => t > 200).length} over 200 ms; ` +
        `${listed} rows drawn`,
    );
  }
} finally {
  await app.close();
  rmSync(home, { recursive: true, force: true });
}
