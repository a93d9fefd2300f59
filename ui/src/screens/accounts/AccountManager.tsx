// "Accounts & Live Stream Credentials": every account with its credential badge, and
// per account a connection test, a synchronisation, a form for its settings, picture
// and password, and deletion. Passwords go only to the secret store.

import { useEffect, useRef, useState } from 'react';
import { Server } from 'lucide-react';
import {
  hasAccountSecrets,
  openExternalUrl,
  saveAccountSecret,
  testImapConnection,
} from '../../bridge/commands';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import { googleAppPasswordPage } from '../../settings';
import type { Account } from '../../workspace/types';
import AccountCard from './AccountCard';
import { AccountDialogFrame, primaryButton, secondaryButton } from './dialogParts';
import {
  emptyManagerForm,
  formFromAccount,
  savedRecord,
  testArgs,
  typedPassword,
  type ManagerForm,
} from './managerForm';
import { errorText, type Outcome } from './wizardForm';

export interface AccountManagerProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  accounts: Account[];
  onUpdateAccount: (account: Account) => void;
  onDeleteAccount: (id: string) => void;
  onAddNew: () => void;
  onSyncAccount?: (account: Account) => void;
}

export default function AccountManager({
  darkMode: dark,
  isOpen,
  onClose,
  accounts,
  onUpdateAccount,
  onDeleteAccount,
  onAddNew,
  onSyncAccount,
}: AccountManagerProps) {
  const [editingId, setEditingId] = useState<string | null>(null);
  const [form, setForm] = useState<ManagerForm>(emptyManagerForm);
  const [formError, setFormError] = useState<string | null>(null);
  const [presence, setPresence] = useState<Record<string, boolean>>({});
  const [testingId, setTestingId] = useState<string | null>(null);
  const [outcomes, setOutcomes] = useState<Record<string, Outcome>>({});
  const [deleteId, setDeleteId] = useState<string | null>(null);
  const drag = useDraggableDialog();
  const panel = useRef<HTMLDivElement>(null);

  const formRef = useRef(form);
  formRef.current = form;
  const accountsRef = useRef(accounts);
  accountsRef.current = accounts;

  useEffect(() => {
    if (isOpen) panel.current?.focus();
  }, [isOpen]);

  // Asked again whenever the list changes while the dialog is open.
  useEffect(() => {
    if (!isOpen || accounts.length === 0) return;
    let current = true;
    const ids = accounts.map((a) => a.id);
    hasAccountSecrets(ids).then(
      (answer) => current && setPresence(answer),
      // The badges it had stay; one never asked about reads as holding nothing.
      () =>
        current && setPresence((p) => Object.fromEntries(ids.map((id) => [id, p[id] ?? false]))),
    );
    return () => {
      current = false;
    };
  }, [isOpen, accounts]);

  if (!isOpen) return null;

  const markStored = (id: string) => setPresence((p) => ({ ...p, [id]: true }));

  const configure = (a: Account) => {
    setEditingId(a.id);
    setForm(formFromAccount(a));
    setFormError(null);
    setDeleteId(null);
  };

  const closeForm = () => {
    setEditingId(null);
    setForm((f) => ({ ...f, password: '', avatar: undefined }));
    setFormError(null);
  };

  const save = async () => {
    const a = accountsRef.current.find((x) => x.id === editingId);
    const f = formRef.current;
    if (!a) return;
    if (f.name.trim() === '' || f.email.trim() === '')
      return setFormError('Enter a display name and an address before saving.');
    const password = typedPassword(a, f.password);
    if (password !== '') {
      try {
        await saveAccountSecret(a.id, password);
      } catch (e) {
        // The record stays as it was and the form stays open with what was typed.
        return setFormError('The password could not be stored: ' + errorText(e));
      }
      markStored(a.id);
    }
    const record = savedRecord(a, f);
    onUpdateAccount(record);
    closeForm();
    if (password !== '') onSyncAccount?.(record);
  };

  const test = async (a: Account) => {
    const args = testArgs(a, editingId === a.id ? formRef.current : null);
    setTestingId(a.id);
    let outcome: Outcome;
    try {
      const r = await testImapConnection(args);
      outcome = { ok: r.ok && r.authenticated, message: r.status_message };
    } catch (e) {
      outcome = { ok: false, message: errorText(e) };
    } finally {
      setTestingId(null);
    }
    setOutcomes((o) => ({ ...o, [a.id]: outcome }));
  };

  const getAppPassword = () => {
    openExternalUrl(googleAppPasswordPage).catch(() => undefined);
  };

  const footer = (
    <>
      <span className="min-w-0 flex-1 truncate text-[11px] opacity-70">
        Also syncs automatically with local Kestle Mailpit (<code>127.0.0.1:8025</code>).
      </span>
      <button type="button" onClick={onClose} className={secondaryButton(dark)}>
        Done
      </button>
      <button type="button" onClick={onAddNew} className={primaryButton}>
        Add Account
      </button>
    </>
  );

  return (
    <AccountDialogFrame
      onClose={onClose}
      drag={drag}
      dark={dark}
      overlayClass="bg-black/60"
      maxHeight="90vh"
      icon={<Server size={18} />}
      title="Accounts & Live Stream Credentials"
      badge={
        <span className="rounded-full bg-blue-600/15 px-2 py-0.5 text-[10px] font-semibold text-blue-500">
          {accounts.length} configured
        </span>
      }
      line={
        <>
          Configure IMAPS/SMTPS endpoints &amp; App Passwords in Linux Secret Service (
          <code>com.kestlesoft.pendrel</code>).
        </>
      }
      footer={footer}
      panelRef={panel}
    >
      <ul className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-5 py-4">
        {accounts.map((a) => (
          <AccountCard
            key={a.id}
            dark={dark}
            account={a}
            form={editingId === a.id ? form : null}
            setForm={setForm}
            formError={editingId === a.id ? formError : null}
            stored={presence[a.id] === true}
            checking={presence[a.id] === undefined}
            testing={testingId === a.id}
            outcome={outcomes[a.id]}
            askingDelete={deleteId === a.id}
            onTest={() => void test(a)}
            onSync={onSyncAccount && (() => onSyncAccount(a))}
            onConfigure={() => configure(a)}
            onSave={() => void save()}
            onCancel={closeForm}
            onAskDelete={() => setDeleteId(a.id)}
            onKeep={() => setDeleteId(null)}
            onDelete={() => {
              onDeleteAccount(a.id);
              setDeleteId(null);
            }}
            onGetAppPassword={getAppPassword}
          />
        ))}
      </ul>
    </AccountDialogFrame>
  );
}
