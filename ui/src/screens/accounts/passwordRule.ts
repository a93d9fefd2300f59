// The one rule both account dialogs apply to a typed password before it is stored or
// tested: Google shows its app passwords in groups of four, and the blanks between
// them are not part of the password; any other server's password may start, hold or
// end with blanks, and is kept exactly as typed.

import { googleWebmailDomain } from '../../settings';

export const stripAllWhiteSpace = (text: string) => text.replace(/\s+/g, '');

/** An address at Google's webmail domain, whatever its case and surrounding blanks. */
export const isGoogleAddress = (address: string) =>
  address
    .trim()
    .toLowerCase()
    .endsWith('@' + googleWebmailDomain);

/** The password to store and test; empty (nothing typed, or only blanks) means none. */
export function passwordToUse(typed: string, google: boolean): string {
  if (google) return stripAllWhiteSpace(typed);
  return typed.trim() === '' ? '' : typed;
}
