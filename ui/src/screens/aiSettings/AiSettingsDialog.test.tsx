// The dialog against a real Ollama-format stand-in on 127.0.0.1 and a port nothing
// listens on: what its chip, result line and model list say after each test.
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { expect, it } from 'vitest';
import { defaultAiConfig, fallbackModels } from '../../ai/providers';
import { answerJson, modelStandIns } from '../../ai/testModelServer';
import type { AiConfig } from '../../ai/types';
import AiSettingsDialog from './AiSettingsDialog';

const standIns = modelStandIns();
const modelServer = (names: string[]) =>
  standIns.start(answerJson({ models: names.map((name) => ({ name })) }));

const openDialog = (config: AiConfig) =>
  render(
    <AiSettingsDialog
      darkMode={false}
      isOpen
      onClose={() => {}}
      config={config}
      onUpdateConfig={() => {}}
      onSelectModel={() => {}}
    />,
  );

const chip = () => screen.getByTestId('ai-status-chip').textContent;
const cards = () =>
  screen.getAllByTestId('model-card').map((c) => within(c).getAllByText(/./)[0].textContent);

it('after a failed test the chip and the list say so, whatever the live settings say', async () => {
  const base = await modelServer(['standin-llama:8b']);
  // The live settings still say connected, to the stand-in, with its model armed.
  const config: AiConfig = {
    ...defaultAiConfig,
    host: base,
    isConnected: true,
    latencyMs: 95,
    selectedModel: 'standin-llama:8b',
  };
  // Typing through user-event is slow on a loaded machine; the probes wait for nothing.
  const user = userEvent.setup({ delay: null });
  openDialog(config);
  // The test run on opening reaches the stand-in and lists its one model, armed.
  await waitFor(
    () =>
      expect(screen.getByTestId('ai-test-result').textContent).toMatch(
        /^Successfully reached Ollama at .* \(\d+ms ping\)\. Detected 1 model\.$/,
      ),
    { timeout: 10_000 },
  );
  expect(chip()).toMatch(/^Connected \(\d+ms\)$/);
  expect(cards()).toStrictEqual(['standin-llama:8b']);
  expect(screen.getByTestId('model-card').textContent).toContain('Armed');

  const endpoint = screen.getByLabelText('Endpoint Base URL');
  await user.clear(endpoint);
  await user.type(endpoint, 'http://127.0.0.1:9');
  await user.click(screen.getByText('Test Connection'));
  await waitFor(
    () =>
      expect(screen.getByTestId('ai-test-result').textContent).toMatch(
        /^Could not connect to http:\/\/127\.0\.0\.1:9 /,
      ),
    { timeout: 10_000 },
  );
  expect(chip()).toBe('Ready (Simulation Fallback)');
  expect(cards()).toStrictEqual(fallbackModels.map((m) => m.name));
  expect(screen.queryByText('Armed')).toBeNull();
});

it('a server that lists no models is said to, and the fallbacks show as fallbacks', async () => {
  const base = await modelServer([]);
  openDialog({ ...defaultAiConfig, host: base });
  await waitFor(
    () =>
      expect(screen.getByTestId('ai-test-result').textContent).toMatch(
        /^Successfully reached Ollama at .* \(\d+ms ping\)\. The server lists no models\.$/,
      ),
    { timeout: 10_000 },
  );
  expect(screen.getByText('Fallback Models, not listed by a server (3)')).toBeInTheDocument();
  expect(screen.queryByText(/Installed & Available/)).toBeNull();
  expect(cards()).toStrictEqual(fallbackModels.map((m) => m.name));
});
