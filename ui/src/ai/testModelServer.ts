// For the page's tests: model stand-ins on 127.0.0.1, a configuration that reaches no
// server at all, and a clock that skips the simulation's wait. Each test's servers
// are closed after it, also when it fails.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach } from 'vitest';
import { setAiClock, simulationDelayMs } from './client';
import { defaultAiConfig } from './providers';
import type { AiConfig } from './types';

/** Nothing listens on port 9 of the loopback: every call is simulated. */
export const offlineAiConfig: AiConfig = { ...defaultAiConfig, host: 'http://127.0.0.1:9' };

export type StandInHandler = (req: IncomingMessage, res: ServerResponse) => void;
type Handler = StandInHandler;

/** A handler that answers every request with one JSON value. */
export const answerJson =
  (value: unknown): Handler =>
  (req, res) => {
    req.resume();
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(value));
  };

/** Registers the hooks in the calling suite; `start` answers a stand-in's base address. */
export function modelStandIns(): { start: (handler: Handler) => Promise<string> } {
  const servers: Server[] = [];
  beforeEach(() =>
    setAiClock({ setTimeout: (fn, ms) => setTimeout(fn, ms === simulationDelayMs ? 0 : ms) }),
  );
  afterEach(async () => {
    setAiClock();
    for (const server of servers.splice(0)) {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
  });
  return {
    async start(handler) {
      const server = createServer(handler);
      servers.push(server);
      await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
      return 'http://127.0.0.1:' + (server.address() as AddressInfo).port;
    },
  };
}
