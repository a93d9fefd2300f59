// Opening the composer with given fields. None replaces what the user wrote in the open
// composer unasked: such an opening is held back until the user says whether it may.

import { useCallback, useRef, useState } from 'react';
import { emptyComposer, type ComposerFields } from './composerOpeners';

export interface ComposerOpening {
  fields: ComposerFields;
  /** Told once the composer has opened with the fields. */
  toast?: string;
}

interface ComposerDialog {
  isOpen: boolean;
  open: () => void;
  close: () => void;
  showToast: (text: string) => void;
  /** Runs work in the next task. */
  later: (work: () => void) => void;
}

export function useComposerOpening({ isOpen, open, close, showToast, later }: ComposerDialog) {
  const [composerFields, setComposerFields] = useState<ComposerFields>(emptyComposer);
  // Whether the open composer holds what the user wrote (the composer answers).
  const composerEdits = useRef(() => false);
  const [heldOpening, setHeldOpening] = useState<ComposerOpening | null>(null);
  const composerOpen = useRef(false);
  composerOpen.current = isOpen;

  const openComposerNow = useCallback(
    ({ fields, toast }: ComposerOpening) => {
      setComposerFields(fields);
      open();
      if (toast) showToast(toast);
    },
    [open, showToast],
  );
  const openComposerWith = useCallback(
    (fields: ComposerFields, toast?: string) => {
      if (composerOpen.current && composerEdits.current()) setHeldOpening({ fields, toast });
      else openComposerNow({ fields, toast });
    },
    [openComposerNow],
  );
  const keepDraft = useCallback(() => setHeldOpening(null), []);
  const replaceDraft = () => {
    const held = heldOpening;
    setHeldOpening(null);
    if (!held) return;
    // Closed first and opened afresh, so the fields are replaced even when the held
    // opening fills in what the last one did.
    close();
    later(() => openComposerNow(held));
  };

  return {
    composerFields,
    composerEdits,
    replaceQuestionShown: heldOpening !== null,
    openComposerWith,
    keepDraft,
    replaceDraft,
  };
}
