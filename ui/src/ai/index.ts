// The AI model client: presets, probe, chat and the e-mail tasks built on it.

export * from './types';
export {
  providerTable,
  fallbackModels,
  defaultAiConfig,
  isOpenAiCompatible,
  providerName,
} from './providers';
export { probeAiServer, chatWithModel, simulatedAnswer, setAiClock } from './client';
export { summarizeEmail, draftReply, rewriteDraft, extractActionTasks } from './emailTasks';
