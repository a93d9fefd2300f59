// "Connect Mail Account": adds a Google account (app password or browser sign-in) or
// any IMAP/POP3 account with its SMTP server. Passwords and tokens go to the secret
// store; the record handed to App never holds one.

import { useEffect, useRef, useState } from 'react';
import { Plug, ShieldCheck } from 'lucide-react';
import {
  detectMailSettings,
  openExternalUrl,
  saveAccountSecret,
  startGoogleOAuth,
  testImapConnection,
  testSmtpConnection,
} from '../../bridge/commands';
import { useDraggableDialog } from '../../components/useDraggableDialog';
import type { MailSettings } from '../../bridge/types';
import { googleAppPasswordPage } from '../../settings';
import type { Account } from '../../workspace/types';
import CorporateTab from './CorporateTab';
import { AccountDialogFrame, primaryButton, secondaryButton } from './dialogParts';
import GoogleTab from './GoogleTab';
import PresetsTab from './PresetsTab';
import {
  alreadyAddedText,
  corpImapArgs,
  corpPreflightId,
  corpSmtpArgs,
  corporateAccount,
  errorText,
  existingAccount,
  googleAccount,
  googlePreflightId,
  googleTestArgs,
  googleVerified,
  initialWizardForm,
  signInAccount,
  afterAdd,
  mailboxPassword,
  signInToken,
  withDetection,
  withGoogleAddress,
  withPreset,
  type Outcome,
  type WizardForm,
  type WizardTab,
} from './wizardForm';
import { stripAllWhiteSpace } from './passwordRule';

export interface AccountWizardProps {
  darkMode: boolean;
  isOpen: boolean;
  onClose: () => void;
  /** `warning`: the connection test's text when it did not pass; the account is added. */
  onAddAccount: (account: Account, warning?: string) => void;
  /** The accounts already there, so one address is not added twice. */
  accounts: Account[];
}

const tabs: { id: WizardTab; label: string; color: string }[] = [
  { id: 'google', label: 'Google Workspace / Gmail', color: 'border-red-500 text-red-500' },
  {
    id: 'corporate',
    label: 'Corporate & Custom IMAP / SMTP',
    color: 'border-orange-500 text-orange-500',
  },
  { id: 'presets', label: 'Cloud Presets', color: 'border-blue-500 text-blue-500' },
];

export default function AccountWizard({
  darkMode: dark,
  isOpen,
  onClose,
  onAddAccount,
  accounts,
}: AccountWizardProps) {
  const [form, setForm] = useState<WizardForm>(initialWizardForm);
  const [googleBusy, setGoogleBusy] = useState(false);
  const [googleOutcome, setGoogleOutcome] = useState<Outcome | null>(null);
  const [appPasswordVisible, setAppPasswordVisible] = useState(false);
  const [signInOpen, setSignInOpen] = useState(false);
  const [signInBusy, setSignInBusy] = useState(false);
  const [signInError, setSignInError] = useState<string | null>(null);
  const [corpPasswordVisible, setCorpPasswordVisible] = useState(false);
  const [detecting, setDetecting] = useState(false);
  const [detected, setDetected] = useState<MailSettings | null>(null);
  const [corpBusy, setCorpBusy] = useState(false);
  const [corpOutcome, setCorpOutcome] = useState<Outcome | null>(null);
  const drag = useDraggableDialog();

  // The handlers read the form as it stands when they run, not as it was rendered.
  const formRef = useRef(form);
  formRef.current = form;
  const accountsRef = useRef(accounts);
  accountsRef.current = accounts;

  // A test's outcome lands below the fold of a short window (the body scrolls), so a
  // new one is brought into view; reopening the wizard does not scroll.
  const googleOutcomeBox = useRef<HTMLDivElement>(null);
  const corpOutcomeBox = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (googleOutcome) googleOutcomeBox.current?.scrollIntoView?.({ block: 'nearest' });
  }, [googleOutcome]);
  useEffect(() => {
    if (corpOutcome) corpOutcomeBox.current?.scrollIntoView?.({ block: 'nearest' });
  }, [corpOutcome]);

  const firstInput = useRef<HTMLInputElement>(null);
  const firstPreset = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!isOpen) return;
    (formRef.current.tab === 'presets' ? firstPreset.current : firstInput.current)?.focus();
  }, [isOpen]);

  if (!isOpen) return null;

  const duplicate = (address: string, show: (o: Outcome) => void) => {
    if (!existingAccount(accountsRef.current, address)) return false;
    show({ ok: false, message: alreadyAddedText(address) });
    return true;
  };

  const googleTest = async () => {
    const f = formRef.current;
    if (f.googleEmail.trim() === '')
      return setGoogleOutcome({ ok: false, message: 'Please enter your Gmail address.' });
    if (stripAllWhiteSpace(f.appPassword) === '')
      return setGoogleOutcome({
        ok: false,
        message: 'Please enter your 16-character Google App Password.',
      });
    setGoogleBusy(true);
    setGoogleOutcome(null);
    try {
      const r = await testImapConnection(googleTestArgs(f, googlePreflightId));
      setGoogleOutcome({ ok: googleVerified(r), message: r.status_message });
    } catch (e) {
      setGoogleOutcome({ ok: false, message: errorText(e) });
    } finally {
      setGoogleBusy(false);
    }
  };

  const googleAdd = async () => {
    const f = formRef.current;
    if (googleBusy || f.googleEmail.trim() === '' || f.appPassword === '') return;
    if (duplicate(f.googleEmail, setGoogleOutcome)) return;
    const id = 'acc-google-' + Date.now();
    setGoogleBusy(true);
    setGoogleOutcome(null);
    try {
      await saveAccountSecret(id, f.appPassword);
      const r = await testImapConnection(googleTestArgs(f, id));
      const verified = googleVerified(r);
      setGoogleOutcome({ ok: verified, message: r.status_message });
      onAddAccount(googleAccount(f, id, r), verified ? undefined : r.status_message);
      setForm(afterAdd);
      onClose();
    } catch (e) {
      setGoogleOutcome({ ok: false, message: errorText(e) });
    } finally {
      setGoogleBusy(false);
    }
  };

  const signIn = async () => {
    if (signInBusy) return;
    const f = formRef.current;
    // A name the user did not type follows the signed-in address instead.
    const nameAtPress = f.googleNameTyped ? f.googleName : '';
    setSignInBusy(true);
    setSignInError(null);
    try {
      const r = await startGoogleOAuth(f.clientId.trim() || null, f.clientSecret.trim() || null);
      if (!r.ok) return setSignInError(r.error || 'Google OAuth failed.');
      const signedIn = r.email ? withGoogleAddress(formRef.current, r.email) : formRef.current;
      setForm(signedIn);
      if (duplicate(signedIn.googleEmail, (o) => setSignInError(o.message))) return;
      const id = 'acc-google-' + Date.now();
      await saveAccountSecret(id, '', signInToken(signedIn, r));
      onAddAccount(signInAccount(signedIn, id, nameAtPress));
      setForm(afterAdd);
      onClose();
    } catch (e) {
      setSignInError(errorText(e));
    } finally {
      setSignInBusy(false);
    }
  };

  const detect = async () => {
    const address = formRef.current.corpEmail.trim();
    if (detecting || address === '' || !address.includes('@')) return;
    setDetecting(true);
    setDetected(null);
    setCorpOutcome(null);
    try {
      const settings = await detectMailSettings(address);
      setDetected(settings);
      setForm((f) => withDetection(f, settings));
    } catch (e) {
      console.error('Autodiscovery error:', e);
    } finally {
      setDetecting(false);
    }
  };

  const corpTest = async () => {
    const f = formRef.current;
    if (f.inHost.trim() === '')
      return setCorpOutcome({ ok: false, message: 'Please specify an incoming IMAP host.' });
    setCorpBusy(true);
    setCorpOutcome(null);
    try {
      const imap = await testImapConnection(corpImapArgs(f, corpPreflightId));
      let suffix = '';
      if (f.outHost.trim() !== '') {
        const smtp = await testSmtpConnection(corpSmtpArgs(f));
        suffix = ' · SMTP: ' + (smtp.ok ? 'Verified' : 'Check settings');
      }
      setCorpOutcome({ ok: imap.ok, message: imap.status_message + suffix });
    } catch (e) {
      setCorpOutcome({ ok: false, message: errorText(e) });
    } finally {
      setCorpBusy(false);
    }
  };

  const corpAdd = async () => {
    const f = formRef.current;
    if (corpBusy || f.corpEmail.trim() === '' || f.inHost.trim() === '') return;
    if (duplicate(f.corpEmail, setCorpOutcome)) return;
    const id = 'acc-' + Date.now();
    setCorpBusy(true);
    setCorpOutcome(null);
    try {
      // Only the mailbox password is kept; a separate SMTP password served the test.
      const password = mailboxPassword(f);
      if (password !== '') await saveAccountSecret(id, password);
      const r = await testImapConnection(corpImapArgs(f, id));
      setCorpOutcome({ ok: r.ok, message: r.status_message });
      onAddAccount(corporateAccount(f, id, r), r.ok ? undefined : r.status_message);
      setForm(afterAdd);
      onClose();
    } catch (e) {
      setCorpOutcome({ ok: false, message: errorText(e) });
    } finally {
      setCorpBusy(false);
    }
  };

  const generate = () => {
    openExternalUrl(googleAppPasswordPage).catch(() => undefined);
  };

  const setTab = (tab: WizardTab) => setForm((f) => ({ ...f, tab }));
  const googleReady = !googleBusy && form.googleEmail !== '' && form.appPassword !== '';
  const corpReady = !corpBusy && form.corpEmail.trim() !== '' && form.inHost.trim() !== '';

  const footer = (
    <>
      <span className="flex min-w-0 flex-1 items-center gap-1.5 text-[11px] opacity-70">
        <ShieldCheck size={14} className="shrink-0 text-emerald-500" />
        <span className="truncate">Secrets stay in the Linux Secret Service</span>
      </span>
      <button type="button" onClick={onClose} className={secondaryButton(dark)}>
        Cancel
      </button>
      {form.tab === 'google' && (
        <button type="button" onClick={googleAdd} disabled={!googleReady} className={primaryButton}>
          {googleBusy ? 'Verifying TLS...' : 'Add Google Account'}
        </button>
      )}
      {form.tab === 'corporate' && (
        <button type="button" onClick={corpAdd} disabled={!corpReady} className={primaryButton}>
          {corpBusy ? 'Verifying IMAP/SMTP...' : 'Verify & Add Account'}
        </button>
      )}
    </>
  );

  return (
    <AccountDialogFrame
      onClose={onClose}
      drag={drag}
      dark={dark}
      overlayClass="bg-black/70 backdrop-blur-sm"
      maxHeight="92vh"
      icon={<Plug size={18} />}
      title="Connect Mail Account"
      badge={
        <span className="rounded-full bg-emerald-600/15 px-2 py-0.5 text-[10px] font-semibold text-emerald-500">
          Linux Secret Service Ready
        </span>
      }
      line="Configure Google Workspace, Hostinger, Corporate IMAP/Exchange, or local mesh streams."
      footer={footer}
    >
      <div
        role="tablist"
        className={`flex shrink-0 gap-1 border-b px-5 ${dark ? 'border-slate-800' : 'border-slate-200'}`}
      >
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={form.tab === t.id}
            onClick={() => setTab(t.id)}
            className={`-mb-px border-b-2 px-3 py-2.5 text-xs font-semibold ${
              form.tab === t.id ? t.color : 'border-transparent opacity-70 hover:opacity-100'
            }`}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
        {form.tab === 'google' && (
          <GoogleTab
            dark={dark}
            form={form}
            setForm={setForm}
            firstFieldRef={firstInput}
            busy={googleBusy}
            outcome={googleOutcome}
            outcomeRef={googleOutcomeBox}
            passwordVisible={appPasswordVisible}
            onTogglePassword={() => setAppPasswordVisible((v) => !v)}
            signInOpen={signInOpen}
            onToggleSignIn={() => setSignInOpen((v) => !v)}
            signInBusy={signInBusy}
            signInError={signInError}
            onGenerate={generate}
            onTest={googleTest}
            onAdd={googleAdd}
            onSignIn={signIn}
          />
        )}
        {form.tab === 'corporate' && (
          <CorporateTab
            dark={dark}
            form={form}
            setForm={setForm}
            firstFieldRef={firstInput}
            detecting={detecting}
            detected={detected}
            busy={corpBusy}
            outcome={corpOutcome}
            outcomeRef={corpOutcomeBox}
            passwordVisible={corpPasswordVisible}
            onTogglePassword={() => setCorpPasswordVisible((v) => !v)}
            onDetect={detect}
            onTest={corpTest}
            onAdd={corpAdd}
          />
        )}
        {form.tab === 'presets' && (
          <PresetsTab
            dark={dark}
            firstFieldRef={firstPreset}
            onChoose={(p) => setForm((f) => withPreset(f, p))}
          />
        )}
      </div>
    </AccountDialogFrame>
  );
}
