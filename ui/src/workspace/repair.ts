// The shape of every stored record, checked when the document is adopted. A field
// that is missing or of the wrong type (a hand edit, another program, an old bug)
// would otherwise reach the screens and fault the drawing of the whole window; it
// takes the value the page gives a field it has to make up instead, and the rest of
// the record stays as stored.

type Shape = { [field: string]: Kind };

type Kind =
  | { of: 'text'; fallback: string; optional?: boolean; date?: boolean }
  | { of: 'bool'; optional?: boolean }
  | { of: 'number'; optional?: boolean; nullable?: boolean }
  | { of: 'texts'; optional?: boolean }
  | { of: 'record'; shape: Shape; optional?: boolean }
  | { of: 'records'; shape: Shape; optional?: boolean };

const text = (fallback = ''): Kind => ({ of: 'text', fallback });
const optionalText: Kind = { of: 'text', fallback: '', optional: true };
// A number is no date text (a time in milliseconds would show as a year): a date of
// the wrong type is no date, the undated empty text.
const date: Kind = { of: 'text', fallback: '', date: true };
const bool: Kind = { of: 'bool' };
const optionalBool: Kind = { of: 'bool', optional: true };
const number: Kind = { of: 'number' };
const optionalNumber: Kind = { of: 'number', optional: true };
const texts: Kind = { of: 'texts' };
const record = (shape: Shape, optional = false): Kind => ({ of: 'record', shape, optional });
const records = (shape: Shape, optional = false): Kind => ({ of: 'records', shape, optional });

const sender: Shape = { name: text(), email: text(), avatar: optionalText };
const tag: Shape = { name: text(), color: text() };
const attachment: Shape = { id: text(), name: text(), size: text(), type: text() };

const serverSettings: Shape = {
  protocol: text(),
  host: text(),
  port: number,
  security: text(),
  username: text(),
  allowInsecureSsl: optionalBool,
};

const accountShape: Shape = {
  id: text(),
  name: text(),
  email: text(),
  type: text('imap'),
  color: text('#64748B'),
  avatar: optionalText,
  unreadCount: number,
  syncStatus: text('synced'),
  lastSynced: text('Ready to sync'),
  authType: optionalText,
  allowInsecureSsl: optionalBool,
  incomingServer: record(serverSettings, true),
  outgoingServer: record(serverSettings, true),
  caldavUrl: optionalText,
  carddavUrl: optionalText,
};

const emailShape: Shape = {
  id: text(),
  accountId: text(),
  accountName: text(),
  accountColor: text(),
  from: record(sender),
  to: texts,
  cc: { of: 'texts', optional: true },
  subject: text(),
  preview: text(),
  bodyHtml: text(),
  bodyText: text(),
  date,
  isRead: bool,
  isStarred: bool,
  isFlagged: bool,
  isPinned: optionalBool,
  category: text('primary'),
  autoCategorized: record({ category: text(), confidence: number, reason: text() }, true),
  // A message without a folder would be in none of them, out of the user's reach.
  folder: text('inbox'),
  tags: records(tag),
  hasAttachments: bool,
  attachments: records(attachment, true),
  threadCount: optionalNumber,
  threadMessages: records(
    {
      id: text(),
      from: record(sender),
      snippet: text(),
      date,
      bodyHtml: text(),
      attachments: records(attachment, true),
    },
    true,
  ),
  requestReadReceipt: optionalBool,
  readReceipt: record(
    {
      requested: bool,
      status: text('pending'),
      readAt: { of: 'text', fallback: '', optional: true, date: true },
      recipientEmail: text(),
    },
    true,
  ),
};

const eventShape: Shape = {
  id: text(),
  calendarId: text('cal-work'),
  calendarName: text(),
  calendarColor: text(),
  title: text(),
  start: date,
  end: date,
  location: text(),
  description: text(),
  source: text('caldav'),
};

const contactShape: Shape = {
  id: text(),
  name: text(),
  email: text(),
  phone: optionalText,
  company: optionalText,
  role: optionalText,
  category: text('Personal'),
  address: optionalText,
  notes: optionalText,
  avatar: optionalText,
  source: text('local'),
  lastContacted: optionalText,
};

const taskShape: Shape = {
  id: text(),
  title: text(),
  dueDate: date,
  completed: bool,
  priority: text('medium'),
  listName: text('General'),
  accountId: optionalText,
};

const templateShape: Shape = {
  id: text(),
  title: text(),
  category: text('General'),
  shortcut: text(),
  subject: text(),
  body: text(),
};

const hour: Kind = { of: 'number', optional: true, nullable: true };
const ruleShape: Shape = {
  id: text(),
  name: text(),
  enabled: bool,
  matchType: text('all'),
  conditions: record({
    senderContains: optionalText,
    subjectContains: optionalText,
    bodyContains: optionalText,
    accountFilter: optionalText,
    timeCondition: record({ type: text('any'), afterHour: hour, beforeHour: hour }, true),
  }),
  actions: record({
    moveToFolder: optionalText,
    assignCategory: optionalText,
    addTag: record(tag, true),
    markAsRead: optionalBool,
    star: optionalBool,
    pin: optionalBool,
  }),
  matchCount: optionalNumber,
  lastExecuted: optionalText,
};

const signatureShape: Shape = {
  id: text(),
  name: text(),
  contentHtml: text(),
  contentText: text(),
  isDefault: bool,
  assignedAccountIds: texts,
  updatedAt: date,
};

const assignmentShape: Shape = {
  accountId: text(),
  newEmailSignatureId: optionalText,
  replyEmailSignatureId: optionalText,
};

/** The shape of the records of each list of the document. */
export const recordShapes = {
  accounts: accountShape,
  emails: emailShape,
  events: eventShape,
  contacts: contactShape,
  tasks: taskShape,
  templates: templateShape,
  rules: ruleShape,
  signatures: signatureShape,
  signatureAssignments: assignmentShape,
} as const;

export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** A record of `shape` made up whole: each field as the page makes it up when it must. */
function madeUp(shape: Shape): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [field, kind] of Object.entries(shape)) {
    if (kind.optional) continue;
    out[field] = madeUpValue(kind);
  }
  return out;
}

function madeUpValue(kind: Kind): unknown {
  switch (kind.of) {
    case 'text':
      return kind.fallback;
    case 'bool':
      return false;
    case 'number':
      return 0;
    case 'texts':
    case 'records':
      return [];
    case 'record':
      return madeUp(kind.shape);
  }
}

// What a value of the wrong kind becomes; `undefined` for an optional field, which
// is then left out, as a field without a value always is.
const NONE = Symbol('none');

/** `value` in the form `kind` asks for, or `value` itself when it has it. */
function fitted(value: unknown, kind: Kind): unknown {
  switch (kind.of) {
    case 'text':
      if (typeof value === 'string') return value;
      // A number where text belongs is what the text said (a subject "5").
      if (typeof value === 'number' && !kind.date) return String(value);
      return kind.optional ? NONE : kind.fallback;
    case 'bool':
      if (typeof value === 'boolean') return value;
      return kind.optional ? NONE : false;
    case 'number':
      if (typeof value === 'number') return value;
      if (value === null && kind.nullable) return value;
      return kind.optional ? NONE : 0;
    case 'texts': {
      if (!Array.isArray(value)) return kind.optional ? NONE : [];
      if (value.every((v) => typeof v === 'string')) return value;
      return value.flatMap((v) =>
        typeof v === 'string' ? [v] : typeof v === 'number' ? [String(v)] : [],
      );
    }
    case 'record':
      if (!isRecord(value)) return kind.optional ? NONE : madeUp(kind.shape);
      return repairedRecord(value, kind.shape);
    case 'records': {
      if (!Array.isArray(value)) return kind.optional ? NONE : [];
      let changed = false;
      const list: unknown[] = [];
      for (const entry of value) {
        if (!isRecord(entry)) {
          changed = true;
          continue;
        }
        const r = repairedRecord(entry, kind.shape);
        changed ||= r !== entry;
        list.push(r);
      }
      return changed ? list : value;
    }
  }
}

/**
 * `entry` with each field that is missing or of the wrong type in the form `shape`
 * asks for, or the same object when every field already has it. A missing optional
 * field stays missing and fields the shape does not name stay as they are.
 */
export function repairedRecord(
  entry: Record<string, unknown>,
  shape: Shape,
): Record<string, unknown> {
  let out: Record<string, unknown> | null = null;
  for (const [field, kind] of Object.entries(shape)) {
    if (!Object.hasOwn(entry, field) || entry[field] === undefined) {
      if (kind.optional) continue;
      out ??= { ...entry };
      out[field] = madeUpValue(kind);
      continue;
    }
    const value = fitted(entry[field], kind);
    if (value === entry[field]) continue;
    out ??= { ...entry };
    if (value === NONE) delete out[field];
    else out[field] = value;
  }
  return out ?? entry;
}
