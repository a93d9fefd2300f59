// Provider presets, the model list offered when none is available, and the defaults
// every start begins with.

import { openAiBaseUrl, ownerName } from '../settings';
import type { AiConfig, AiProvider, ModelInfo, ProviderKey } from './types';

export const providerTable: Record<ProviderKey, AiProvider> = {
  ollama: {
    label: 'Ollama (Kestle Mesh)',
    endpoint: 'http://127.0.0.1:11434',
    defaultModel: 'gemma4e4b:latest',
    openAiCompatible: false,
    requiresKey: false,
    hint: 'Native /api/chat + /api/tags on 127.0.0.1:11434',
  },
  lmstudio: {
    label: 'Kestle Agent Gateway',
    endpoint: 'http://127.0.0.1:7880/v1',
    defaultModel: 'gemma4e4b:latest',
    openAiCompatible: true,
    requiresKey: false,
    hint: 'Kestle Agent Gateway: local HTTP gateway for AI agents on 127.0.0.1:7880',
  },
  llamacpp: {
    label: 'llama.cpp',
    endpoint: 'http://127.0.0.1:8080/v1',
    defaultModel: 'default',
    openAiCompatible: true,
    requiresKey: false,
    hint: 'OpenAI-compatible. Serve with llama-server -m model.gguf.',
  },
  openai: {
    label: 'OpenAI (BYOK)',
    endpoint: openAiBaseUrl,
    defaultModel: 'gpt-4o-mini',
    openAiCompatible: true,
    requiresKey: true,
    hint: 'Bring-your-own-key. The key is kept in memory only, for this run.',
  },
};

export const fallbackModels: ModelInfo[] = [
  {
    name: 'gemma4e4b:latest',
    size: '5.0 GB',
    details: { parameter_size: '7.5B', quantization_level: 'Q4_K_M', family: 'gemma4' },
  },
  {
    name: 'creative-gemma-4-e4b-it-q4:latest',
    size: '5.0 GB',
    details: { parameter_size: '7.5B', quantization_level: 'Q4_K_M', family: 'gemma4' },
  },
  {
    name: 'qwen2.5-coder-7b:q8_0-oc',
    size: '8.1 GB',
    details: { parameter_size: '7.6B', quantization_level: 'Q8_0', family: 'qwen2' },
  },
];

export const defaultAiConfig: AiConfig = {
  host: 'http://127.0.0.1:11434',
  selectedModel: 'gemma4e4b:latest',
  temperature: 0.3,
  systemPrompt:
    'You are an intelligent, local-first email assistant running on ' +
    ownerName +
    "'s Linux workstation via Kestle Vellor Mesh (Ollama). You maintain 100% privacy with zero cloud telemetry. Respond clearly, concisely, and actionably.",
  isConnected: false,
  activeMode: 'live',
  provider: 'ollama',
  apiKey: '',
  openaiModel: '',
};

/**
 * The provider's name for running text: its label without the parenthesised note
 * ("Ollama (Kestle Mesh)" reads "Ollama"). A provider not in the table counts as Ollama.
 */
export function providerName(provider: string | undefined): string {
  return providerTable[providerKey(provider)].label.replace(/\s*\(.*\)$/, '');
}

/** The table's key for a provider; one that is not in the table counts as Ollama. */
export function providerKey(value: string | undefined): ProviderKey {
  return value !== undefined && Object.hasOwn(providerTable, value)
    ? (value as ProviderKey)
    : 'ollama';
}

/** A provider that is not in the table counts as Ollama. */
export function isOpenAiCompatible(provider: string | undefined): boolean {
  return providerTable[providerKey(provider)].openAiCompatible;
}
