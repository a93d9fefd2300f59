// Built-in values for everything the page names by address, host or person. They are
// gathered here so a packager can rebrand or re-point the page in one file.

/** Display name of the workstation's owner: sign-offs, AI prompts, {{my_name}}. */
export const ownerName = 'Rowan Ashby';

/** The owner's first name, as the seed account's display name uses it. */
export const ownerFirstName = ownerName.split(/\s+/)[0];

/** The owner's company, as the seeds, prompts and signatures name it. */
export const companyName = 'Kestleworks';
export const companyDomain = 'kestleworks.com';
export const companyWebsite = 'https://kestleworks.com';
export const companyAppsPage = 'https://apps.kestleworks.com';
export const companyTagline = 'Vellor Software & Creative Systems';
export const companyClientDeskTitle = 'Client Desk & Support';

/** The maker's web domain shown under the brand in the top bar. */
export const makerWebDomain = 'kestlesoft.com';

/** The addresses of the three seed accounts. */
export const ownerWorkEmail = 'rowan@kestleworks.com';
export const companyInfoEmail = 'info@kestleworks.com';
export const ownerGoogleEmail = 'rowan.ashby@gmail.com';

/** Personal values used by the signature designs. */
export const ownerJobTitle = 'Founder & Systems Architect';
export const ownerCodeProfile = 'https://github.com/rowanashby';
export const operationsTeamName = 'Kestleworks Operations';

/** Google's mail hosts, webmail domain and related pages. */
export const googleImapHost = 'imap.gmail.com';
export const googleSmtpHost = 'smtp.gmail.com';
export const googleWebmailDomain = 'gmail.com';
export const googleCaldavUrl = 'https://apidata.googleusercontent.com/caldav/v2/';
export const googleCarddavUrl = 'https://www.googleapis.com/carddav/v1/principals/';
export const googleAppPasswordPage = 'https://myaccount.google.com/apppasswords';

/**
 * The mail-hosting provider whose hosts serve accounts without server settings, and
 * the mail domain assumed when an address has none.
 */
export const hostingImapHost = 'imap.hostinger.com';
export const hostingSmtpHost = 'smtp.hostinger.com';
export const hostingMailDomain = 'kestleworks.com';

/** Provider presets of the account wizard: one host pair each. */
export const presetHosts = {
  hostinger: { imap: hostingImapHost, smtp: hostingSmtpHost },
  microsoft: { imap: 'outlook.office365.com', smtp: 'smtp.office365.com' },
  icloud: { imap: 'imap.mail.me.com', smtp: 'smtp.mail.me.com' },
  zoho: { imap: 'imap.zoho.com', smtp: 'smtp.zoho.com' },
} as const;

/** The address the wizard fills in for the local sandbox preset. */
export const sandboxPresetAddress = 'dev@pendrel.local';

/** Base address of the public OpenAI API. */
export const openAiBaseUrl = 'https://api.openai.com/v1';

/** Favicon service: answers a site's icon at {base}/s2/favicons?domain=…&sz=64. */
export const faviconServiceBase = 'https://www.google.com';

/** Company name of the work calendar ("{name} Work Schedule"). */
export const workCalendarCompany = companyName;

/** Display text of the orchestrator endpoint in the service monitor. */
export const orchestratorEndpoint = 'orchestrator.kestle.local';

/** Old demonstration accounts and sender dropped from stored documents at load. */
export const retiredSampleAccountEmails: readonly string[] = [
  'demo@kestle-sample.invalid',
  'alex.rivera@kestle-sample.invalid',
  'support@kestle-sample.invalid',
  'newsletter@kestle-sample.invalid',
];
export const retiredSampleSenderEmail = 'promo@kestle-sample.invalid';
