// The wizard's presets tab: one card per known provider and the local sandbox.

import type { Ref } from 'react';
import { presets, type Preset } from './wizardForm';

export default function PresetsTab({
  dark,
  onChoose,
  firstFieldRef,
}: {
  dark: boolean;
  onChoose: (preset: Preset) => void;
  firstFieldRef: Ref<HTMLButtonElement>;
}) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs opacity-80">
        Select a trusted mail provider to automatically populate server ports, TLS protocols, and
        security rules:
      </p>
      <div className="grid grid-cols-2 gap-3">
        {presets.map((p, i) => (
          <button
            key={p.id}
            ref={i === 0 ? firstFieldRef : undefined}
            type="button"
            data-preset={p.id}
            onClick={() => onChoose(p)}
            className={`flex min-w-0 items-start gap-2.5 rounded-xl border p-3 text-left ${
              dark
                ? 'border-slate-800 bg-slate-900/60 hover:border-blue-500/60'
                : 'border-slate-200 bg-slate-50 hover:border-blue-400'
            }`}
          >
            <span
              className="mt-1 h-2.5 w-2.5 shrink-0 rounded-full"
              style={{ backgroundColor: p.color }}
            />
            <span className="min-w-0">
              <span className="block text-xs font-bold">{p.name}</span>
              <span className="block text-[11px] break-words opacity-70">{p.line}</span>
            </span>
          </button>
        ))}
      </div>
    </div>
  );
}
