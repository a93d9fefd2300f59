// The records of the page's workspace document. Optional fields are left out of the
// stored JSON when they have no value, so none of them is ever written as null.

export type Security = 'SSL/TLS' | 'STARTTLS' | 'None';

export interface ServerSettings {
  protocol: 'imap' | 'pop3' | 'smtp';
  host: string;
  port: number;
  security: Security | string;
  username: string;
  allowInsecureSsl?: boolean;
}

export interface Account {
  id: string;
  name: string;
  email: string;
  type: 'imap' | 'pop3' | 'google' | string;
  color: string;
  avatar?: string;
  unreadCount: number;
  syncStatus: 'synced' | 'error' | string;
  lastSynced: string;
  authType?: 'password' | 'app_password' | 'oauth2' | string;
  allowInsecureSsl?: boolean;
  incomingServer?: ServerSettings;
  outgoingServer?: ServerSettings;
  caldavUrl?: string;
  carddavUrl?: string;
}

/** The sign-in token set handed to the secret store; never part of the document. */
export interface OAuthToken {
  accessToken: string;
  refreshToken?: string;
  clientId?: string;
  clientSecret?: string;
}

export interface Sender {
  name: string;
  email: string;
  avatar?: string;
}

export interface Tag {
  name: string;
  color: string;
}

export interface Attachment {
  id: string;
  name: string;
  size: string;
  type: string;
}

export interface CategoryVerdict {
  category: string;
  confidence: number;
  reason: string;
}

export interface ThreadMessage {
  id: string;
  from: Sender;
  snippet: string;
  date: string;
  bodyHtml: string;
  attachments?: Attachment[];
}

export interface ReadReceipt {
  requested: boolean;
  status: 'pending' | 'read' | 'declined' | string;
  readAt?: string;
  recipientEmail: string;
}

export type Category = 'primary' | 'updates' | 'promotions' | 'social' | 'other';

export interface Email {
  id: string;
  accountId: string;
  accountName: string;
  accountColor: string;
  from: Sender;
  to: string[];
  cc?: string[];
  subject: string;
  preview: string;
  bodyHtml: string;
  bodyText: string;
  date: string;
  isRead: boolean;
  isStarred: boolean;
  isFlagged: boolean;
  isPinned?: boolean;
  category: Category | string;
  autoCategorized?: CategoryVerdict;
  folder: string;
  tags: Tag[];
  hasAttachments: boolean;
  attachments?: Attachment[];
  threadCount?: number;
  threadMessages?: ThreadMessage[];
  requestReadReceipt?: boolean;
  readReceipt?: ReadReceipt;
}

export interface CalendarEvent {
  id: string;
  calendarId: 'cal-work' | 'cal-google' | 'cal-microsoft' | string;
  calendarName: string;
  calendarColor: string;
  title: string;
  start: string;
  end: string;
  location: string;
  description: string;
  source: 'caldav' | 'google' | 'microsoft' | string;
}

export interface Contact {
  id: string;
  name: string;
  email: string;
  phone?: string;
  company?: string;
  role?: string;
  category: 'Work' | 'VIP' | 'Client' | 'Personal' | 'Family' | string;
  address?: string;
  notes?: string;
  avatar?: string;
  source: 'carddav' | 'google' | 'microsoft' | 'local' | string;
  lastContacted?: string;
}

export interface Task {
  id: string;
  title: string;
  dueDate: string;
  completed: boolean;
  priority: 'high' | 'medium' | 'low' | string;
  listName: string;
  accountId?: string;
}

export interface Template {
  id: string;
  title: string;
  category: 'General' | 'Work' | 'Meeting' | 'Support' | 'Follow-up' | string;
  shortcut: string;
  subject: string;
  body: string;
}

export interface TimeCondition {
  type: 'any' | 'after-hours' | 'work-hours' | string;
  afterHour?: number | null;
  beforeHour?: number | null;
}

export interface RuleConditions {
  senderContains?: string;
  subjectContains?: string;
  bodyContains?: string;
  accountFilter?: string;
  timeCondition?: TimeCondition;
}

export interface RuleActions {
  moveToFolder?: string;
  assignCategory?: string;
  addTag?: Tag;
  markAsRead?: boolean;
  star?: boolean;
  pin?: boolean;
}

export interface Rule {
  id: string;
  name: string;
  enabled: boolean;
  matchType: 'all' | 'any' | string;
  conditions: RuleConditions;
  actions: RuleActions;
  matchCount?: number;
  lastExecuted?: string;
}

export interface Signature {
  id: string;
  name: string;
  contentHtml: string;
  contentText: string;
  isDefault: boolean;
  assignedAccountIds: string[];
  updatedAt: string;
}

export interface SignatureAssignment {
  accountId: string;
  newEmailSignatureId?: string;
  replyEmailSignatureId?: string;
}

/** The nine persisted lists, in the order the stored document writes them. */
export interface WorkspaceState {
  accounts: Account[];
  emails: Email[];
  events: CalendarEvent[];
  contacts: Contact[];
  tasks: Task[];
  templates: Template[];
  rules: Rule[];
  signatures: Signature[];
  signatureAssignments: SignatureAssignment[];
}

export const workspaceKeys = [
  'accounts',
  'emails',
  'events',
  'contacts',
  'tasks',
  'templates',
  'rules',
  'signatures',
  'signatureAssignments',
] as const satisfies readonly (keyof WorkspaceState)[];
