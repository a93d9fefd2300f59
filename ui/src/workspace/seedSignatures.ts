// The three signatures a fresh workspace starts with, one per seed account.

import {
  companyAppsPage,
  companyDomain,
  companyInfoEmail,
  companyName,
  companyTagline,
  companyWebsite,
  operationsTeamName,
  ownerCodeProfile,
  ownerGoogleEmail,
  ownerJobTitle,
  ownerName,
  ownerWorkEmail,
} from '../settings';
import { escapeHtml } from '../mail/htmlText';
import type { Signature } from './types';

/** "https://example.com/x/" shown as "example.com/x". */
function bareAddress(url: string): string {
  return url.replace(/^https?:\/\//, '').replace(/\/+$/, '');
}

const sansStack =
  "'Plus Jakarta Sans', system-ui, -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";
const systemStack = "system-ui, -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";
const seedUpdatedAt = '2026-10-16T09:00:00Z';

function link(href: string, text: string, style: string): string {
  return '<a href="' + escapeHtml(href) + '" style="' + style + '">' + escapeHtml(text) + '</a>';
}

function founderSignature(): Signature {
  const title = ownerJobTitle + ' · ' + companyName;
  const linkStyle = 'color:#EA580C;text-decoration:none;';
  const contactLine = [
    link('mailto:' + ownerWorkEmail, ownerWorkEmail, linkStyle),
    link(companyWebsite, bareAddress(companyWebsite), linkStyle),
    link(
      ownerCodeProfile,
      bareAddress(ownerCodeProfile),
      'color:#2563EB;text-decoration:none;font-family:monospace;',
    ),
  ].join(' &bull; ');
  return {
    id: 'sig-kestle-founder',
    name: ownerName + ' · ' + companyName,
    contentHtml:
      '<div style="border-left:3px solid #F97316;padding-left:14px;margin-top:16px;' +
      'font-size:13px;color:#1E293B;line-height:1.5;font-family:' +
      sansStack +
      ';">' +
      '<div style="font-weight:800;font-size:15px;color:#0F172A;letter-spacing:-0.2px;">' +
      escapeHtml(ownerName) +
      '</div>' +
      '<div style="color:#F97316;font-size:12px;font-weight:600;">' +
      escapeHtml(title) +
      '</div>' +
      '<div style="font-size:12px;color:#475569;">' +
      contactLine +
      '</div></div>',
    contentText: [
      ownerName,
      title,
      [ownerWorkEmail, bareAddress(companyWebsite), bareAddress(ownerCodeProfile)].join(' • '),
    ].join('\n'),
    isDefault: true,
    assignedAccountIds: ['acc-kestle-owner'],
    updatedAt: seedUpdatedAt,
  };
}

function infoSignature(): Signature {
  const taglineLine = companyTagline + ' · ' + companyDomain;
  const linkStyle = 'color:#64748B;text-decoration:none;';
  return {
    id: 'sig-kestle-info',
    name: 'Kestleworks Operations Desk',
    contentHtml:
      '<div style="border-left:3px solid #0EA5E9;padding-left:14px;margin-top:16px;' +
      'font-size:13px;color:#1E293B;line-height:1.5;font-family:' +
      systemStack +
      ';">' +
      '<div style="font-weight:700;font-size:14px;color:#0F172A;">' +
      escapeHtml(operationsTeamName) +
      '</div>' +
      '<div style="color:#0284C7;font-size:12px;font-weight:600;">' +
      escapeHtml(taglineLine) +
      '</div>' +
      '<div style="font-size:12px;color:#64748B;">' +
      link('mailto:' + companyInfoEmail, companyInfoEmail, linkStyle) +
      ' &bull; ' +
      link(companyAppsPage, bareAddress(companyAppsPage), linkStyle) +
      '</div></div>',
    contentText: [
      operationsTeamName,
      taglineLine,
      companyInfoEmail + ' • ' + bareAddress(companyAppsPage),
    ].join('\n'),
    isDefault: false,
    assignedAccountIds: ['acc-kestle-info'],
    updatedAt: seedUpdatedAt,
  };
}

function personalSignature(): Signature {
  const line = ownerGoogleEmail + ' · Sent with Kestle Pendrel';
  return {
    id: 'sig-gmail-personal',
    name: ownerName + ' (Personal)',
    contentHtml:
      '<div style="font-family:' +
      systemStack +
      ';font-size:12px;color:#475569;margin-top:14px;">' +
      '<div style="font-weight:700;color:#0F172A;">' +
      escapeHtml(ownerName) +
      '</div>' +
      '<div style="font-size:11px;color:#94A3B8;">' +
      escapeHtml(line) +
      '</div></div>',
    contentText: [ownerName, line].join('\n'),
    isDefault: false,
    assignedAccountIds: ['acc-gmail-owner'],
    updatedAt: seedUpdatedAt,
  };
}

export function seedSignatures(): Signature[] {
  return [founderSignature(), infoSignature(), personalSignature()];
}
