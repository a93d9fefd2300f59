// The stored form of the workspace: the nine lists in a fixed key order, compact JSON.

import { isNativeShell, saveWorkspace } from '../bridge/commands';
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

// Records are encoded together, this many characters of their texts to a piece: a
// run that a change costs again, small enough that marking one message read sends a
// few dozen kilobytes, large enough that a whole save makes a few large texts, which
// the engine reclaims soon, rather than thousands of small ones it leaves for seconds.
export const recordsPieceLength = longTextLength / 2;

/** The bytes `text` takes in UTF-8 (a lone surrogate as the three of U+FFFD). */
export function utf8Length(text: string): number {
  if (!/[^\x00-\x7f]/.test(text)) return text.length;
  let n = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        n += 4;
        i += 1;
      } else n += 3;
    } else n += 3;
  }
  return n;
}

/**
 * A run of a list's records as it stands in the file the last save wrote: `length`
 * bytes from `start`, the records' JSON joined by commas.
 */
export interface StoredChunk {
  records: readonly unknown[];
  start: number;
  length: number;
}

/**
 * Where the last save put each list's records, so the next save can send only the
 * runs that changed and have the others copied from that file. Records are never
 * changed in place (a change replaces the record), so a run of the same records is
 * the same text.
 */
export interface StoredLayout {
  saveId: string;
  lists: Map<string, StoredChunk[]>;
}

// How a list is written: runs kept from the stored file, and runs encoded anew.
type Step = { kept: StoredChunk } | { records: readonly unknown[]; long: boolean };

const sameRun = (list: readonly unknown[], at: number, records: readonly unknown[]) => {
  if (at + records.length > list.length) return false;
  for (let i = 0; i < records.length; i++) if (list[at + i] !== records[i]) return false;
  return true;
};

/**
 * The steps for `list`: each run of the previous layout that stands whole in it again
 * is kept; the records around them are encoded in runs of about recordsPieceLength
 * characters, a record with a long text in a run of its own. A new run ends where a
 * kept one starts, so a change costs the run it falls in and a message added in front
 * costs a run of its own.
 */
function planList(list: readonly unknown[], previous: readonly StoredChunk[]): Step[] {
  const startsAt = new Map<unknown, StoredChunk>();
  for (const chunk of previous) if (chunk.records.length > 0) startsAt.set(chunk.records[0], chunk);
  const keptAt = (i: number) => {
    const chunk = startsAt.get(list[i]);
    return chunk !== undefined && sameRun(list, i, chunk.records) ? chunk : undefined;
  };
  const steps: Step[] = [];
  for (let i = 0; i < list.length;) {
    const kept = keptAt(i);
    if (kept) {
      steps.push({ kept });
      i += kept.records.length;
      continue;
    }
    if (hasLong(list[i])) {
      // Apart, so that a huge record's text is sliced as it is, never copied first.
      steps.push({ records: [list[i]], long: true });
      i += 1;
      continue;
    }
    let end = i + 1;
    for (
      let length = textLength(list[i]);
      end < list.length && length < recordsPieceLength;
      end++
    ) {
      if (hasLong(list[end]) || (startsAt.has(list[end]) && keptAt(end))) break;
      length += textLength(list[end]);
    }
    steps.push({ records: list.slice(i, end), long: false });
    i = end;
  }
  return steps;
}

/** One save's text in pieces, and what it keeps of the stored file. */
export interface WorkspaceSave {
  /** The text, a NUL in the place of each kept run; made as it is asked for. */
  pieces: Generator<string, void, undefined>;
  /** Offset and length in the stored file of each kept run, in order. */
  kept: number[];
  /** The layout of the file this save writes, once every piece is made. */
  layout(saveId: string): StoredLayout | null;
}

/**
 * The stored text of `state` in pieces, made as they are asked for: the bridge sends a
 * large document in slices, one task each, so the encoding spreads over those tasks
 * too and the whole text is never built in one piece on the page's main thread. With
 * the layout of the stored file, the runs of records that stand in it unchanged are
 * not encoded at all: a NUL marks each one's place (JSON text never holds a raw NUL).
 */
export function workspaceSave(state: WorkspaceState, previous: StoredLayout | null): WorkspaceSave {
  const plans = new Map<string, Step[]>();
  const kept: number[] = [];
  const joined = new Set<Step>();
  for (const key of workspaceKeys) {
    const list: unknown = state[key];
    if (!Array.isArray(list)) continue;
    const steps = planList(list, previous?.lists.get(key) ?? []);
    let last: Step | undefined;
    for (const step of steps) {
      if ('kept' in step) {
        // A run that follows the one before it in the stored file, where the comma
        // between them stands too, is copied with it in one go.
        if (last && 'kept' in last && last.kept.start + last.kept.length + 1 === step.kept.start) {
          joined.add(step);
          kept[kept.length - 1] += 1 + step.kept.length;
        } else kept.push(step.kept.start, step.kept.length);
      }
      last = step;
    }
    plans.set(key, steps);
  }
  const lists = new Map<string, StoredChunk[]>();
  let done = false;
  let at = 0;
  const literal = (text: string) => {
    at += utf8Length(text);
    return text;
  };
  function* listPieces(steps: Step[]): Generator<string, StoredChunk[], undefined> {
    const chunks: StoredChunk[] = [];
    for (let s = 0; s < steps.length; s++) {
      const step = steps[s];
      if (joined.has(step)) {
        at += 1;
      } else if (s > 0) yield literal(',');
      const start = at;
      if ('kept' in step) {
        at += step.kept.length;
        chunks.push({ records: step.kept.records, start, length: step.kept.length });
        if (!joined.has(step)) yield '\0';
        continue;
      }
      if (step.long)
        for (const piece of longRecordPieces(step.records[0] as object)) yield literal(piece);
      else yield literal(JSON.stringify(step.records).slice(1, -1));
      chunks.push({ records: step.records, start, length: at - start });
    }
    return chunks;
  }
  function* pieces(): Generator<string, void, undefined> {
    let first = true;
    yield literal('{');
    for (const key of workspaceKeys) {
      const list: unknown = state[key];
      // A missing list is left out, as JSON.stringify leaves out an undefined property.
      const whole = Array.isArray(list) ? '[' : JSON.stringify(list);
      if (whole === undefined) continue;
      yield literal((first ? '' : ',') + JSON.stringify(key) + ':' + whole);
      first = false;
      const steps = plans.get(key);
      if (!steps) continue;
      lists.set(key, yield* listPieces(steps));
      yield literal(']');
    }
    yield literal('}');
    done = true;
  }
  return {
    pieces: pieces(),
    kept,
    layout: (saveId) => (done ? { saveId, lists } : null),
  };
}

/** The stored text in pieces, every record encoded. */
export const workspaceTextPieces = (state: WorkspaceState) => workspaceSave(state, null).pieces;

/** The same text as JSON.stringify of the nine lists in order. */
export function serializeWorkspace(state: WorkspaceState): string {
  return [...workspaceTextPieces(state)].join('');
}

const newSaveId = () =>
  Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) =>
    b.toString(16).padStart(2, '0'),
  ).join('');

/**
 * Saves through the desktop shell sending only what changed since the last save that
 * answered: the shell copies the rest from the file that save wrote, and refuses when
 * that file is no longer the one on disk. A save that keeps nothing, or that fails,
 * is sent whole; a save that fails whole is the failure. The browser preview stores
 * the whole text every time.
 */
export function createWorkspaceSender(
  send: typeof saveWorkspace = saveWorkspace,
  native: () => boolean = isNativeShell,
): (state: WorkspaceState) => Promise<unknown> {
  let layout: StoredLayout | null = null;
  const whole = async (state: WorkspaceState) => {
    const save = workspaceSave(state, null);
    const saveId = newSaveId();
    await send(save.pieces, { saveId });
    layout = save.layout(saveId);
  };
  return async (state) => {
    const previous = layout;
    layout = null;
    if (!native()) return send(workspaceTextPieces(state));
    if (!previous) return whole(state);
    const save = workspaceSave(state, previous);
    if (save.kept.length === 0) return whole(state);
    const saveId = newSaveId();
    try {
      await send(save.pieces, { saveId, keptFrom: previous.saveId, kept: save.kept });
    } catch {
      // The file is not the one the layout describes (replaced meanwhile), or the save
      // failed: the whole text settles it either way.
      return whole(state);
    }
    layout = save.layout(saveId);
  };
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
  send: (state: WorkspaceState) => Promise<unknown> = createWorkspaceSender(),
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
