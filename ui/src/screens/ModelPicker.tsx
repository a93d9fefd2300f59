// The top bar's model drop-down: arms one of the fixed fallback models.

import { useCallback, useRef, useState } from 'react';
import { Check, ChevronDown, Settings } from 'lucide-react';
import { fallbackModels, providerName } from '../ai/providers';
import type { AiConfig } from '../ai/types';
import { useOutsidePress } from './useOutsidePress';

export interface ModelPickerProps {
  darkMode: boolean;
  config: AiConfig;
  onSelectModel: (name: string) => void;
  onOpenSettings: () => void;
}

export function shortModelName(name: string): string {
  const head = name.split(':')[0];
  return head === '' ? name : head;
}

export default function ModelPicker({
  darkMode,
  config,
  onSelectModel,
  onOpenSettings,
}: ModelPickerProps) {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const close = useCallback(() => setOpen(false), []);
  useOutsidePress(ref, open, close);
  const connected = config.isConnected;

  return (
    <div ref={ref} className="relative">
      <button
        type="button"
        title={`Active Local Agent: ${config.selectedModel} (${connected ? 'Connected' : 'Local Ready'})`}
        onClick={() => setOpen((o) => !o)}
        className={`flex h-8 items-center gap-1.5 rounded-lg border px-2 text-xs font-medium ${
          darkMode
            ? 'border-slate-700 bg-slate-800/70 text-slate-200 hover:bg-slate-700'
            : 'border-slate-200 bg-white text-slate-700 hover:bg-slate-100'
        }`}
      >
        <span aria-hidden>🦙</span>
        <span
          data-testid="model-status-dot"
          className={`h-2 w-2 rounded-full ${connected ? 'animate-pulse bg-emerald-400' : 'bg-amber-400'}`}
        />
        <span className="hidden max-w-[4.5rem] truncate whitespace-nowrap opacity-70 xl:inline-block">
          {providerName(config.provider)}:
        </span>
        <span className="max-w-[5rem] truncate xl:max-w-[7rem]">
          {shortModelName(config.selectedModel)}
        </span>
        <ChevronDown size={12} />
      </button>
      {open && (
        <div
          role="menu"
          className={`absolute right-0 top-10 z-50 w-72 rounded-xl border p-2 shadow-2xl ${
            darkMode
              ? 'border-slate-700 bg-slate-900 text-slate-100'
              : 'border-slate-200 bg-white text-slate-800'
          }`}
        >
          <div className="flex items-center justify-between px-2 pb-2 pt-1">
            <span className="text-[11px] font-semibold uppercase tracking-wider opacity-70">
              Select Local Model
            </span>
            <span
              className={`rounded-full px-2 py-0.5 text-[10px] font-semibold ${
                connected ? 'bg-emerald-500/15 text-emerald-500' : 'bg-amber-500/15 text-amber-500'
              }`}
            >
              {connected ? 'Live daemon' : 'Local simulator'}
            </span>
          </div>
          {fallbackModels.map((model) => {
            const active = model.name === config.selectedModel;
            return (
              <button
                key={model.name}
                type="button"
                role="menuitem"
                aria-current={active}
                onClick={() => {
                  onSelectModel(model.name);
                  setOpen(false);
                }}
                className={`flex w-full items-center justify-between rounded-lg px-2 py-1.5 text-left ${
                  active
                    ? darkMode
                      ? 'bg-blue-500/20 text-blue-200'
                      : 'bg-blue-50 text-blue-700'
                    : darkMode
                      ? 'hover:bg-slate-800'
                      : 'hover:bg-slate-100'
                }`}
              >
                <span className="min-w-0">
                  <span className="block truncate text-xs font-medium">{model.name}</span>
                  <span className="block text-[10px] opacity-60">
                    {(model.details?.parameter_size || 'Local') +
                      ' • ' +
                      (model.size || 'Quantized')}
                  </span>
                </span>
                {active && <Check size={14} aria-label="Selected" />}
              </button>
            );
          })}
          <div className={`my-1 border-t ${darkMode ? 'border-slate-800' : 'border-slate-100'}`} />
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              onOpenSettings();
            }}
            className={`flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-xs ${
              darkMode ? 'hover:bg-slate-800' : 'hover:bg-slate-100'
            }`}
          >
            <Settings size={13} /> Ollama Settings &amp; Diagnostics...
          </button>
        </div>
      )}
    </div>
  );
}
