// Which of the root's dialogs are open, and the calls that open and close them.

import { useCallback, useState } from 'react';

export type DialogName =
  | 'composer'
  | 'accountWizard'
  | 'accountManager'
  | 'monitor'
  | 'shortcuts'
  | 'rules'
  | 'signatures'
  | 'aiSettings';

const closedDialogs: Record<DialogName, boolean> = {
  composer: false,
  accountWizard: false,
  accountManager: false,
  monitor: false,
  shortcuts: false,
  rules: false,
  signatures: false,
  aiSettings: false,
};

export function useDialogs() {
  const [dialogs, setDialogs] = useState(closedDialogs);
  const openDialog = useCallback(
    (name: DialogName) => setDialogs((d) => ({ ...d, [name]: true })),
    [],
  );
  const closeDialog = useCallback(
    (name: DialogName) => setDialogs((d) => ({ ...d, [name]: false })),
    [],
  );
  const toggleDialog = useCallback(
    (name: DialogName) => setDialogs((d) => ({ ...d, [name]: !d[name] })),
    [],
  );
  /** The open dialogs' names, in a fixed order. */
  const openNames = (Object.keys(dialogs) as DialogName[]).filter((name) => dialogs[name]);
  return { dialogs, openNames, openDialog, closeDialog, toggleDialog };
}
