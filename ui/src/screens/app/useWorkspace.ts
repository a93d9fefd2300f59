// The root's workspace: the lists and the selection, loaded once at start and saved
// after every change of a persisted list, with the load and save notices.

import { useEffect, useRef, useState } from 'react';
import { whenQuitting } from '../../bridge/commands';
import type { RootState } from '../../mail/mailboxActions';
import { loadStartupWorkspace, type StartupModal } from '../../workspace/load';
import {
  emptyStoredNotice,
  loadFailedNotice,
  repairedNotice,
  saveFailedNotice,
} from '../../workspace/notices';
import { createWorkspaceSaver, createWorkspaceSender } from '../../workspace/save';
import { seedWorkspace } from '../../workspace/seeds';
import { workspaceKeys } from '../../workspace/types';

const initialRoot = (): RootState => ({
  ...seedWorkspace(),
  selectedEmailId: null,
  lastTrashed: null,
});

export interface WorkspaceDeps {
  showAlert: (text: string) => void;
  /** Opens the dialog the stored document asks for at start. */
  openStartupModal: (modal: StartupModal) => void;
  /** Queues work for the next task. */
  later: (work: () => void) => void;
}

export function useWorkspace({ showAlert, openStartupModal, later }: WorkspaceDeps) {
  const [root, setRoot] = useState<RootState>(initialRoot);
  const rootRef = useRef(root);
  rootRef.current = root;
  const [loaded, setLoaded] = useState(false);
  const [savingAllowed, setSavingAllowed] = useState(false);
  // Why nothing is saved during this session: shown for as long as the session lasts.
  const [savingOffNotice, setSavingOffNotice] = useState<string | null>(null);

  // The load at start; never repeated.
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;
    void loadStartupWorkspace(seedWorkspace()).then((outcome) => {
      setRoot((s) => ({
        ...s,
        ...outcome.state,
        selectedEmailId: outcome.selectedEmailId ?? s.selectedEmailId,
      }));
      if (outcome.openModal) openStartupModal(outcome.openModal);
      // Told in the same render that allows saving: the file is only replaced after.
      if (!outcome.ok) setSavingOffNotice(loadFailedNotice(outcome.error ?? 'unknown error'));
      else if (outcome.storedEmpty) showAlert(emptyStoredNotice);
      else if (outcome.repaired || outcome.dropped)
        showAlert(repairedNotice(outcome.repaired ?? 0, outcome.dropped ?? 0));
      setSavingAllowed(outcome.ok);
      setLoaded(true);
    });
  }, [openStartupModal, showAlert]);

  // Every failing save is told: each one leaves the work unsaved, and an alert shown
  // once would have gone long before a later failure.
  const alertRef = useRef(showAlert);
  alertRef.current = showAlert;
  const [saver] = useState(() =>
    createWorkspaceSaver(createWorkspaceSender(), {
      failed: (error) => alertRef.current(saveFailedNotice(String(error))),
    }),
  );

  // A quit waits for the last change to be on disk, whether its save is on its way
  // or not yet started.
  const savingRef = useRef(false);
  savingRef.current = loaded && savingAllowed;
  useEffect(() => {
    whenQuitting(() => (savingRef.current ? saver.flush(rootRef.current) : Promise.resolve()));
  }, [saver]);

  // Saving: after every change of a persisted list, and once when the load settles;
  // never after a failed load, so a document this run could not read stays on disk.
  const lists = workspaceKeys.map((key) => root[key]);
  useEffect(() => {
    if (!loaded || !savingAllowed) return;
    // Each change is saved, in order, with its own snapshot; the text is built in the
    // next task so that a click is not held up by writing a large document.
    const snapshot = rootRef.current;
    later(() => saver.save(snapshot));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the nine lists are the trigger
  }, [loaded, savingAllowed, later, saver, ...lists]);

  return { root, setRoot, rootRef, loaded, savingAllowed, savingOffNotice };
}
