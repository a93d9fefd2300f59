// Records of the AI model client. The configuration lives in memory only.

export type ProviderKey = 'ollama' | 'lmstudio' | 'llamacpp' | 'openai';

export interface AiConfig {
  host: string;
  selectedModel: string;
  temperature: number;
  systemPrompt: string;
  isConnected: boolean;
  activeMode: 'live' | 'simulation';
  provider: ProviderKey | string;
  apiKey: string;
  openaiModel: string;
  latencyMs?: number;
  lastTested?: string;
}

export interface AiProvider {
  label: string;
  endpoint: string;
  defaultModel: string;
  openAiCompatible: boolean;
  requiresKey: boolean;
  hint: string;
}

export interface ModelDetails {
  parameter_size?: string;
  quantization_level?: string;
  family?: string;
  [key: string]: unknown;
}

export interface ModelInfo {
  name: string;
  size?: string;
  modified_at?: string;
  digest?: string;
  details?: ModelDetails;
}

export interface AiProbeResult {
  connected: boolean;
  latencyMs: number;
  models: ModelInfo[];
  error?: string;
}

export interface ChatMessage {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

/**
 * Why a result holds canned text rather than a model's: no model answered (down, an
 * error status, unreadable or too slow), the answer held no text, or the answer was cut
 * off at the model's token limit.
 */
export type AiShortfall = 'no-answer' | 'no-text' | 'cut-off';

export interface ChatResult {
  text: string;
  tokenSpeed: string;
  evalCount: number;
  durationMs: number;
  isSimulated: boolean;
  /** Set exactly when the result is simulated. */
  shortfall?: AiShortfall;
}

export type Urgency = 'High' | 'Medium' | 'Low';

export interface EmailSummary {
  summary: string;
  actionItems: string[];
  urgency: Urgency;
  tokenSpeed: string;
  modelName: string;
  isSimulated: boolean;
  shortfall?: AiShortfall;
}

export interface ReplyDraft {
  replyText: string;
  tokenSpeed: string;
  modelName: string;
  /** The canned draft, because no model answered. */
  isSimulated: boolean;
  shortfall?: AiShortfall;
}

export type ReplyTone = 'professional' | 'concise' | 'friendly' | 'assertive' | 'technical';
export type RewriteMode = 'improve' | 'concise' | 'formal' | 'proofread';

export interface RewriteResult {
  text: string;
  isSimulated: boolean;
  shortfall?: AiShortfall;
}

export interface TaskSeed {
  title: string;
  dueDate: string;
  priority: string;
}
