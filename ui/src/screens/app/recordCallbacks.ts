// The record callbacks App hands to the screens: each changes one list as a new list
// built from the current one, and names the record in its toast.

import { forgetAccountSecrets } from '../../bridge/commands';
import type { RootState } from '../../mail/mailboxActions';
import { errorText } from '../accounts/wizardForm';
import type { ToastTone } from './useToast';
import type {
  Account,
  CalendarEvent,
  Contact,
  Rule,
  Signature,
  SignatureAssignment,
  Task,
  Template,
} from '../../workspace/types';

type Update = (change: (s: RootState) => RootState) => void;
type ListKey = 'accounts' | 'events' | 'contacts' | 'tasks' | 'templates' | 'rules' | 'signatures';
interface Identified {
  id: string;
}

const replaceById = <T extends Identified>(list: T[], record: T) =>
  list.map((r) => (r.id === record.id ? record : r));
const removeById = <T extends Identified>(list: T[], id: string) => list.filter((r) => r.id !== id);

export interface RecordCallbackDeps {
  update: Update;
  /** The state as last rendered: what the user saw when acting. */
  current: () => RootState;
  toast: (text: string, tone?: ToastTone) => void;
  onAccountRemoved: (id: string) => void;
  /** Removes an account's stored password and sign-in tokens; rejects with why not. */
  forgetSecrets?: (id: string) => Promise<unknown>;
}

export function makeRecordCallbacks({
  update,
  current,
  toast,
  onAccountRemoved,
  forgetSecrets = forgetAccountSecrets,
}: RecordCallbackDeps) {
  const set = <K extends ListKey>(key: K, change: (list: RootState[K]) => RootState[K]) =>
    update((s) => ({ ...s, [key]: change(s[key]) }));
  const nameOf = <K extends ListKey>(key: K, id: string, field: 'name' | 'title' | 'email') => {
    const found = (current()[key] as unknown as Array<Identified & Record<string, unknown>>).find(
      (r) => r.id === id,
    );
    const value = found?.[field];
    return typeof value === 'string' ? value : id;
  };

  return {
    onAddContact(c: Contact) {
      set('contacts', (l) => [c, ...l]);
      toast(`Contact "${c.name}" saved.`);
    },
    /**
     * The contacts of one imported file, in file order, in front of the list: one
     * change and one toast however many cards the file held. `skipped` counts its
     * cards that held neither a name nor an address.
     */
    onImportContacts(imported: Contact[], skipped = 0) {
      if (imported.length === 0) return;
      set('contacts', (l) => [...imported, ...l]);
      const what =
        imported.length === 1
          ? `Contact "${imported[0].name}" imported`
          : `${imported.length} contacts imported`;
      const rest =
        skipped === 0
          ? ''
          : `; ${skipped} ${skipped === 1 ? 'card' : 'cards'} without a name or an address skipped`;
      toast(`${what}${rest}.`);
    },
    onUpdateContact(c: Contact) {
      set('contacts', (l) => replaceById(l, c));
      toast(`Contact "${c.name}" saved.`);
    },
    onDeleteContact(id: string) {
      const name = nameOf('contacts', id, 'name');
      set('contacts', (l) => removeById(l, id));
      toast(`Contact "${name}" removed.`);
    },
    /** `warning`: why its connection test did not pass; it is added all the same. */
    onAddAccount(a: Account, warning?: string) {
      set('accounts', (l) => [...l, a]);
      if (warning === undefined)
        toast(`Account "${a.name}" added with unified inbox synchronization.`);
      else
        toast(`Account "${a.name}" added, but its connection test failed: ${warning}`, 'warning');
    },
    onUpdateAccount(a: Account) {
      set('accounts', (l) => replaceById(l, a));
      toast(`Account "${a.name}" updated.`);
    },
    /**
     * The record goes with its stored password and sign-in tokens; its messages stay.
     * When the secrets cannot be removed the record stays too, so that the user still
     * has the account to try again from.
     */
    async onDeleteAccount(id: string) {
      if (current().accounts.length <= 1) {
        toast('Cannot delete the last remaining account.');
        return;
      }
      const address = nameOf('accounts', id, 'email');
      try {
        await forgetSecrets(id);
      } catch (e) {
        toast(
          `Account "${address}" was kept: its stored password could not be removed: ${errorText(e)}`,
          'warning',
        );
        return;
      }
      set('accounts', (l) => (l.length <= 1 ? l : removeById(l, id)));
      onAccountRemoved(id);
      toast(`Account "${address}" removed from sync.`);
    },
    onSaveSignature(sig: Signature) {
      set('signatures', (l) =>
        l.some((r) => r.id === sig.id) ? replaceById(l, sig) : [sig, ...l],
      );
      toast(`Signature "${sig.name}" saved.`);
    },
    onDeleteSignature(id: string) {
      const name = nameOf('signatures', id, 'name');
      update((s) => ({
        ...s,
        signatures: removeById(s.signatures, id),
        signatureAssignments: s.signatureAssignments.map((a) => {
          const next: SignatureAssignment = { ...a };
          if (next.newEmailSignatureId === id) delete next.newEmailSignatureId;
          if (next.replyEmailSignatureId === id) delete next.replyEmailSignatureId;
          return next;
        }),
      }));
      toast(`Signature "${name}" deleted.`);
    },
    onUpdateAssignments(assignments: SignatureAssignment[]) {
      update((s) => ({ ...s, signatureAssignments: assignments }));
      toast('Default signatures updated per account.');
    },
    onAddTask(t: Task) {
      set('tasks', (l) => [t, ...l]);
      toast(`Task "${t.title}" created.`);
    },
    /** A task taken from a message (reader pane, AI panel). */
    onAddTaskFromMessage(t: Task) {
      set('tasks', (l) => [t, ...l]);
      toast(`Action item "${t.title}" added to Tasks.`);
    },
    onUpdateTask(t: Task) {
      set('tasks', (l) => replaceById(l, t));
      toast(`Task "${t.title}" updated.`);
    },
    onDeleteTask(id: string) {
      const title = nameOf('tasks', id, 'title');
      set('tasks', (l) => removeById(l, id));
      toast(`Task "${title}" deleted.`);
    },
    onToggleComplete(id: string) {
      set('tasks', (l) => l.map((t) => (t.id === id ? { ...t, completed: !t.completed } : t)));
    },
    onAddTemplate(t: Template) {
      set('templates', (l) => [t, ...l]);
      toast(`Template "${t.title}" created.`);
    },
    onUpdateTemplate(t: Template) {
      set('templates', (l) => replaceById(l, t));
      toast(`Template "${t.title}" updated.`);
    },
    onDeleteTemplate(id: string) {
      const title = nameOf('templates', id, 'title');
      set('templates', (l) => removeById(l, id));
      toast(`Template "${title}" deleted.`);
    },
    onAddEvent(e: CalendarEvent) {
      set('events', (l) => [...l, e]);
      toast(`Calendar event "${e.title}" saved.`);
    },
    onDeleteEvent(id: string) {
      set('events', (l) => removeById(l, id));
    },
    onSaveRule(r: Rule) {
      set('rules', (l) => (l.some((x) => x.id === r.id) ? replaceById(l, r) : [...l, r]));
      toast(`Rule "${r.name}" saved.`);
    },
    onDeleteRule(id: string) {
      set('rules', (l) => removeById(l, id));
      toast('Automation rule removed.');
    },
    onToggleRule(id: string) {
      set('rules', (l) => l.map((r) => (r.id === id ? { ...r, enabled: !r.enabled } : r)));
    },
  };
}

export type RecordCallbacks = ReturnType<typeof makeRecordCallbacks>;
