// @vitest-environment node
// The page's sample rows and the native probe's node table are two copies of one
// list; this reads the native table from its source and checks they agree row by row.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { fallbackMeshStatus, meshFallbackNodes, orchestratorEndpoint } from './meshTables';

const source = readFileSync(
  fileURLToPath(new URL('../../../../src/monitor/mesh_node_table.cpp', import.meta.url)),
  'utf8',
);

function nativeRows() {
  const constants = new Map(
    [...source.matchAll(/constexpr const char\* (k\w+) = "([^"]*)";/g)].map((m) => [m[1], m[2]]),
  );
  const endpoint = /static const std::string endpoint = "([^"]*)";/.exec(source)?.[1];
  const rows = [
    ...source.matchAll(
      /row\((?:"([^"]*)"|kOrchestratorId),\s*"([^"]*)",\s*((?:"[^"]*"\s*\+?\s*|orchestrator_endpoint\(\)\s*\+?\s*)+),\s*(k\w+),\s*(\d+)\)/g,
    ),
  ];
  return {
    endpoint,
    rows: rows.map((m) => ({
      id: m[1] ?? 'orchestrator',
      name: m[2],
      subtitle: m[3]
        .split('+')
        .map((part) => part.trim())
        .map((part) => (part === 'orchestrator_endpoint()' ? endpoint : JSON.parse(part)))
        .join(''),
      category: constants.get(m[4]),
      endpoint: `127.0.0.1:${m[5]}`,
    })),
  };
}

describe('the sample rows of the service monitor', () => {
  it('mirror the native node table row by row', () => {
    const native = nativeRows();
    expect(native.rows).toHaveLength(22);
    expect(orchestratorEndpoint).toBe(native.endpoint);
    const expected = native.rows.map((row) =>
      row.id === 'orchestrator'
        ? { ...row, endpoint: orchestratorEndpoint, subtitle: row.subtitle.replace(/ \(.*\)$/, '') }
        : row,
    );
    expect(
      meshFallbackNodes.map(({ id, name, subtitle, category, endpoint }) => ({
        id,
        name,
        subtitle,
        category,
        endpoint,
      })),
    ).toEqual(expected);
  });

  it('count six of 22 online at 28.4 MB', () => {
    expect(fallbackMeshStatus).toMatchObject({ rss_mb: 28.4, online_count: 6, total_count: 22 });
    expect(meshFallbackNodes.filter((n) => n.online).map((n) => n.latency_ms)).toEqual([
      1, 1, 1, 1, 1, 1,
    ]);
  });
});
