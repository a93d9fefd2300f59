// The wizard's Google tab: address, display name and app password, the endpoint test
// and the advanced browser sign-in.

import type { Ref } from 'react';
import { ExternalLink, KeyRound } from 'lucide-react';
import { googleImapHost, googleSmtpHost } from '../../settings';
import {
  Field,
  OutcomeBox,
  TabOutcome,
  SecretInput,
  TextField,
  boxClass,
  onEnter,
  primaryButton,
  secondaryButton,
} from './dialogParts';
import { stripAllWhiteSpace } from './passwordRule';
import { withGoogleAddress, withGoogleName, type Outcome, type WizardForm } from './wizardForm';

export interface GoogleTabProps {
  dark: boolean;
  form: WizardForm;
  setForm: (change: (f: WizardForm) => WizardForm) => void;
  firstFieldRef: Ref<HTMLInputElement>;
  busy: boolean;
  outcome: Outcome | null;
  /** Where the outcome box goes, so the wizard can bring a new outcome into view. */
  outcomeRef: Ref<HTMLDivElement>;
  passwordVisible: boolean;
  onTogglePassword: () => void;
  signInOpen: boolean;
  onToggleSignIn: () => void;
  signInBusy: boolean;
  signInError: string | null;
  onGenerate: () => void;
  onTest: () => void;
  onAdd: () => void;
  onSignIn: () => void;
}

export default function GoogleTab(p: GoogleTabProps) {
  const { dark, form, setForm } = p;
  const ready = !p.busy && form.googleEmail !== '' && form.appPassword !== '';
  const code = `rounded px-1 font-mono text-[11px] ${dark ? 'bg-slate-800' : 'bg-slate-200'}`;
  return (
    <div className="flex flex-col gap-4">
      <div
        className={`rounded-xl border p-3 ${dark ? 'border-red-500/30 bg-red-500/10' : 'border-red-200 bg-red-50'}`}
      >
        <div className="flex flex-wrap items-center justify-between gap-2">
          <h3 className="text-xs font-bold text-red-500">
            Instant Gmail / Google Workspace Setup (Recommended)
          </h3>
          <button
            type="button"
            onClick={p.onGenerate}
            className="flex items-center gap-1 rounded-lg bg-red-600 px-2.5 py-1 text-[11px] font-semibold text-white hover:bg-red-500"
          >
            <ExternalLink size={12} /> Generate App Password
          </button>
        </div>
        <p className="mt-2 text-[11px] leading-relaxed opacity-80">
          Google requires a 16-character <b>App Password</b> for Linux mail clients when 2-Step
          Verification is active. Click above to generate one with app name{' '}
          <code className={code}>Kestle Pendrel</code>, then paste below.
        </p>
      </div>

      <div className="grid grid-cols-2 gap-3">
        <TextField
          dark={dark}
          label="Gmail / Google Account"
          ref={p.firstFieldRef}
          type="email"
          value={form.googleEmail}
          onChange={(e) => setForm((f) => withGoogleAddress(f, e.target.value))}
          placeholder="you@gmail.com or you@company.com"
        />
        <TextField
          dark={dark}
          label="Display Name"
          value={form.googleName}
          onChange={(e) => setForm((f) => withGoogleName(f, e.target.value))}
          placeholder="Work Gmail"
        />
      </div>

      <Field label="16-Character App Password (spaces auto-stripped)">
        <SecretInput
          dark={dark}
          visible={p.passwordVisible}
          onToggle={p.onTogglePassword}
          mono
          value={form.appPassword}
          onChange={(e) =>
            setForm((f) => ({ ...f, appPassword: stripAllWhiteSpace(e.target.value) }))
          }
          onKeyDown={onEnter(p.onAdd)}
          placeholder="abcd efgh ijkl mnop"
        />
      </Field>

      <div className={boxClass(dark) + ' flex flex-wrap items-center justify-between gap-3'}>
        <div className="min-w-0 text-[11px] leading-relaxed">
          <div className="font-semibold">Target Endpoints</div>
          <div className="opacity-80">
            IMAP: <code className={code}>{googleImapHost}:993</code> (SSL/TLS) · SMTP:{' '}
            <code className={code}>{googleSmtpHost}:465</code> (SSL/TLS)
          </div>
        </div>
        <button
          type="button"
          onClick={p.onTest}
          disabled={!ready}
          className={secondaryButton(dark)}
        >
          {p.busy ? 'Probing TLS...' : 'Test TLS Connection'}
        </button>
      </div>

      <TabOutcome dark={dark} outcome={p.outcome} boxRef={p.outcomeRef} />

      <div className="flex flex-col gap-2">
        <button
          type="button"
          onClick={p.onToggleSignIn}
          className="self-start text-[11px] font-semibold text-blue-500 hover:underline"
        >
          Advanced: Sign in with Google (OAuth2 loopback) [{p.signInOpen ? 'Collapse' : 'Expand'}]
        </button>
        {p.signInOpen && (
          <div className={boxClass(dark) + ' flex flex-col gap-3'}>
            <p className="text-[11px] leading-relaxed opacity-80">
              To authenticate via OAuth2 browser prompt, provide your Google Cloud Client ID (or use
              Google App Passwords above which works with 0 setup).
            </p>
            <div className="grid grid-cols-2 gap-3">
              <TextField
                dark={dark}
                label="Google Cloud Client ID"
                value={form.clientId}
                onChange={(e) => setForm((f) => ({ ...f, clientId: e.target.value }))}
                placeholder="1234567890-abc.apps.googleusercontent.com"
              />
              <TextField
                dark={dark}
                label="Client Secret (Optional)"
                type="password"
                value={form.clientSecret}
                onChange={(e) => setForm((f) => ({ ...f, clientSecret: e.target.value }))}
                onKeyDown={onEnter(p.onSignIn)}
                placeholder="GOCSPX-..."
                autoComplete="off"
              />
            </div>
            {p.signInError && <OutcomeBox dark={dark} ok={false} message={p.signInError} />}
            <button
              type="button"
              onClick={p.onSignIn}
              disabled={p.signInBusy}
              className={primaryButton + ' flex items-center gap-1.5 self-start'}
            >
              <KeyRound size={13} />
              {p.signInBusy ? 'Opening browser...' : 'Launch Google Browser Sign-In'}
            </button>
          </div>
        )}
      </div>
    </div>
  );
}
