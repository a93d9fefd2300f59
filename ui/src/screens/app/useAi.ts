// The model settings and the AI column's folding, owned by the root: the probe of the
// default local server at start-up and the choice of the active model.

import { useCallback, useState } from 'react';
import { defaultAiHost, probeAiServer } from '../../ai/client';
import { defaultAiConfig } from '../../ai/providers';
import type { AiConfig } from '../../ai/types';
import { useFoldWhenNarrowed } from '../aiPanel/foldWhenNarrowed';

export function useAi(showToast: (text: string) => void) {
  const [aiConfig, setAiConfig] = useState<AiConfig>(defaultAiConfig);
  const [aiPanelOpen, setAiPanelOpen] = useState(true);
  useFoldWhenNarrowed(aiPanelOpen, () => setAiPanelOpen(false));
  const toggleAiPanel = useCallback(() => setAiPanelOpen((o) => !o), []);

  /** Called once at start-up, beside the workspace load: it waits for nothing. */
  const probeDefaultServer = useCallback(() => {
    void probeAiServer(defaultAiHost).then((probe) => {
      setAiConfig((c) => ({
        ...c,
        selectedModel:
          probe.connected && probe.models.length > 0 ? probe.models[0].name : c.selectedModel,
        isConnected: probe.connected,
        latencyMs: probe.latencyMs,
        activeMode: probe.connected ? 'live' : 'simulation',
      }));
    });
  }, []);

  const selectModel = useCallback(
    (name: string) => {
      setAiConfig((c) => ({ ...c, selectedModel: name, openaiModel: name }));
      showToast(`Armed model: ${name} as active email agent.`);
    },
    [showToast],
  );

  return {
    aiConfig,
    setAiConfig,
    aiPanelOpen,
    toggleAiPanel,
    probeDefaultServer,
    selectModel,
  };
}
