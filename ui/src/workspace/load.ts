// Applies the stored workspace document at start, key by key, onto the seed lists.
// The outcome tells the root whether the load succeeded: after a failed load nothing
// may be saved during the run, so a document this page cannot read is never overwritten.

import {
  loadWorkspace,
  saveAccountSecret,
  type SplitDocument,
  type StoredText,
} from '../bridge/commands';
import { retiredSampleAccountEmails, retiredSampleSenderEmail } from '../settings';
import { maxDocumentDepth, nestsDeeperThan } from './depth';
import { uniqueMadeIds } from './ids';
import { isRecord as isObject, recordShapes, repairedRecord } from './repair';
import {
  workspaceKeys,
  type Account,
  type Email,
  type OAuthToken,
  type WorkspaceState,
} from './types';

export type StartupModal = 'mesh' | 'ollama';

export interface LoadOutcome {
  /** The load succeeded: saving is allowed for the rest of the run. */
  ok: boolean;
  /** The lists after every step that was applied (all seeds when none was). */
  state: WorkspaceState;
  /** The first stored message, selected at start. */
  selectedEmailId?: string;
  /** A dialog the stored document asks to open at start. */
  openModal?: StartupModal;
  /** Why the load failed, in words for the user (set exactly when `ok` is false). */
  error?: string;
  /** Stored records that held a field missing or of the wrong type, now in the form it asks for. */
  repaired?: number;
  /** Stored records that were no record at all (a list, a text), left out of their list. */
  dropped?: number;
  /** The stored file was there but empty: the starting data takes its place. */
  storedEmpty?: boolean;
}

export type TokenHandOver = (accountId: string, token: OAuthToken) => Promise<unknown>;

const handOverToSecretStore: TokenHandOver = (accountId, token) =>
  saveAccountSecret(accountId, '', token);

class MalformedEntry extends Error {}
/** A top-level list stored as something else: not a document this page can read. */
class NotAList extends Error {}
/** A document no save could encode. */
class TooDeep extends Error {}

type ListKey = keyof typeof recordShapes;

/** The stored list under `key`, or nothing when the document has none. */
function storedList(doc: Record<string, unknown>, key: ListKey): unknown[] | undefined {
  const v = doc[key];
  if (v === undefined) return undefined;
  // Read as empty, it would be saved as empty over the records it holds.
  if (!Array.isArray(v)) throw new NotAList(key);
  return v;
}

// What an id the load has to make starts with, in each list whose records have one.
const madeIdPrefixes: Partial<Record<ListKey, string>> = {
  accounts: 'acc-stored',
  emails: 'msg-stored',
  events: 'cal-stored',
  contacts: 'con-stored',
  tasks: 'task-stored',
  templates: 'tmpl-stored',
  rules: 'rule-stored',
  signatures: 'sig-stored',
};

/** What the load changed in the stored lists, told to the user once it applied. */
interface Repairs {
  /** The records that had to change (and the copies later steps make of them). */
  repaired: WeakSet<object>;
  /** How many entries were no record and were left out. */
  dropped: number;
}

/**
 * The records of a stored list, each in the shape its list asks for, with ids unique
 * where they had to be made; an entry that is no record is left out, the others kept.
 */
function fittedRecords(list: unknown[], key: ListKey, repairs: Repairs): Record<string, unknown>[] {
  const records: Record<string, unknown>[] = [];
  const madeId: boolean[] = [];
  for (const entry of list) {
    if (!isObject(entry)) {
      repairs.dropped += 1;
      continue;
    }
    const fitted = repairedRecord(entry, recordShapes[key]);
    if (fitted !== entry) repairs.repaired.add(fitted);
    records.push(fitted);
    madeId.push(typeof entry.id !== 'string');
  }
  const prefix = madeIdPrefixes[key];
  if (prefix === undefined || !madeId.includes(true)) return records;
  const ids = uniqueMadeIds(
    records.map((r) => r.id as string),
    madeId,
    prefix,
  );
  return records.map((r, i) => {
    if (ids[i] === r.id) return r;
    const renamed = { ...r, id: ids[i] };
    repairs.repaired.add(renamed);
    return renamed;
  });
}

function requireString(entry: Record<string, unknown>, key: string): string {
  const v = entry[key];
  if (typeof v !== 'string') throw new MalformedEntry(key);
  return v;
}

function keptAccounts(list: Record<string, unknown>[]): Account[] {
  return list.filter(
    (entry) => !retiredSampleAccountEmails.includes(requireString(entry, 'email')),
  ) as unknown as Account[];
}

function keptEmails(list: Record<string, unknown>[], repaired: WeakSet<object>): Email[] {
  const kept: Record<string, unknown>[] = [];
  for (const entry of list) {
    const id = requireString(entry, 'id');
    const from = entry.from;
    if (!isObject(from)) throw new MalformedEntry('from');
    if (id.startsWith('msg-marketing') || requireString(from, 'email') === retiredSampleSenderEmail)
      continue;
    // A message without a date text loads as undated (the empty text) rather than
    // failing the whole document.
    if (typeof entry.date === 'string') {
      kept.push(entry);
      continue;
    }
    const dated = { ...entry, date: '' };
    if (repaired.has(entry)) repaired.add(dated);
    kept.push(dated);
  }
  return kept as unknown as Email[];
}

function isSplitDocument(v: unknown): v is SplitDocument {
  return isObject(v) && typeof v.document === 'string' && Array.isArray(v.texts);
}

/** The document a split one stands for: its rest parsed, each long text put back. */
export function joinSplitDocument(split: SplitDocument): unknown {
  let doc: unknown = JSON.parse(split.document);
  for (const entry of split.texts) {
    const [path, text] = Array.isArray(entry) ? entry : [];
    if (!Array.isArray(path) || typeof text !== 'string') throw new MalformedEntry('document');
    if (path.length === 0) {
      doc = text;
      continue;
    }
    let at: unknown = doc;
    for (let i = 0; i < path.length; i++) {
      const step = path[i];
      // Only places the document has, each holding null where the text goes.
      if (typeof at !== 'object' || at === null || !Object.hasOwn(at, step))
        throw new MalformedEntry('document');
      if (i === path.length - 1) {
        if ((at as Record<string, unknown>)[step] !== null) throw new MalformedEntry('document');
        // An own property (checked above), so this never reaches a prototype.
        (at as Record<string, unknown>)[step] = text;
      } else {
        at = (at as Record<string, unknown>)[step];
      }
    }
  }
  return doc;
}

function failureText(e: unknown): string {
  if (e instanceof NotAList) return `its "${e.message}" is not a list`;
  if (e instanceof TooDeep) return `it is nested more than ${maxDocumentDepth} levels deep`;
  if (e instanceof MalformedEntry)
    return e.message === 'document'
      ? 'it is not a workspace document'
      : `a stored "${e.message}" entry is malformed`;
  if (e instanceof SyntaxError) return 'it is not valid JSON';
  return String(e);
}

/**
 * Applies `text` onto a copy of `base`. Token sets still held by stored accounts are
 * handed to the secret store once and dropped from the records; the promise settles
 * only when every hand-over has settled.
 */
export async function applyStoredWorkspace(
  text: StoredText | null | undefined,
  base: WorkspaceState,
  handOver: TokenHandOver = handOverToSecretStore,
): Promise<LoadOutcome> {
  const outcome: LoadOutcome = { ok: true, state: { ...base } };
  if (text === null || text === undefined) return outcome;
  if (text === '') return { ...outcome, storedEmpty: true };
  if (typeof text !== 'string' && !isSplitDocument(text))
    return { ...outcome, ok: false, error: 'it is not text' };

  const handOvers: Promise<unknown>[] = [];
  const repairs: Repairs = { repaired: new WeakSet<object>(), dropped: 0 };
  const repaired = repairs.repaired;
  try {
    const doc: unknown = typeof text === 'string' ? JSON.parse(text) : joinSplitDocument(text);
    if (!isObject(doc)) throw new MalformedEntry('document');
    if (nestsDeeperThan(doc)) throw new TooDeep();
    const state = outcome.state;
    // Each list in the shape of its records; the records changed are told once the
    // whole document applied.
    const fitted = (key: ListKey): Record<string, unknown>[] | undefined => {
      const list = storedList(doc, key);
      return list && fittedRecords(list, key, repairs);
    };

    const accounts = fitted('accounts');
    if (accounts && accounts.length > 0) {
      const kept = keptAccounts(accounts);
      if (kept.length > 0) {
        state.accounts = kept.map((account) => {
          if (!('oauthToken' in account)) return account;
          const { oauthToken, ...rest } = account as Account & { oauthToken?: unknown };
          if (oauthToken !== null && oauthToken !== undefined) {
            // A rejected hand-over fails the load; the caught copy keeps the
            // rejection from going unhandled before it is awaited below.
            const p = handOver(account.id, oauthToken as OAuthToken);
            p.catch(() => undefined);
            handOvers.push(p);
          }
          if (repaired.has(account)) repaired.add(rest);
          return rest as Account;
        });
      }
    }

    const emails = fitted('emails');
    if (emails) {
      state.emails = keptEmails(emails, repaired);
      if (state.emails.length > 0) outcome.selectedEmailId = state.emails[0].id;
    }

    for (const key of ['events', 'contacts', 'tasks', 'rules'] as const) {
      const v = fitted(key);
      if (!v) continue;
      (state as unknown as Record<string, unknown[]>)[key] = v;
    }
    for (const key of ['templates', 'signatures', 'signatureAssignments'] as const) {
      const v = fitted(key);
      if (!v || v.length === 0) continue;
      (state as unknown as Record<string, unknown[]>)[key] = v;
    }

    if (doc.openModal === 'mesh' || doc.openModal === 'ollama') outcome.openModal = doc.openModal;
  } catch (e) {
    outcome.ok = false;
    outcome.error = failureText(e);
  }
  if (outcome.ok) {
    const count = workspaceKeys.reduce(
      (n, key) => n + outcome.state[key].filter((r) => repaired.has(r)).length,
      0,
    );
    if (count > 0) outcome.repaired = count;
    if (repairs.dropped > 0) outcome.dropped = repairs.dropped;
  }

  const settled = await Promise.allSettled(handOvers);
  const refused = settled.find((r) => r.status === 'rejected');
  if (refused && outcome.ok) {
    outcome.ok = false;
    outcome.error = `a sign-in token could not be handed to the secret store (${String(
      (refused as PromiseRejectedResult).reason,
    )})`;
  }
  return outcome;
}

// The stored text asked for before the page's first render, waiting to be taken once.
let earlyRead: Promise<StoredText | null> | undefined;

/**
 * Asks the native side for the stored text at once: reading and handing over a large
 * document takes longer than the first render, so both run side by side. The start-up
 * load applies the answer after the first render, as it would otherwise.
 */
export function readStoredWorkspaceEarly(load: () => Promise<StoredText | null> = loadWorkspace) {
  earlyRead = load();
  // Rejections are taken by the start-up load; this copy only keeps them from going
  // unhandled in the meantime.
  earlyRead.catch(() => undefined);
}

/** The text asked for early, or a fresh request when there is none (a later mount). */
function storedText(): Promise<StoredText | null> {
  const read = earlyRead ?? loadWorkspace();
  earlyRead = undefined;
  return read;
}

/** The start-up load: asks the native side for the stored text and applies it. */
export async function loadStartupWorkspace(
  base: WorkspaceState,
  handOver: TokenHandOver = handOverToSecretStore,
  load: () => Promise<StoredText | null> = storedText,
): Promise<LoadOutcome> {
  let text: StoredText | null;
  try {
    text = await load();
  } catch (e) {
    return { ok: false, state: { ...base }, error: String(e) };
  }
  return applyStoredWorkspace(text, base, handOver);
}
