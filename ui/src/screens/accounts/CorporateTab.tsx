// The wizard's corporate tab: any IMAP or POP3 server with its SMTP server, filled by
// hand, by detection from the address or by a preset.

import type { Ref } from 'react';
import { Radar } from 'lucide-react';
import type { MailSettings } from '../../bridge/types';
import { hostingImapHost, hostingSmtpHost } from '../../settings';
import {
  Field,
  TabOutcome,
  SecretInput,
  ServerRow,
  TextField,
  boxClass,
  inputClass,
  onEnter,
  secondaryButton,
} from './dialogParts';
import { asSecurity, withProtocol, type Outcome, type WizardForm } from './wizardForm';

export interface CorporateTabProps {
  dark: boolean;
  form: WizardForm;
  setForm: (change: (f: WizardForm) => WizardForm) => void;
  firstFieldRef: Ref<HTMLInputElement>;
  detecting: boolean;
  detected: MailSettings | null;
  busy: boolean;
  outcome: Outcome | null;
  /** Where the outcome box goes, so the wizard can bring a new outcome into view. */
  outcomeRef: Ref<HTMLDivElement>;
  passwordVisible: boolean;
  onTogglePassword: () => void;
  onDetect: () => void;
  onTest: () => void;
  onAdd: () => void;
}

const smtpSecurityLabels = { 'SSL/TLS': 'SSL/TLS (465)', STARTTLS: 'STARTTLS (587)', None: 'None' };

export default function CorporateTab(p: CorporateTabProps) {
  const { dark, form, setForm } = p;
  const field =
    <K extends keyof WizardForm>(key: K) =>
    (value: WizardForm[K]) =>
      setForm((f) => ({ ...f, [key]: value }));
  const text = (key: keyof WizardForm) => (e: { target: { value: string } }) =>
    field(key)(e.target.value as never);
  const canDetect = !p.detecting && form.corpEmail.includes('@');
  const tabButton = (active: boolean) =>
    `rounded-md px-2 py-0.5 text-[11px] font-semibold ${
      active
        ? 'bg-orange-600 text-white'
        : dark
          ? 'bg-slate-800 text-slate-300'
          : 'bg-slate-200 text-slate-700'
    }`;
  const add = onEnter(p.onAdd);

  return (
    <div className="flex flex-col gap-4">
      <Field label="Email Address">
        <div className="flex gap-2">
          <input
            ref={p.firstFieldRef}
            type="email"
            value={form.corpEmail}
            onChange={text('corpEmail')}
            onKeyDown={onEnter(p.onDetect)}
            placeholder="you@company.com"
            className={inputClass(dark)}
          />
          <button
            type="button"
            onClick={p.onDetect}
            disabled={!canDetect}
            className={secondaryButton(dark) + ' flex shrink-0 items-center gap-1'}
          >
            <Radar size={13} /> {p.detecting ? 'Detecting...' : 'Auto-Detect'}
          </button>
        </div>
      </Field>

      {p.detected && (
        <div
          data-testid="detected-settings"
          className={`flex items-center justify-between gap-3 rounded-xl border px-3 py-2 text-[11px] ${
            dark ? 'border-blue-500/30 bg-blue-500/10' : 'border-blue-200 bg-blue-50'
          }`}
        >
          <div className="min-w-0">
            <div className="font-semibold">{p.detected.provider_name}</div>
            <div className="truncate opacity-75">
              MX:{' '}
              {p.detected.detected_mx.length > 0
                ? p.detected.detected_mx.join(', ')
                : 'Direct domain candidate'}
            </div>
          </div>
          <span className="shrink-0 rounded-full bg-emerald-600 px-2 py-0.5 text-[10px] font-bold text-white">
            Settings Pre-filled
          </span>
        </div>
      )}

      <div className="grid grid-cols-2 gap-3">
        <TextField
          dark={dark}
          label="Account Display Name"
          value={form.corpName}
          onChange={text('corpName')}
          placeholder="Work Mail"
        />
        <Field label="Mailbox Password">
          <SecretInput
            dark={dark}
            visible={p.passwordVisible}
            onToggle={p.onTogglePassword}
            value={form.corpPassword}
            onChange={text('corpPassword')}
            onKeyDown={add}
          />
        </Field>
      </div>

      <div className={boxClass(dark) + ' flex flex-col gap-3'}>
        <div className="flex items-center justify-between">
          <h3 className="text-xs font-bold">
            Incoming Mail Server ({form.protocol.toUpperCase()})
          </h3>
          <div className="flex gap-1">
            <button
              type="button"
              onClick={() => setForm((f) => withProtocol(f, 'imap'))}
              className={tabButton(form.protocol === 'imap')}
            >
              IMAP
            </button>
            <button
              type="button"
              onClick={() => setForm((f) => withProtocol(f, 'pop3'))}
              className={tabButton(form.protocol === 'pop3')}
            >
              POP3
            </button>
          </div>
        </div>
        <ServerRow
          dark={dark}
          labels={['Incoming Host', 'Port']}
          host={form.inHost}
          port={form.inPort}
          security={form.inSecurity}
          onHost={field('inHost')}
          onPort={field('inPort')}
          onSecurity={(v) => field('inSecurity')(asSecurity(v))}
          hostPlaceholder={hostingImapHost}
        />
        <TextField
          dark={dark}
          label={'IMAP Login Username (if different from email, e.g. domain\\user)'}
          value={form.inUsername}
          onChange={text('inUsername')}
          placeholder={form.corpEmail || 'username'}
        />
      </div>

      <div className={boxClass(dark) + ' flex flex-col gap-3'}>
        <div className="flex items-center justify-between">
          <h3 className="text-xs font-bold">Outgoing SMTP Server</h3>
          <label className="flex items-center gap-1.5 text-[11px]">
            <input
              type="checkbox"
              checked={form.sameCredentials}
              onChange={(e) => field('sameCredentials')(e.target.checked)}
            />
            Same credentials as Incoming
          </label>
        </div>
        <ServerRow
          dark={dark}
          labels={['SMTP Host', 'Port']}
          host={form.outHost}
          port={form.outPort}
          security={form.outSecurity}
          onHost={field('outHost')}
          onPort={field('outPort')}
          onSecurity={(v) => field('outSecurity')(asSecurity(v))}
          hostPlaceholder={hostingSmtpHost}
          securityLabels={smtpSecurityLabels}
          onPortKeyDown={form.sameCredentials ? add : undefined}
        />
        {!form.sameCredentials && (
          <div className="grid grid-cols-2 gap-2">
            <TextField
              dark={dark}
              label="SMTP Username"
              value={form.smtpUsername}
              onChange={text('smtpUsername')}
              placeholder="smtp-user"
            />
            <TextField
              dark={dark}
              label="SMTP Password"
              type="password"
              value={form.smtpPassword}
              onChange={text('smtpPassword')}
              onKeyDown={add}
              autoComplete="off"
            />
          </div>
        )}
      </div>

      <div className="flex flex-wrap items-center justify-between gap-3">
        <label className="flex min-w-0 flex-1 items-start gap-2 text-[11px]">
          <input
            type="checkbox"
            className="mt-0.5"
            checked={form.allowInsecureSsl}
            onChange={(e) => field('allowInsecureSsl')(e.target.checked)}
          />
          <span>
            <span className="font-semibold">
              Allow Corporate Internal / Self-Signed TLS Certificates
            </span>
            <span className="block opacity-70">
              Enable if your organization uses a private CA or intranet mail gateway.
            </span>
          </span>
        </label>
        <button
          type="button"
          onClick={p.onTest}
          disabled={p.busy || form.inHost.trim() === ''}
          className={secondaryButton(dark)}
        >
          {p.busy ? 'Testing TLS...' : 'Test Both Sockets'}
        </button>
      </div>

      <TabOutcome dark={dark} outcome={p.outcome} boxRef={p.outcomeRef} />
    </div>
  );
}
