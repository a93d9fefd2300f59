// How the page names its native side in the top bar, the Tools menu and the footer.

export const nativeCoreLabel = 'Native Core';
export const nativeCoreTooltip =
  'Native C++ core: a GTK 3 window with an embedded WebKitGTK page; IMAP and SMTP through curl, secrets in the desktop keyring';
export const nativeMonitorEntry = 'Native Core & Local Services Monitor';
export const nativeFooterLabel = 'Pendrel Native Core';
export const distributionLabel = 'Debian';
