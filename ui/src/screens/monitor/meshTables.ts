// What the service monitor shows before any probe has answered, and its fixed tabs.
// `meshFallbackNodes` mirrors the native probe's node table row by row (the
// end-to-end monitor test compares the two); its orchestrator row carries the
// endpoint the probe reports and a subtitle without the address.

import type { MeshNode, MeshStatus } from '../../bridge/types';

export const orchestratorEndpoint = 'vellor-orchestrator.local';

const inference = 'Inference & Execution';
const creative = 'Creative & Visual Media';
const voice = 'Acoustic & Voice';
const core = 'Core Platform & Engineering';
const agents = 'Agents & Swarm Intelligence';
const memory = 'Memory & Knowledge Bus';
const infra = 'Infrastructure & Operations';

const rows: [string, string, string, string, string][] = [
  [
    'llm-runtime',
    'Local LLM Runtime',
    'Chat and completion models served on this machine',
    inference,
    '127.0.0.1:11434',
  ],
  [
    'code-sandbox',
    'Code Execution Sandbox',
    'Isolated runners for generated code',
    inference,
    '127.0.0.1:7880',
  ],
  [
    'embedding-engine',
    'Embedding Engine',
    'Text and image vectors for retrieval',
    inference,
    '127.0.0.1:8066',
  ],
  [
    'image-studio',
    'Image Diffusion Studio',
    'Text-to-image and in-painting pipelines',
    creative,
    '127.0.0.1:7869',
  ],
  [
    'video-forge',
    'Video Synthesis Forge',
    'Short clip generation and interpolation',
    creative,
    '127.0.0.1:7875',
  ],
  [
    'node-canvas',
    'Node Graph Canvas',
    'Visual workflow editor for media pipelines',
    creative,
    '127.0.0.1:8188',
  ],
  [
    'upscaler',
    'Super-Resolution Upscaler',
    'Image and frame upscaling',
    creative,
    '127.0.0.1:7892',
  ],
  [
    'photo-restore',
    'Photo Restoration Lab',
    'Face repair and colourisation',
    creative,
    '127.0.0.1:7864',
  ],
  [
    'voice-lab',
    'Voice Lab',
    'Speech recognition, synthesis and voice cloning',
    voice,
    '127.0.0.1:7865',
  ],
  [
    'orchestrator',
    'Mesh Orchestrator',
    'Routing gateway for every engine',
    core,
    orchestratorEndpoint,
  ],
  ['dev-console', 'Developer Console', 'Logs, traces and API playground', core, '127.0.0.1:7863'],
  ['agent-hub', 'Agent Hub', 'Long-running autonomous agents', agents, '127.0.0.1:9119'],
  [
    'swarm-planner',
    'Swarm Planner',
    'Task decomposition across cooperating agents',
    agents,
    '127.0.0.1:9120',
  ],
  [
    'tool-runner',
    'Tool Runner',
    'Sandboxed tools and function calls for agents',
    agents,
    '127.0.0.1:3456',
  ],
  [
    'vector-store',
    'Vector Store',
    'Similarity search over embedded documents',
    memory,
    '127.0.0.1:3131',
  ],
  [
    'knowledge-graph',
    'Knowledge Graph',
    'Entities and relations gathered from sources',
    memory,
    '127.0.0.1:3500',
  ],
  [
    'document-index',
    'Document Index',
    'Parsed and chunked document library',
    memory,
    '127.0.0.1:8001',
  ],
  ['sql-database', 'SQL Database', 'Relational store for platform state', infra, '127.0.0.1:3306'],
  [
    'workflow-automation',
    'Workflow Automation',
    'Triggers and scheduled flows',
    infra,
    '127.0.0.1:5678',
  ],
  [
    'model-registry',
    'Model Registry',
    'Downloaded weights and their versions',
    infra,
    '127.0.0.1:7870',
  ],
  [
    'ops-dashboard',
    'Operations Dashboard',
    'Metrics and health of the workstation',
    infra,
    '127.0.0.1:3000',
  ],
  ['mail-sandbox', 'Mail Sandbox', 'Local SMTP catcher and its HTTP API', infra, '127.0.0.1:8025'],
];

// Rows 1, 2, 10, 18, 21 and 22 stand online in the sample.
const onlineRows = new Set([1, 2, 10, 18, 21, 22]);

export const meshFallbackNodes: MeshNode[] = rows.map(
  ([id, name, subtitle, category, endpoint], i) => ({
    id,
    name,
    subtitle,
    category,
    endpoint,
    online: onlineRows.has(i + 1),
    latency_ms: onlineRows.has(i + 1) ? 1 : null,
  }),
);

export const fallbackMeshStatus: MeshStatus = {
  rss_mb: 28.4,
  online_count: meshFallbackNodes.filter((n) => n.online).length,
  total_count: meshFallbackNodes.length,
  nodes: meshFallbackNodes,
};

export const hardwareSpecTable: [string, string][] = [
  ['CPU', 'AMD Ryzen 9 7950X — 16 cores / 32 threads, 4.5–5.7 GHz, 170 W'],
  ['Motherboard', 'ASUS ProArt X670E-Creator — PCIe 5.0, dual 10 GbE / 2.5 GbE, USB4'],
  ['GPU', 'NVIDIA GeForce RTX 4090 — 24 GB GDDR6X, 16,384 CUDA cores'],
  ['RAM', '128 GB DDR5-5600 (4 × 32 GB), dual channel'],
  ['Primary Storage', 'Samsung 990 PRO 2 TB NVMe PCIe 4.0 — 7,450 MB/s read'],
  ['Secondary NVMe Expansion', 'WD Black SN850X 4 TB NVMe PCIe 4.0 — 7,300 MB/s read'],
  ['CPU Cooler', 'Noctua NH-D15 dual-tower air cooler, two 140 mm fans'],
  ['Power Protection', 'APC Back-UPS Pro 1500 VA — line-interactive, pure sine wave'],
  ['Monitor', 'Dell UltraSharp U3224KB — 32" 6K IPS Black, 60 Hz, Thunderbolt 4'],
  ['Peripherals', 'Keychron Q1 Pro mechanical keyboard, Logitech MX Master 3S mouse'],
];

export interface TextTab {
  id: string;
  /** Shown on its tab and above its text. */
  fileLabel: string;
  text: string;
}

export const embeddedConfigTexts: TextTab[] = [
  {
    id: 'build-manifest',
    fileLabel: 'CMakeLists.txt',
    text: [
      'cmake_minimum_required(VERSION 3.25)',
      'project(pendrel VERSION 1.0.0 LANGUAGES C CXX)',
      '',
      'set(CMAKE_CXX_STANDARD 23)',
      'set(CMAKE_CXX_STANDARD_REQUIRED ON)',
      '',
      'pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)',
      'pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)',
      'pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)',
      'pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)',
      'pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)',
      'find_package(nlohmann_json 3 REQUIRED)',
      '',
      '# One static library per module of src/, linked into one executable.',
      'add_executable(pendrel src/main/main.cpp)',
      'target_link_libraries(pendrel PRIVATE pendrel_shell pendrel_bridge pendrel_mail',
      '  pendrel_credentials pendrel_workspace pendrel_monitor pendrel_app)',
    ].join('\n'),
  },
  {
    id: 'window-config',
    fileLabel: 'pendrel.window.json',
    text: [
      '{',
      '  "productName": "Kestle Pendrel",',
      '  "identifier": "com.kestlesoft.pendrel",',
      '  "version": "1.0.0",',
      '  "window": {',
      '    "label": "main",',
      '    "title": "Kestle Pendrel",',
      '    "width": 1280,',
      '    "height": 800,',
      '    "minWidth": 960,',
      '    "minHeight": 600,',
      '    "resizable": true',
      '  },',
      '  "page": "pendrel://app/index.html",',
      '  "bundle": { "targets": ["deb"], "icon": ["icons/icon-512.png", "icons/logo.ico"] }',
      '}',
    ].join('\n'),
  },
  {
    id: 'entry-file',
    fileLabel: 'src/main/main.cpp',
    text: [
      '// Kestle Pendrel — native side',
      '//',
      '// - one GTK window "main" holding the web view with the embedded page',
      '// - thirteen page commands behind a per-start bridge key',
      '// - account secrets in the desktop secret service (secret-tool)',
      '// - mail-settings discovery (presets, DNS MX through dig, port probes)',
      '// - Google loopback sign-in',
      '// - IMAP / SMTP tests, synchronisation and sending through curl',
      '// - the workspace file, replaced atomically on every save',
      '// - links opened with xdg-open; saved files in the Downloads folder',
      '// - the local service probe over loopback TCP',
      '// - tray icon and one instance per session bus',
    ].join('\n'),
  },
];
