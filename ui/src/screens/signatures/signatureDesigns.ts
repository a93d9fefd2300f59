// The signature editor's designs: the blank one a new signature starts with and the
// four starters. Their personal values are the page's settings.

import { escapeHtml } from '../../mail/htmlText';
import {
  companyName,
  companyTagline,
  companyWebsite,
  operationsTeamName,
  ownerCodeProfile,
  ownerJobTitle,
  ownerName,
  ownerWorkEmail,
} from '../../settings';

export interface SignatureDesign {
  html: string;
  text: string;
}

export type StarterName = 'Minimal' | 'Corporate' | 'Founder/Eng' | 'Compact';
export const starterNames: StarterName[] = ['Minimal', 'Corporate', 'Founder/Eng', 'Compact'];

/** Neutral examples for the blank design: a reserved domain and a fictional number. */
export const placeholderAddress = 'you@example.com';
export const placeholderPhone = '+1 (555) 010-0199';

const bare = (url: string) => url.replace(/^https?:\/\//, '').replace(/\/+$/, '');
const div = (style: string, inner: string) => '<div style="' + style + '">' + inner + '</div>';
const text = escapeHtml;

export function blankDesign(): SignatureDesign {
  const contact = placeholderAddress + ' · ' + placeholderPhone;
  return {
    html: div(
      'font-family:-apple-system, sans-serif;font-size:13px;color:#334155;' +
        'border-top:1px solid #E2E8F0;padding-top:10px;margin-top:16px;',
      div('font-weight:bold;color:#0F172A;', 'Your Name') +
        div('font-size:12px;color:#64748B;', 'Your Title · Organization') +
        div('font-size:11px;color:#3B82F6;margin-top:4px;', text(contact)),
    ),
    text: ['Your Name', 'Your Title · Organization', placeholderAddress].join('\n'),
  };
}

function minimal(): SignatureDesign {
  const contact = ownerWorkEmail + ' · ' + bare(companyWebsite);
  return {
    html: div(
      'font-family:-apple-system, BlinkMacSystemFont, sans-serif;font-size:13px;color:#334155;margin-top:16px;',
      div('font-weight:700;color:#1E293B;', text(ownerName)) +
        div('font-size:12px;color:#64748B;', text(ownerJobTitle)) +
        div('font-size:11px;color:#F97316;margin-top:4px;', text(contact)),
    ),
    text: [ownerName, ownerJobTitle, contact].join('\n'),
  };
}

function corporate(): SignatureDesign {
  const tagline = companyTagline + ' · ' + companyName;
  const contact = ownerWorkEmail + ' | ' + bare(companyWebsite);
  return {
    html: div(
      'font-family:Arial, sans-serif;font-size:12px;color:#334155;line-height:1.5;' +
        'border-left:3px solid #0284C7;padding-left:12px;margin-top:16px;',
      div('font-weight:bold;font-size:14px;color:#0284C7;', text(operationsTeamName)) +
        div('color:#475569;font-weight:600;', text(tagline)) +
        div('font-size:11px;margin-top:4px;', text(contact)) +
        div(
          'font-size:9px;color:#94A3B8;font-style:italic;margin-top:8px;',
          'This email and attachments are confidential and intended solely for the addressee.',
        ),
    ),
    text: [operationsTeamName, tagline, contact].join('\n'),
  };
}

function founder(): SignatureDesign {
  const link = (href: string, label: string, style: string) =>
    '<a href="' + text(href) + '" style="' + style + '">' + text(label) + '</a>';
  return {
    html: div(
      "font-family:'Plus Jakarta Sans', system-ui, sans-serif;font-size:13px;color:#1E293B;" +
        'line-height:1.5;margin-top:16px;',
      div('font-weight:800;font-size:15px;color:#0F172A;', text(ownerName)) +
        div('color:#F97316;font-size:12px;font-weight:600;', text(ownerJobTitle)) +
        div(
          'font-size:12px;color:#475569;margin-top:6px;',
          '💻 ' +
            link(
              ownerCodeProfile,
              bare(ownerCodeProfile),
              'color:#2563EB;font-family:monospace;text-decoration:none;',
            ) +
            '&nbsp;•&nbsp;🚀 ' +
            link(
              companyWebsite,
              bare(companyWebsite),
              'color:#EA580C;font-weight:600;text-decoration:none;',
            ),
        ),
    ),
    text: [ownerName, ownerJobTitle, bare(ownerCodeProfile) + ' • ' + bare(companyWebsite)].join(
      '\n',
    ),
  };
}

function compact(): SignatureDesign {
  return {
    html: div(
      'font-family:system-ui, sans-serif;font-size:11px;color:#64748B;margin-top:12px;',
      '<span style="font-weight:600;color:#1E293B;">' +
        text(ownerName) +
        '</span> · Sent from Kestle Pendrel',
    ),
    text: ownerName + ' · Sent from Kestle Pendrel',
  };
}

export function starterDesign(name: StarterName): SignatureDesign {
  switch (name) {
    case 'Minimal':
      return minimal();
    case 'Corporate':
      return corporate();
    case 'Founder/Eng':
      return founder();
    case 'Compact':
      return compact();
  }
}
