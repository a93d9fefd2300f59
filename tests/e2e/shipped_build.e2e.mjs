// The shipped executable (build/pendrel, beside the test build) accepts no
// WebDriver automation, while the test build does.
//   node tests/e2e/shipped_build.e2e.mjs <pendrel-test>
import assert from "node:assert/strict";
import { dirname, join } from "node:path";
import { test } from "node:test";

import { launchApp } from "../support/webdriver.mjs";

const testBuild = process.argv[2];
const shipped = join(dirname(testBuild), "pendrel");

test("WebDriver gets a session from the test build only", async () => {
  const started = Date.now();
  const app = await launchApp({ binary: testBuild });
  const accepted = Date.now() - started;
  await app.close();
  // Five times what the test build needed, and at least 10 s: a session that
  // has not come by then is refused.
  const limit = Math.max(10_000, 5 * accepted);
  await assert.rejects(launchApp({ binary: shipped, sessionLimitMs: limit }), /session not created/);
});
