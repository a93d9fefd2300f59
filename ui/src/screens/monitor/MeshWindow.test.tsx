import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { MeshNode, MeshStatus } from '../../bridge/types';

const probeMesh = vi.fn<() => Promise<MeshStatus | null>>();
vi.mock('../../bridge/commands', () => ({ probeMesh: () => probeMesh() }));

const { default: MeshWindow } = await import('./MeshWindow');
const { meshFallbackNodes } = await import('./meshTables');

const node = (id: string, category: string, online: boolean, latency: number | null): MeshNode => ({
  id,
  name: `Node ${id}`,
  subtitle: 'sub',
  category,
  endpoint: `127.0.0.1:${id.length}`,
  online,
  latency_ms: latency,
});

const pills = () => screen.getAllByTestId('mesh-node-pill').map((p) => p.textContent);
const flush = () => act(async () => {});

beforeEach(() => probeMesh.mockReset());
afterEach(() => vi.useRealTimers());

describe('the service monitor', () => {
  it('shows the sample figures, marked as not measured, while no probe answers', async () => {
    probeMesh.mockResolvedValue(null);
    render(<MeshWindow darkMode isOpen onClose={() => {}} initialTab="mesh" />);
    await flush();
    expect(screen.getByTestId('mesh-rss').textContent).toBe('28.4 MB');
    expect(screen.getByTestId('mesh-online').textContent).toBe('6 / 22 Online');
    expect(screen.getByTestId('mesh-not-measured')).toBeTruthy();
    const expected = meshFallbackNodes.map((_, i) =>
      [1, 2, 10, 18, 21, 22].includes(i + 1) ? '1 ms' : 'Standby',
    );
    expect(pills()).toEqual(expected);
    fireEvent.click(screen.getByText('Probe Mesh Live'));
    await flush();
    expect(probeMesh).toHaveBeenCalledTimes(2);
    expect(screen.getByTestId('mesh-online').textContent).toBe('6 / 22 Online');
  });

  it('shows a live status whole: its nodes, groups, latencies and one-decimal memory', async () => {
    probeMesh.mockResolvedValue({
      rss_mb: 30,
      online_count: 2,
      total_count: 3,
      nodes: [
        node('a', 'Zeta', true, 0),
        node('bb', 'Alpha', true, null),
        node('ccc', 'Zeta', false, null),
      ],
    });
    render(<MeshWindow darkMode={false} isOpen onClose={() => {}} />);
    await flush();
    expect(screen.getByTestId('mesh-rss').textContent).toBe('30.0 MB');
    expect(screen.getByTestId('mesh-online').textContent).toBe('2 / 3 Online');
    expect(screen.queryByTestId('mesh-not-measured')).toBeNull();
    expect(pills()).toEqual(['0 ms', 'Standby', '1 ms']);
    expect(screen.getAllByRole('heading', { level: 3 }).map((h) => h.textContent?.trim())).toEqual([
      'Zeta',
      'Alpha',
    ]);
  });

  it('keeps the last live figures after a failed probe and says they are old', async () => {
    probeMesh.mockResolvedValueOnce({
      ...{ rss_mb: 12.34, online_count: 0, total_count: 1 },
      nodes: [node('a', 'X', false, null)],
    });
    render(<MeshWindow darkMode isOpen onClose={() => {}} />);
    await flush();
    probeMesh.mockRejectedValueOnce('probe failed');
    fireEvent.click(screen.getByText('Probe Mesh Live'));
    await flush();
    expect(screen.getByTestId('mesh-rss').textContent).toBe('12.3 MB');
    expect(screen.getByTestId('mesh-not-measured').textContent).toMatch(/last probe failed/i);
    expect(screen.getByText('Probe Mesh Live')).toBeTruthy();
  });

  it('says "Copied!" only for a write that went through, for 2 s after the first press', async () => {
    probeMesh.mockResolvedValue(null);
    vi.useFakeTimers();
    const writeText = vi.fn<(t: string) => Promise<void>>().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<MeshWindow darkMode isOpen onClose={() => {}} initialTab="build-manifest" />);
    await flush();
    fireEvent.click(screen.getByText('Copy Code'));
    await flush();
    expect(writeText.mock.calls[0][0]).toMatch(/^cmake_minimum_required/);
    expect(screen.getByText('Copied!')).toBeTruthy();
    act(() => vi.advanceTimersByTime(1500));
    fireEvent.click(screen.getByText('Copied!'));
    await flush();
    act(() => vi.advanceTimersByTime(500));
    expect(screen.queryByText('Copied!')).toBeNull();

    writeText.mockRejectedValue(new Error('denied'));
    act(() => vi.advanceTimersByTime(5000));
    fireEvent.click(screen.getByText('Copy Code'));
    await flush();
    expect(screen.queryByText('Copied!')).toBeNull();
  });
});

describe('the hardware tab', () => {
  it('calls its table a reference configuration and gives this machine its own figure', async () => {
    probeMesh.mockResolvedValue(null);
    const threads = vi.spyOn(navigator, 'hardwareConcurrency', 'get').mockReturnValue(8);
    render(<MeshWindow darkMode isOpen onClose={() => {}} initialTab="hardware" />);
    await flush();
    expect(screen.getByTestId('hardware-intro').textContent).toBe(
      'A reference configuration for running the local engines of the mesh, not a reading of this machine (this machine has 8 processor threads).',
    );
    threads.mockRestore();
  });
});
