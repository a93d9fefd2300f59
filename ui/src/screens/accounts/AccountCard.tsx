// One account in the manager: its picture, badge and endpoints, or its open form, with
// the test outcome and the delete question under it.

import { useEffect, useRef, type ChangeEvent } from 'react';
import {
  ExternalLink,
  KeyRound,
  LoaderCircle,
  RefreshCw,
  ShieldCheck,
  Trash2,
  Upload,
  Wrench,
  Zap,
} from 'lucide-react';
import type { Account } from '../../workspace/types';
import {
  Field,
  OutcomeBox,
  ServerRow,
  TextField,
  inputClass,
  onEnter,
  secondaryButton,
} from './dialogParts';
import {
  accountPalette,
  cardLetter,
  endpointLine,
  isGoogleAccount,
  type ManagerForm,
} from './managerForm';
import type { Outcome } from './wizardForm';

export interface AccountCardProps {
  dark: boolean;
  account: Account;
  /** The open form of this card, if it is the one being edited. */
  form: ManagerForm | null;
  setForm: (change: (f: ManagerForm) => ManagerForm) => void;
  formError: string | null;
  stored: boolean;
  /** The store has not answered yet whether it holds a credential for the account. */
  checking: boolean;
  testing: boolean;
  outcome?: Outcome;
  askingDelete: boolean;
  onTest: () => void;
  onSync?: () => void;
  onConfigure: () => void;
  onSave: () => void;
  onCancel: () => void;
  onAskDelete: () => void;
  onKeep: () => void;
  onDelete: () => void;
  onGetAppPassword: () => void;
}

export default function AccountCard(p: AccountCardProps) {
  const { dark, account: a, form, setForm } = p;
  const fileInput = useRef<HTMLInputElement>(null);
  const nameInput = useRef<HTMLInputElement>(null);
  const open = form !== null;
  useEffect(() => {
    if (open) nameInput.current?.focus();
  }, [open]);

  const color = form?.color ?? a.color;
  const picture = form ? form.avatar : a.avatar;
  const name = form?.name ?? a.name;
  const google = isGoogleAccount(a);
  const set = <K extends keyof ManagerForm>(key: K, value: ManagerForm[K]) =>
    setForm((f) => ({ ...f, [key]: value }));
  const save = onEnter(p.onSave);

  const choosePicture = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === 'string') set('avatar', reader.result);
    };
    reader.readAsDataURL(file);
  };

  const button = secondaryButton(dark) + ' flex items-center gap-1';
  const circle = (
    <button
      type="button"
      data-testid="account-picture"
      disabled={!open}
      onClick={() => fileInput.current?.click()}
      title={open ? 'Click to upload avatar' : a.email}
      className="flex h-11 w-11 shrink-0 items-center justify-center overflow-hidden rounded-full border-2 text-base font-bold disabled:cursor-default"
      style={{ backgroundColor: color + '22', borderColor: color, color }}
    >
      {picture ? (
        <img src={picture} alt={name} className="h-full w-full object-cover" />
      ) : (
        cardLetter(name)
      )}
    </button>
  );

  return (
    <li
      data-account-id={a.id}
      className={`flex flex-col gap-3 rounded-xl border p-3 ${
        dark ? 'border-slate-800 bg-slate-900/60' : 'border-slate-200 bg-slate-50'
      }`}
    >
      <input
        ref={fileInput}
        type="file"
        accept="image/*"
        className="hidden"
        data-testid="avatar-file"
        onChange={choosePicture}
      />
      <div className="flex flex-wrap items-start gap-3">
        {circle}
        {/* An open form needs the room: its buttons move to a line of their own. */}
        <div className={`flex min-w-0 flex-1 flex-col gap-1 ${form ? 'min-w-[22rem]' : ''}`}>
          {form ? (
            <div className="grid grid-cols-2 gap-2">
              <input
                ref={nameInput}
                value={form.name}
                onChange={(e) => set('name', e.target.value)}
                placeholder="Display name"
                aria-label="Display name"
                className={inputClass(dark)}
              />
              <input
                value={form.email}
                onChange={(e) => set('email', e.target.value)}
                placeholder="you@company.com"
                aria-label="Email address"
                className={inputClass(dark)}
              />
            </div>
          ) : (
            <>
              <div className="flex min-w-0 flex-wrap items-center gap-2">
                <span className="truncate text-sm font-bold">{a.name}</span>
                {p.checking ? (
                  <span className="flex items-center gap-1 rounded-full bg-slate-500/15 px-2 py-0.5 text-[10px] font-semibold opacity-80">
                    <LoaderCircle size={11} className="animate-spin" /> Checking…
                  </span>
                ) : p.stored ? (
                  <span className="flex items-center gap-1 rounded-full bg-emerald-600/15 px-2 py-0.5 text-[10px] font-semibold text-emerald-500">
                    <ShieldCheck size={11} /> Credential Stored
                  </span>
                ) : (
                  <span className="flex items-center gap-1 rounded-full bg-amber-500/15 px-2 py-0.5 text-[10px] font-semibold text-amber-500">
                    <KeyRound size={11} /> Click Edit to Set Password
                  </span>
                )}
              </div>
            </>
          )}
        </div>
        <div className="ml-auto flex shrink-0 flex-wrap justify-end gap-1.5">
          {form ? (
            <>
              <button
                type="button"
                title="Upload avatar"
                aria-label="Upload avatar"
                onClick={() => fileInput.current?.click()}
                className={button}
              >
                <Upload size={12} />
              </button>
              <button type="button" onClick={p.onTest} disabled={p.testing} className={button}>
                <Zap size={12} /> {p.testing ? 'Testing...' : 'Test TLS'}
              </button>
              <button
                type="button"
                onClick={p.onSave}
                className="rounded-lg bg-blue-600 px-2.5 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
              >
                Save
              </button>
              <button type="button" onClick={p.onCancel} className={button}>
                Cancel
              </button>
            </>
          ) : (
            <>
              <button
                type="button"
                title="Test IMAPS socket & auth"
                onClick={p.onTest}
                disabled={p.testing}
                className={button}
              >
                <Zap size={12} /> {p.testing ? 'Probing...' : 'Test'}
              </button>
              {p.onSync && (
                <button
                  type="button"
                  title="Sync account now"
                  onClick={p.onSync}
                  className={button}
                >
                  <RefreshCw size={12} /> Sync
                </button>
              )}
              <button
                type="button"
                title="Configure password & servers"
                onClick={p.onConfigure}
                className={button}
              >
                <Wrench size={12} /> Configure
              </button>
              <button
                type="button"
                title="Delete account"
                aria-label="Delete account"
                onClick={p.onAskDelete}
                className={secondaryButton(dark) + ' text-red-500'}
              >
                <Trash2 size={12} />
              </button>
            </>
          )}
        </div>
      </div>
      <div className="-mt-1 flex flex-col gap-1 pl-14">
        {!form && <div className="text-[11px] break-words opacity-70">{endpointLine(a)}</div>}
        <div className="flex flex-wrap items-center gap-2 text-[10px]">
          <span className="font-bold tracking-wide opacity-80">{a.type.toUpperCase()}</span>
          <span className="opacity-60">{a.lastSynced}</span>
          {form &&
            accountPalette.map((c) => (
              <button
                key={c}
                type="button"
                title={c}
                aria-label={c}
                onClick={() => set('color', c)}
                className={`h-4 w-4 rounded-full ${form.color === c ? 'ring-2 ring-white ring-offset-1 ring-offset-slate-500' : ''}`}
                style={{ backgroundColor: c }}
              />
            ))}
        </div>
      </div>

      {form && (
        <div className="flex flex-col gap-3">
          {google && (
            <div className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-[11px] text-red-500">
              <span>
                Google requires a 16-character App Password when 2-Step Verification is active.
              </span>
              <button
                type="button"
                onClick={p.onGetAppPassword}
                className="flex items-center gap-1 rounded-md bg-red-600 px-2 py-0.5 font-semibold text-white"
              >
                <ExternalLink size={11} /> Get App Password
              </button>
            </div>
          )}
          <Field
            label={
              <>
                IMAP / SMTP Password{' '}
                {p.stored && (
                  <span className="font-normal opacity-70">
                    (Leave blank to retain stored secret)
                  </span>
                )}
              </>
            }
          >
            <input
              type="password"
              value={form.password}
              onChange={(e) => set('password', e.target.value)}
              onKeyDown={save}
              autoComplete="off"
              placeholder={
                google
                  ? '16-character Google App Password (xxxx xxxx xxxx xxxx)'
                  : 'Mailbox password for ' + form.email
              }
              className={inputClass(dark)}
            />
          </Field>
          <ServerRow
            dark={dark}
            labels={['Incoming IMAP Host', 'IMAP Port']}
            host={form.inHost}
            port={form.inPort}
            security={form.inSecurity}
            onHost={(v) => set('inHost', v)}
            onPort={(v) => set('inPort', v)}
            onSecurity={(v) => set('inSecurity', v)}
          />
          <TextField
            dark={dark}
            label="IMAP Login Username (if different from email address)"
            value={form.inUsername}
            onChange={(e) => set('inUsername', e.target.value)}
            placeholder={form.email}
          />
          <ServerRow
            dark={dark}
            labels={['Outgoing SMTP Host', 'SMTP Port']}
            host={form.outHost}
            port={form.outPort}
            security={form.outSecurity}
            onHost={(v) => set('outHost', v)}
            onPort={(v) => set('outPort', v)}
            onSecurity={(v) => set('outSecurity', v)}
            onPortKeyDown={save}
          />
          <label className="flex items-center gap-2 text-[11px]">
            <input
              type="checkbox"
              checked={form.allowInsecureSsl}
              onChange={(e) => set('allowInsecureSsl', e.target.checked)}
            />
            Allow Corporate Internal / Self-Signed TLS Certificates
          </label>
          {p.formError && <OutcomeBox dark={dark} ok={false} message={p.formError} />}
        </div>
      )}

      {p.outcome && (
        <OutcomeBox dark={dark} ok={p.outcome.ok} message={p.outcome.message} oneLine />
      )}

      {p.askingDelete && (
        <div
          role="alertdialog"
          className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-red-500/30 bg-red-500/10 px-3 py-2 text-xs"
        >
          <span>
            Delete <b>{a.email}</b>? Its stored password and sign-in tokens are removed from this
            computer; its messages stay.
          </span>
          <span className="flex gap-2">
            <button type="button" onClick={p.onKeep} className={secondaryButton(dark)}>
              Keep
            </button>
            <button
              type="button"
              onClick={p.onDelete}
              className="rounded-lg bg-red-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-red-500"
            >
              Delete
            </button>
          </span>
        </div>
      )}
    </li>
  );
}
