// The signature editor's rules apart from its view: new and copied signatures, what
// "Save & Apply" stores, and the per-account mapping.

import type { Signature, SignatureAssignment } from '../../workspace/types';
import { blankDesign } from './signatureDesigns';

export function newSignature(now: Date): Signature {
  const blank = blankDesign();
  return {
    id: 'sig-' + String(now.getTime()),
    name: 'New Custom Signature',
    contentHtml: blank.html,
    contentText: blank.text,
    isDefault: false,
    assignedAccountIds: [],
    updatedAt: now.toISOString(),
  };
}

export function duplicateSignature(original: Signature, now: Date): Signature {
  return {
    id: 'sig-' + String(now.getTime()),
    name: original.name + ' (Copy)',
    contentHtml: original.contentHtml,
    contentText: original.contentText,
    isDefault: false,
    assignedAccountIds: [],
    updatedAt: now.toISOString(),
  };
}

export interface SignatureForm {
  name: string;
  html: string;
  text: string;
}

/** The selected signature as "Save & Apply" stores it from the form. */
export function savedSignature(selected: Signature, form: SignatureForm, now: Date): Signature {
  return {
    ...selected,
    name: form.name.trim() || 'Untitled Signature',
    contentHtml: form.html,
    contentText: form.text !== '' ? form.text : form.html.replace(/<[^>]*>/g, ''),
    updatedAt: now.toISOString(),
  };
}

export type MappingField = 'newEmailSignatureId' | 'replyEmailSignatureId';

/** The mapping with one account's choice changed; the account's other choice stays. */
export function chooseSignature(
  mapping: readonly SignatureAssignment[],
  accountId: string,
  field: MappingField,
  signatureId: string,
): SignatureAssignment[] {
  if (!mapping.some((a) => a.accountId === accountId)) {
    const entry: SignatureAssignment = {
      accountId,
      newEmailSignatureId: '',
      replyEmailSignatureId: '',
    };
    entry[field] = signatureId;
    return [...mapping, entry];
  }
  return mapping.map((a) => (a.accountId === accountId ? { ...a, [field]: signatureId } : a));
}

/**
 * The mapping without choices of signatures that no longer exist. The working copy was
 * taken when the dialog opened; a signature deleted since must not come back with it.
 */
export function withoutMissingSignatures(
  mapping: readonly SignatureAssignment[],
  signatures: readonly Signature[],
): SignatureAssignment[] {
  const known = new Set(signatures.map((s) => s.id));
  return mapping.map((a) => {
    const next: SignatureAssignment = { ...a };
    if (next.newEmailSignatureId && !known.has(next.newEmailSignatureId))
      delete next.newEmailSignatureId;
    if (next.replyEmailSignatureId && !known.has(next.replyEmailSignatureId))
      delete next.replyEmailSignatureId;
    return next;
  });
}
