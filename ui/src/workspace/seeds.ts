// The workspace a fresh start shows before any stored document is applied.

import {
  companyClientDeskTitle,
  companyInfoEmail,
  companyName,
  googleCaldavUrl,
  googleCarddavUrl,
  googleImapHost,
  googleSmtpHost,
  hostingImapHost,
  hostingSmtpHost,
  ownerFirstName,
  ownerGoogleEmail,
  ownerJobTitle,
  ownerName,
  ownerWorkEmail,
} from '../settings';
import { seedSignatures } from './seedSignatures';
import type {
  Account,
  Contact,
  Rule,
  ServerSettings,
  SignatureAssignment,
  Template,
  WorkspaceState,
} from './types';

function servers(
  imapHost: string,
  smtpHost: string,
  username: string,
): Pick<Account, 'incomingServer' | 'outgoingServer'> {
  const incoming: ServerSettings = {
    protocol: 'imap',
    host: imapHost,
    port: 993,
    security: 'SSL/TLS',
    username,
  };
  const outgoing: ServerSettings = {
    protocol: 'smtp',
    host: smtpHost,
    port: 465,
    security: 'SSL/TLS',
    username,
  };
  return { incomingServer: incoming, outgoingServer: outgoing };
}

function seedAccounts(): Account[] {
  const base = { unreadCount: 0, syncStatus: 'synced', lastSynced: 'Ready to sync' };
  return [
    {
      id: 'acc-kestle-owner',
      name: ownerFirstName + ' — ' + companyName,
      email: ownerWorkEmail,
      type: 'imap',
      color: '#F97316',
      ...base,
      ...servers(hostingImapHost, hostingSmtpHost, ownerWorkEmail),
    },
    {
      id: 'acc-kestle-info',
      name: 'Kestleworks Info',
      email: companyInfoEmail,
      type: 'imap',
      color: '#0EA5E9',
      ...base,
      ...servers(hostingImapHost, hostingSmtpHost, companyInfoEmail),
    },
    {
      id: 'acc-gmail-owner',
      name: 'Personal Gmail',
      email: ownerGoogleEmail,
      type: 'google',
      color: '#EF4444',
      ...base,
      ...servers(googleImapHost, googleSmtpHost, ownerGoogleEmail),
      caldavUrl: googleCaldavUrl,
      carddavUrl: googleCarddavUrl,
    },
  ];
}

function seedContacts(): Contact[] {
  return [
    {
      id: 'con-owner-kestle',
      name: ownerName,
      email: ownerWorkEmail,
      company: 'Kestleworks',
      role: ownerJobTitle,
      category: 'Work',
      notes: 'Primary workstation identity of the owner.',
      source: 'local',
      lastContacted: 'Active',
    },
    {
      id: 'con-info-kestle',
      name: 'Kestleworks Operations',
      email: companyInfoEmail,
      company: 'Kestleworks',
      role: companyClientDeskTitle,
      category: 'Work',
      notes: 'General inquiries and the Kestleworks apps portal.',
      source: 'local',
      lastContacted: 'Active',
    },
    {
      id: 'con-owner-gmail',
      name: ownerName + ' (Gmail)',
      email: ownerGoogleEmail,
      company: 'Personal',
      role: 'Founder',
      category: 'Personal',
      notes: 'Personal Gmail account.',
      source: 'google',
      lastContacted: 'Active',
    },
  ];
}

function seedTemplates(): Template[] {
  return [
    {
      id: 'tmpl-1',
      title: 'Quick Meeting Follow-Up',
      category: 'Meeting',
      shortcut: '/followup',
      subject: 'Follow-up on our meeting: {{subject}}',
      body: [
        'Hi {{name}},',
        '',
        'Thanks for your time today. As discussed during our sync, here are the key action items we agreed upon:',
        '',
        '1. ',
        '2. ',
        '3. ',
        '',
        'I will follow up with the updated status shortly. Please let me know if I missed anything.',
        '',
        'Best regards,',
        ownerName,
      ].join('\n'),
    },
    {
      id: 'tmpl-2',
      title: 'Documents Received & Verified',
      category: 'Follow-up',
      shortcut: '/received',
      subject: 'Received: {{subject}}',
      body: [
        'Hi {{name}},',
        '',
        'Thank you for sending the documents over. I have downloaded the files and verified everything is in order.',
        '',
        'I will review the details and get back to you shortly.',
        '',
        'Best regards,',
        ownerName,
      ].join('\n'),
    },
    {
      id: 'tmpl-3',
      title: 'Kestleworks Client Onboarding',
      category: 'Work',
      shortcut: '/onboard',
      subject: 'Welcome to Kestleworks — {{subject}}',
      body: [
        'Hello {{name}},',
        '',
        'Welcome aboard. Your project workspace and vellor pipeline endpoints have been provisioned.',
        '',
        'Please reply to this thread with any initial assets or credentials needed for kickoff.',
        '',
        'Kind regards,',
        ownerName + ' · Kestleworks',
      ].join('\n'),
    },
  ];
}

function seedRules(): Rule[] {
  return [
    {
      id: 'rule-after-hours',
      name: 'Tag After-Hours Correspondence (Arrival after 18:00)',
      enabled: true,
      matchType: 'all',
      conditions: { timeCondition: { type: 'after-hours', afterHour: 18, beforeHour: 8 } },
      actions: { addTag: { name: 'AfterHours', color: '#6366F1' } },
      matchCount: 0,
      lastExecuted: 'Ready',
    },
  ];
}

function seedAssignments(): SignatureAssignment[] {
  return [
    ['acc-kestle-owner', 'sig-kestle-founder'],
    ['acc-kestle-info', 'sig-kestle-info'],
    ['acc-gmail-owner', 'sig-gmail-personal'],
  ].map(([accountId, sig]) => ({
    accountId,
    newEmailSignatureId: sig,
    replyEmailSignatureId: sig,
  }));
}

/** A fresh copy each call, so no caller can change another's seeds. */
export function seedWorkspace(): WorkspaceState {
  return {
    accounts: seedAccounts(),
    emails: [],
    events: [],
    contacts: seedContacts(),
    tasks: [],
    templates: seedTemplates(),
    rules: seedRules(),
    signatures: seedSignatures(),
    signatureAssignments: seedAssignments(),
  };
}
