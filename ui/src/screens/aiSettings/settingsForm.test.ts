import { describe, expect, it } from 'vitest';
import { defaultAiConfig, fallbackModels } from '../../ai/providers';
import type { AiConfig, AiProbeResult } from '../../ai/types';
import {
  chipState,
  chipText,
  chooseProvider,
  initialForm,
  listedModelsAfter,
  modelListHeading,
  serverModelCount,
  savedConfig,
  temperatureWord,
  testResultText,
  type TestOutcome,
} from './settingsForm';

const config: AiConfig = { ...defaultAiConfig, selectedModel: 'llama3:8b' };
const probe = (extra: Partial<AiProbeResult>): AiProbeResult => ({
  connected: true,
  latencyMs: 3,
  models: fallbackModels,
  ...extra,
});

describe('listedModelsAfter', () => {
  const listed = [{ name: 'a' }, { name: 'b' }];
  it.each<[string, AiProbeResult, typeof listed]>([
    [
      'a server listing models replaces the list',
      probe({ models: [{ name: 'c' }] }),
      [{ name: 'c' }],
    ],
    ['a server listing none keeps it', probe({ models: fallbackModels }), listed],
    [
      'a failed probe lists the fallback models',
      probe({ connected: false, error: 'x', models: fallbackModels }),
      fallbackModels,
    ],
    ['an empty list keeps it', probe({ models: [] }), listed],
  ])('%s', (_name, result, expected) => {
    expect(listedModelsAfter(listed, result)).toStrictEqual(expected);
  });
});

describe('chooseProvider', () => {
  it('takes the new row default for an untouched model id and keeps a typed one', () => {
    const openai = chooseProvider(initialForm(config), 'openai', config);
    expect(openai).toMatchObject({
      provider: 'openai',
      modelId: 'gpt-4o-mini',
      endpoint: 'https://api.openai.com/v1',
    });
    expect(chooseProvider(openai, 'llamacpp', config)).toMatchObject({
      modelId: 'default',
      endpoint: 'http://127.0.0.1:8080/v1',
    });
    expect(chooseProvider({ ...openai, modelId: 'mine' }, 'llamacpp', config).modelId).toBe('mine');
    expect(chooseProvider(openai, 'ollama', config).modelId).toBe('llama3:8b');
  });
});

describe('savedConfig', () => {
  const form = {
    ...initialForm(config),
    provider: 'llamacpp' as const,
    endpoint: '  ',
    apiKey: ' k ',
    modelId: '',
  };

  it('fills an empty endpoint and model id from the row, trims the key and prompt', () => {
    const saved = savedConfig(config, { ...form, systemPrompt: ' Be brief. ' }, null);
    expect(saved).toMatchObject({
      host: 'http://127.0.0.1:8080/v1',
      provider: 'llamacpp',
      apiKey: 'k',
      openaiModel: 'default',
      selectedModel: 'default',
      systemPrompt: 'Be brief.',
    });
  });

  it('writes an empty model text for Ollama and keeps the selected model', () => {
    const saved = savedConfig(
      { ...config, openaiModel: 'old' },
      { ...form, provider: 'ollama', modelId: 'x' },
      null,
    );
    expect(saved.openaiModel).toBe('');
    expect(typeof saved.openaiModel).toBe('string');
    expect(saved.selectedModel).toBe('llama3:8b');
  });

  it('takes the connection state only from a test of what is saved', () => {
    const test: TestOutcome = {
      endpoint: 'http://127.0.0.1:8080/v1',
      provider: 'llamacpp',
      apiKey: 'k',
      connected: true,
      latencyMs: 12,
      testedAt: 'now',
      listedCount: 1,
    };
    expect(savedConfig(config, form, test)).toMatchObject({
      isConnected: true,
      latencyMs: 12,
      activeMode: 'live',
    });
    const other = savedConfig(config, form, { ...test, apiKey: 'other' });
    expect(other.isConnected).toBe(config.isConnected);
    expect(other.latencyMs).toBe(config.latencyMs);
  });
});

it.each([
  [0.35, 'Precise & Factual'],
  [0.4, 'Balanced'],
  [0.7, 'Balanced'],
  [0.75, 'Creative'],
])('temperature %f reads %s', (t, word) => {
  expect(temperatureWord(t)).toBe(word);
});

describe('the test result line', () => {
  const outcome = (extra: Partial<TestOutcome>): TestOutcome => ({
    endpoint: 'http://127.0.0.1:8080/v1',
    provider: 'llamacpp',
    apiKey: '',
    connected: true,
    latencyMs: 7,
    testedAt: 'now',
    listedCount: 1,
    ...extra,
  });
  it.each<[Partial<TestOutcome>, string]>([
    [
      { provider: 'llamacpp' },
      'Successfully reached llama.cpp at http://127.0.0.1:8080/v1 (7ms ping). Detected 1 model.',
    ],
    [
      { provider: 'ollama', endpoint: 'http://h:1', listedCount: 2 },
      'Successfully reached Ollama at http://h:1 (7ms ping). Detected 2 models.',
    ],
    [
      { provider: 'openai', endpoint: 'https://o', listedCount: 3 },
      'Successfully reached OpenAI at https://o (7ms ping). Detected 3 models.',
    ],
    [
      { provider: 'lmstudio', endpoint: 'http://g', listedCount: 0 },
      'Successfully reached Kestle Agent Gateway at http://g (7ms ping). The server lists no models.',
    ],
    [
      { connected: false, error: 'Connection timed out', listedCount: 0 },
      'Could not connect to http://127.0.0.1:8080/v1 (Connection timed out). Using high-fidelity local simulator.',
    ],
    [
      { connected: false, listedCount: 0 },
      'Could not connect to http://127.0.0.1:8080/v1 (CORS / offline). Using high-fidelity local simulator.',
    ],
  ])('%o', (extra, text) => {
    expect(testResultText(outcome(extra))).toBe(text);
  });

  it.each<[string, AiProbeResult, number]>([
    ['a server listing two', probe({ models: [{ name: 'a' }, { name: 'b' }] }), 2],
    ['a server listing none (the fallbacks answered)', probe({ models: fallbackModels }), 0],
    ['a failed probe', probe({ connected: false, error: 'x' }), 0],
  ])('%s counts %i models of its own', (_name, result, count) => {
    expect(serverModelCount(result)).toBe(count);
  });

  it('the model list says when it holds the fallbacks', () => {
    expect(modelListHeading(fallbackModels)).toBe('Fallback Models, not listed by a server (3)');
    expect(modelListHeading([{ name: 'a' }])).toBe('Installed & Available Local Models (1)');
  });

  it("the chip follows the dialog's own last test, else the live settings", () => {
    const live: AiConfig = { ...config, isConnected: true, latencyMs: 95 };
    expect(chipText(chipState(live, null))).toBe('Connected (95ms)');
    const failed = outcome({ connected: false, latencyMs: 3, error: 'x' });
    expect(chipText(chipState(live, failed))).toBe('Ready (Simulation Fallback)');
    expect(chipText(chipState(config, outcome({ latencyMs: 12 })))).toBe('Connected (12ms)');
  });
});
