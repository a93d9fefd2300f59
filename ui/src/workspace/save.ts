// The stored form of the workspace: the nine lists in a fixed key order, compact JSON.

import { saveWorkspace } from '../bridge/commands';
import { partOf } from '../mail/longText';
import { workspaceKeys, type WorkspaceState } from './types';

// A record holding a text longer than this (a huge message's body) is encoded in
// pieces of this length, one each time the bridge asks for more, never in one go.
export const longTextLength = 1 << 16;

const isLong = (v: unknown): v is string => typeof v === 'string' && v.length > longTextLength;

function hasLongText(record: object): boolean {
  if (Array.isArray(record) || typeof (record as { toJSON?: unknown }).toJSON === 'function') {
    return false;
  }
  return Object.values(record).some(isLong);
}

// The text of JSON.stringify(text), in pieces; a cut never parts a surrogate pair, so
// each piece is escaped exactly as the whole text would be. Read a part at a time
// (../mail/longText): asked of the whole, the engine might first make it one string.
function* textPieces(text: string): Generator<string, void, undefined> {
  yield '"';
  for (let at = 0; at < text.length;) {
    let end = Math.min(text.length, at + longTextLength);
    const last = text.slice(end - 1, end).charCodeAt(0);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end -= 1;
    yield JSON.stringify(partOf(text, at, end)).slice(1, -1);
    at = end;
  }
  yield '"';
}

// The text of JSON.stringify(record) for a record with long texts, in pieces.
function* longRecordPieces(record: object): Generator<string, void, undefined> {
  let comma = '';
  yield '{';
  for (const [key, value] of Object.entries(record)) {
    if (isLong(value)) {
      yield comma + JSON.stringify(key) + ':';
      yield* textPieces(value);
    } else {
      const text = JSON.stringify(value) as string | undefined;
      if (text === undefined) continue;
      yield comma + JSON.stringify(key) + ':' + text;
    }
    comma = ',';
  }
  yield '}';
}

const hasLong = (record: unknown): record is object =>
  typeof record === 'object' && record !== null && hasLongText(record);

// Characters in a record's own texts: the bulk of its encoding.
function textLength(record: unknown): number {
  if (typeof record !== 'object' || record === null) return 0;
  let n = 0;
  for (const v of Object.values(record)) if (typeof v === 'string') n += v.length;
  return n;
}

// Records are encoded together, this many characters of their texts to a piece.
export const recordsPieceLength = 4 * longTextLength;

// The records of `list` as JSON, without its brackets, in pieces. Each save encodes
// them afresh and keeps none of the text (a kept text would be a second copy of every
// message for as long as the page runs). Many records go in one piece: a few large
// texts are a garbage the engine reclaims soon, thousands of small ones it leaves
// lying about for seconds.
function* listPieces(list: readonly unknown[]): Generator<string, void, undefined> {
  for (let i = 0; i < list.length;) {
    if (i > 0) yield ',';
    const record = list[i];
    if (hasLong(record)) {
      // Apart, so that a huge record's text is sliced as it is, never copied first.
      yield* longRecordPieces(record);
      i += 1;
      continue;
    }
    let end = i;
    for (let length = 0; end < list.length && length < recordsPieceLength; end++) {
      if (hasLong(list[end])) break;
      length += textLength(list[end]);
    }
    yield JSON.stringify(list.slice(i, end)).slice(1, -1);
    i = end;
  }
}

/**
 * The stored text in pieces, made as they are asked for: the bridge sends a large
 * document in slices, one task each, so the encoding spreads over those tasks too and
 * the whole text is never built in one piece on the page's main thread.
 */
export function* workspaceTextPieces(state: WorkspaceState): Generator<string, void, undefined> {
  let first = true;
  yield '{';
  for (const key of workspaceKeys) {
    const list: unknown = state[key];
    // A missing list is left out, as JSON.stringify leaves out an undefined property.
    const whole = Array.isArray(list) ? '[' : JSON.stringify(list);
    if (whole === undefined) continue;
    yield (first ? '' : ',') + JSON.stringify(key) + ':' + whole;
    first = false;
    if (!Array.isArray(list)) continue;
    yield* listPieces(list);
    yield ']';
  }
  yield '}';
}

/** The same text as JSON.stringify of the nine lists in order. */
export function serializeWorkspace(state: WorkspaceState): string {
  return [...workspaceTextPieces(state)].join('');
}

export function saveWorkspaceState(state: WorkspaceState): Promise<true> {
  return saveWorkspace(workspaceTextPieces(state));
}

export interface WorkspaceSaver {
  /** Starts saving this state now, or, while a save is on its way, as soon as it answers. */
  save(state: WorkspaceState): void;
  /**
   * Saves `state` unless its lists are those of the last save asked for (and not
   * failed), and settles once every save asked for so far has answered: what a quit
   * waits for.
   */
  flush(state: WorkspaceState): Promise<void>;
}

/**
 * Saves in order, one call on its way at a time. A change made while a save is on its
 * way is saved the moment that save answers, with the state current then; states that
 * a newer one replaced before their turn are never built or sent, since the newer one
 * holds them. So the last change is always the one that ends up on disk, and a burst of
 * changes to a large document costs two saves, not one per change. Each outcome goes to
 * `report` (the root tells a failure to the user); the next change saves the whole
 * document again.
 */
export interface SaveReport {
  saved?: () => void;
  failed?: (error: unknown) => void;
}

const sameLists = (a: WorkspaceState, b: WorkspaceState) =>
  workspaceKeys.every((key) => a[key] === b[key]);

export function createWorkspaceSaver(
  send: (state: WorkspaceState) => Promise<unknown> = saveWorkspaceState,
  report: SaveReport = {},
): WorkspaceSaver {
  let busy = false;
  let waiting: WorkspaceState | null = null;
  // The newest state asked for: saved, on its way or waiting (none after a failure,
  // so that a flush tries it again).
  let latest: WorkspaceState | null = null;
  let idle: (() => void)[] = [];
  const start = (state: WorkspaceState) => {
    busy = true;
    let sent: Promise<unknown>;
    try {
      sent = send(state);
    } catch (e) {
      sent = Promise.reject(e);
    }
    void sent
      .then(
        () => report.saved?.(),
        (e: unknown) => {
          if (latest === state) latest = null;
          report.failed?.(e);
        },
      )
      .then(() => {
        busy = false;
        const next = waiting;
        waiting = null;
        if (next) return start(next);
        const settled = idle;
        idle = [];
        settled.forEach((resolve) => resolve());
      });
  };
  const save = (state: WorkspaceState) => {
    latest = state;
    if (busy) waiting = state;
    else start(state);
  };
  return {
    save(state) {
      // A flush may have saved these very lists before the change's own turn came.
      if (latest !== null && sameLists(latest, state)) return;
      save(state);
    },
    flush(state) {
      if (latest === null || !sameLists(latest, state)) save(state);
      if (!busy) return Promise.resolve();
      return new Promise((resolve) => idle.push(resolve));
    },
  };
}
