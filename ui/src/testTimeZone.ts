// For tests that set TZ per case (Node reads it again whenever it changes): puts the
// zone the run started with back after each test, leaving TZ unset when it was unset
// (assigning undefined would set the text "undefined").

import { afterEach } from 'vitest';

export function restoreTimeZoneAfterEach(): void {
  const saved = process.env.TZ;
  afterEach(() => {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  });
}
