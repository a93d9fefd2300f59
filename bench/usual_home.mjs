// A new home as the usual start finds it: the font filter that the first start writes is
// already there, with the content that start writes (an empty or foreign file would make
// every fontconfig reader of the run report an error and take another path), so no
// start of a bench waits for fc-cache unless it is meant to.
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { FONT_FILTER, FONT_FILTER_PATH } from "../tests/support/font_filter.mjs";

export function usualHome(prefix) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const file = join(home, FONT_FILTER_PATH);
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, FONT_FILTER);
  return home;
}
