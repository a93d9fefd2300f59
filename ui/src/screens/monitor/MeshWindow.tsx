// The service monitor: the native process's memory figure and which local services
// accept connections, grouped by category, probed on each opening and on demand;
// a hardware tab and three read-only text tabs. Until a probe has answered, the
// figures on screen are the sample ones, and the window says so.

import { useEffect, useRef, useState } from 'react';
import { Activity, Check, Copy, Cpu, RefreshCw, Server } from 'lucide-react';
import { probeMesh } from '../../bridge/commands';
import type { MeshNode, MeshStatus } from '../../bridge/types';
import { DialogFrame, DialogTitle, dialogRule } from '../../components/DialogFrame';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import { embeddedConfigTexts, fallbackMeshStatus, hardwareSpecTable } from './meshTables';

export interface MeshWindowProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  initialTab?: string;
}

/** Where the figures on screen come from. */
type Source = 'sample' | 'live' | 'stale';

const copiedMs = 2000;

/** Categories in the order they first appear, each with its nodes in list order. */
export function groupByCategory(nodes: readonly MeshNode[]): [string, MeshNode[]][] {
  const groups = new Map<string, MeshNode[]>();
  for (const node of nodes) {
    const list = groups.get(node.category);
    if (list) list.push(node);
    else groups.set(node.category, [node]);
  }
  return [...groups];
}

export default function MeshWindow({ darkMode, isOpen, onClose, initialTab }: MeshWindowProps) {
  const [tab, setTab] = useState(initialTab ?? 'mesh');
  const [status, setStatus] = useState<MeshStatus>(fallbackMeshStatus);
  const [source, setSource] = useState<Source>('sample');
  const [probing, setProbing] = useState(false);
  const [copied, setCopied] = useState(false);
  const drag = useDraggableDialog();

  const mounted = useRef(true);
  const copyTimers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const timers = copyTimers.current;
    return () => {
      mounted.current = false;
      timers.forEach(clearTimeout);
    };
  }, []);

  const probe = async () => {
    setProbing(true);
    try {
      const result = await probeMesh();
      if (!mounted.current) return;
      if (result) {
        setStatus(result);
        setSource('live');
      } else setSource((s) => (s === 'live' ? 'stale' : s));
    } catch {
      if (mounted.current) setSource((s) => (s === 'live' ? 'stale' : s));
    } finally {
      if (mounted.current) setProbing(false);
    }
  };

  useEffect(() => {
    if (!isOpen) return;
    if (initialTab) setTab(initialTab);
    void probe();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- on opening and on a new initial tab
  }, [isOpen, initialTab]);

  if (!isOpen) return null;

  const textTab = embeddedConfigTexts.find((t) => t.id === tab);
  const copy = () => {
    const text = textTab?.text ?? '';
    // "Copied!" only for a write that went through; each press has its own timer.
    navigator.clipboard?.writeText(text).then(
      () => {
        if (!mounted.current) return;
        setCopied(true);
        const timer = setTimeout(() => {
          copyTimers.current.delete(timer);
          setCopied(false);
        }, copiedMs);
        copyTimers.current.add(timer);
      },
      () => undefined,
    );
  };

  const tabs: [string, string][] = [
    ['mesh', 'Kestle Mesh Bridge (Live)'],
    ['hardware', 'Core Hardware Specs'],
    ...embeddedConfigTexts.map((t): [string, string] => [t.id, t.fileLabel]),
  ];
  const border = dialogRule(darkMode);
  const card = darkMode ? 'border-slate-800 bg-slate-950/50' : 'border-slate-200 bg-slate-50';
  const sampleNote =
    source === 'sample'
      ? 'Sample figures: no probe has answered yet'
      : source === 'stale'
        ? 'The last probe failed: figures of the probe before'
        : null;

  return (
    <DialogFrame
      dark={darkMode}
      overlayClass="z-[70] bg-black/60 p-4 backdrop-blur-sm"
      panelClass="flex max-h-[min(740px,92vh)] max-w-[1024px] flex-col overflow-hidden text-xs"
      titleId="mesh-window-title"
      drag={drag}
      landmarks
      headerClass={`items-start gap-3 px-5 py-3 ${border}`}
      close={{ label: 'Close', tooltip: true, onClose, className: 'shrink-0 rounded-md p-1' }}
      header={
        <>
          <span className="mt-0.5 shrink-0 rounded bg-orange-500 px-1.5 py-0.5 font-mono text-[10px] font-bold text-white">
            Kestle
          </span>
          <DialogTitle
            titleId="mesh-window-title"
            title="Kestle Vellor Mesh Bridge · Native C++ Command Plane"
            titleClass="text-sm"
            badges={
              <>
                <span
                  data-testid="mesh-online-badge"
                  className="rounded-full bg-emerald-500/15 px-2 py-0.5 text-[10px] font-semibold text-emerald-500"
                >
                  {status.online_count}/{status.total_count} Engines Online
                </span>
                {sampleNote && (
                  <span
                    data-testid="mesh-not-measured"
                    className="rounded-full bg-amber-500/15 px-2 py-0.5 text-[10px] font-semibold text-amber-500"
                  >
                    {sampleNote}
                  </span>
                )}
              </>
            }
            line="Every engine. One view. Live TCP telemetry, Workstation Hardware Specs."
          />
          <button
            type="button"
            disabled={probing}
            onClick={() => void probe()}
            className="flex shrink-0 items-center gap-1.5 rounded-md bg-orange-500 px-3 py-1.5 font-semibold text-white hover:bg-orange-600 disabled:opacity-70"
          >
            <RefreshCw size={13} className={probing ? 'animate-spin' : ''} />
            {probing ? 'Probing Mesh...' : 'Probe Mesh Live'}
          </button>
        </>
      }
    >
      <nav className={`flex shrink-0 gap-1 overflow-x-auto border-b px-3 ${border}`}>
        {tabs.map(([id, text]) => (
          <button
            key={id}
            type="button"
            aria-pressed={tab === id}
            onClick={() => setTab(id)}
            className={`shrink-0 whitespace-nowrap border-b-2 px-3 py-2 font-medium ${
              tab === id
                ? 'border-orange-500 text-orange-500'
                : 'border-transparent opacity-70 hover:opacity-100'
            }`}
          >
            {text}
          </button>
        ))}
      </nav>

      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto p-5">
        {tab === 'mesh' && (
          <div className="space-y-5">
            <div className="grid gap-3 sm:grid-cols-2">
              <div className={`rounded-xl border p-3 ${card}`}>
                <div className="flex items-center gap-2 font-semibold">
                  <Cpu size={14} /> Process RSS Footprint
                </div>
                <div data-testid="mesh-rss" className="mt-1 text-xl font-bold text-emerald-500">
                  {status.rss_mb.toFixed(1)} MB
                </div>
                <p className="mt-0.5 text-[11px] opacity-70">
                  {source === 'sample'
                    ? 'Not measured: a sample figure until the native side answers.'
                    : 'Resident memory of the native engine, read from the process itself.'}
                </p>
              </div>
              <div className={`rounded-xl border p-3 ${card}`}>
                <div className="flex items-center gap-2 font-semibold">
                  <Activity size={14} /> Active Kestle Mesh Engines
                </div>
                <div data-testid="mesh-online" className="mt-1 text-xl font-bold text-sky-500">
                  {status.online_count} / {status.total_count} Online
                </div>
                <p className="mt-0.5 text-[11px] opacity-70">
                  {source === 'sample'
                    ? 'Not measured: sample states until a live TCP probe answers.'
                    : 'From live TCP connection probes of each engine.'}
                </p>
              </div>
            </div>
            {groupByCategory(status.nodes).map(([category, nodes]) => (
              <section key={category}>
                <h3 className="mb-2 flex items-center gap-1.5 font-bold uppercase tracking-wide text-orange-500">
                  <Server size={13} /> {category}
                </h3>
                <div className="grid gap-2 md:grid-cols-2 lg:grid-cols-3">
                  {nodes.map((node) => (
                    <NodeCard key={node.id} node={node} darkMode={darkMode} />
                  ))}
                </div>
              </section>
            ))}
          </div>
        )}

        {tab === 'hardware' && (
          <section className={`rounded-xl border p-4 ${card}`}>
            <h3 className="text-sm font-bold text-orange-500">
              1. Core Vellor Workstation Hardware Specifications
            </h3>
            <p className="mt-1 text-[11px] opacity-70" data-testid="hardware-intro">
              A reference configuration for running the local engines of the mesh, not a reading of
              this machine
              {navigator.hardwareConcurrency > 0
                ? ` (this machine has ${navigator.hardwareConcurrency} processor threads)`
                : ''}
              .
            </p>
            <div className="mt-3 grid gap-2 sm:grid-cols-2">
              {hardwareSpecTable.map(([label, value]) => (
                <div
                  key={label}
                  className={`rounded-lg border p-2.5 ${darkMode ? 'border-slate-800' : 'border-slate-200'}`}
                >
                  <div className="font-mono text-[10px] font-semibold uppercase text-orange-500">
                    {label}
                  </div>
                  <div className="mt-0.5">{value}</div>
                </div>
              ))}
            </div>
          </section>
        )}

        {textTab && (
          <div className="flex min-h-0 flex-1 flex-col gap-2">
            <div className="flex items-center justify-between gap-3">
              <span className="min-w-0 truncate font-mono opacity-80">{textTab.fileLabel}</span>
              <button
                type="button"
                onClick={copy}
                className={`flex shrink-0 items-center gap-1 rounded-md border px-2.5 py-1 ${
                  darkMode
                    ? 'border-slate-700 hover:bg-slate-800'
                    : 'border-slate-300 hover:bg-slate-100'
                }`}
              >
                {copied ? (
                  <>
                    <Check size={13} className="text-emerald-500" /> Copied!
                  </>
                ) : (
                  <>
                    <Copy size={13} /> Copy Code
                  </>
                )}
              </button>
            </div>
            <pre
              data-testid="mesh-text"
              className={`min-h-[12rem] flex-1 overflow-auto rounded-lg border p-3 font-mono text-[11px] leading-relaxed ${card}`}
            >
              {textTab.text}
            </pre>
          </div>
        )}
      </div>
    </DialogFrame>
  );
}

function NodeCard({ node, darkMode }: { node: MeshNode; darkMode: boolean }) {
  return (
    <div
      data-testid="mesh-node"
      data-node-id={node.id}
      className={`rounded-lg border p-2.5 ${
        node.online
          ? 'border-emerald-500/40'
          : `${darkMode ? 'border-slate-800' : 'border-slate-200'} opacity-75`
      }`}
    >
      <div className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate font-bold">{node.name}</span>
        <span
          data-testid="mesh-node-pill"
          className={`shrink-0 rounded-full px-2 py-0.5 text-[10px] font-semibold ${
            node.online ? 'bg-emerald-500/15 text-emerald-500' : 'bg-slate-500/15 opacity-80'
          }`}
        >
          {node.online ? `${node.latency_ms ?? 1} ms` : 'Standby'}
        </span>
      </div>
      <div className="mt-0.5 truncate text-[11px] opacity-70">{node.subtitle}</div>
      <div
        className={`mt-2 flex items-center justify-between gap-2 border-t pt-1.5 ${
          darkMode ? 'border-slate-800' : 'border-slate-200'
        }`}
      >
        <span className="truncate font-mono text-[10px] opacity-80">{node.endpoint}</span>
        <span
          className={`h-2 w-2 shrink-0 rounded-full ${node.online ? 'bg-emerald-500' : 'bg-slate-500'}`}
        />
      </div>
    </div>
  );
}
