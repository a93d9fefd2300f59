// Answers of the native commands, as the native side writes them (snake_case fields).

export interface ConnectionTestResult {
  ok: boolean;
  latency_ms: number;
  status_message: string;
  authenticated: boolean;
}

export interface SyncedEmail {
  id: string;
  account_id: string;
  from_name: string;
  from_email: string;
  to: string[];
  cc: string[];
  subject: string;
  preview: string;
  body_html: string;
  body_text: string;
  date: string;
  is_read: boolean;
  folder: string;
}

export interface SyncResult {
  account_id: string;
  ok: boolean;
  source: string;
  status_message: string;
  emails: SyncedEmail[];
  /** Listed messages the server did not send (absent from older answers). */
  missing?: number;
}

export interface SendResult {
  ok: boolean;
  transport: string;
  status_message: string;
}

export interface MailSettings {
  domain: string;
  provider: string;
  provider_name: string;
  incoming_host: string;
  incoming_port: number;
  incoming_security: string;
  outgoing_host: string;
  outgoing_port: number;
  outgoing_security: string;
  suggested_username: string;
  auth_type: string;
  help_instructions?: string;
  detected_mx: string[];
}

export interface OAuthResult {
  ok: boolean;
  access_token: string | null;
  refresh_token: string | null;
  email: string | null;
  error: string | null;
}

export interface MeshNode {
  id: string;
  name: string;
  subtitle: string;
  category: string;
  endpoint: string;
  online: boolean;
  latency_ms: number | null;
}

/** Where `save_download` wrote a file: its name as written, and its whole path. */
export interface SavedDownload {
  file_name: string;
  /** Null outside the desktop shell, where the browser decides. */
  path: string | null;
}

export interface MeshStatus {
  rss_mb: number;
  online_count: number;
  total_count: number;
  nodes: MeshNode[];
}

/** The bridge object the desktop shell puts on the window. */
export interface ShellBridge {
  invoke(cmd: string, args: object, options?: unknown): Promise<unknown>;
  /** Work the shell waits for (within its limit) before a quit ends the process. */
  whenQuitting?(work: () => Promise<unknown>): void;
}

declare global {
  interface Window {
    __PENDREL_IPC__?: ShellBridge;
    __PENDREL_BRIDGE__?: ShellBridge;
  }
}
