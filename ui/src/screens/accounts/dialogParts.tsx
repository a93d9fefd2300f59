// Pieces both account dialogs draw the same way: the dimmed overlay with its movable
// panel, labelled inputs, the security select and the outcome box.

import type { ComponentProps, KeyboardEvent, ReactNode, Ref } from 'react';
import { CircleCheck, TriangleAlert } from 'lucide-react';
import { DialogFrame, DialogTitle, dialogRule } from '../../components/DialogFrame';
import { LabelledField } from '../../components/LabelledField';
import type { DraggableDialog } from '../../components/useDraggableDialog';
import { securityValues } from './wizardForm';

export const inputClass = (dark: boolean) =>
  `w-full rounded-lg border px-2.5 py-1.5 text-xs outline-none focus:border-blue-500 ${
    dark
      ? 'border-slate-700 bg-slate-950 text-slate-100 placeholder:text-slate-500'
      : 'border-slate-300 bg-white text-slate-900 placeholder:text-slate-400'
  }`;

export const boxClass = (dark: boolean) =>
  `rounded-xl border p-3 ${dark ? 'border-slate-800 bg-slate-900/60' : 'border-slate-200 bg-slate-50'}`;

export const secondaryButton = (dark: boolean) =>
  `rounded-lg border px-3 py-1.5 text-xs font-medium disabled:opacity-50 ${
    dark
      ? 'border-slate-700 text-slate-200 hover:bg-slate-800'
      : 'border-slate-300 text-slate-700 hover:bg-slate-100'
  }`;

export const primaryButton =
  'rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500 disabled:opacity-50';

/** Enter in a field runs the dialog's primary action, as a form's submit would. */
export const onEnter = (action: () => void) => (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === 'Enter' && !event.nativeEvent.isComposing) {
    event.preventDefault();
    action();
  }
};

export function Field({
  label,
  children,
  className = '',
}: {
  label: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <LabelledField
      label={label}
      className={'flex min-w-0 flex-col gap-1 ' + className}
      labelClass="text-[11px] font-semibold opacity-75"
    >
      {children}
    </LabelledField>
  );
}

/** A labelled text input of the account dialogs. */
export function TextField({
  dark,
  label,
  ...input
}: { dark: boolean; label: ReactNode } & Omit<ComponentProps<'input'>, 'className'>) {
  return (
    <Field label={label}>
      <input {...input} className={inputClass(dark)} />
    </Field>
  );
}

/** A secret's input beside the button that shows or hides what it holds. */
export function SecretInput({
  dark,
  visible,
  onToggle,
  mono = false,
  ...input
}: {
  dark: boolean;
  visible: boolean;
  onToggle: () => void;
  mono?: boolean;
} & Omit<ComponentProps<'input'>, 'className' | 'type' | 'autoComplete'>) {
  return (
    <div className="flex gap-2">
      <input
        {...input}
        type={visible ? 'text' : 'password'}
        autoComplete="off"
        className={inputClass(dark) + (mono ? ' font-mono' : '')}
      />
      <button type="button" onClick={onToggle} className={secondaryButton(dark)}>
        {visible ? 'Hide' : 'Show'}
      </button>
    </div>
  );
}

export function SecuritySelect({
  dark,
  value,
  onChange,
  labels,
}: {
  dark: boolean;
  value: string;
  onChange: (value: string) => void;
  labels?: Record<string, string>;
}) {
  return (
    <select value={value} onChange={(e) => onChange(e.target.value)} className={inputClass(dark)}>
      {securityValues.map((s) => (
        <option key={s} value={s}>
          {labels?.[s] ?? s}
        </option>
      ))}
    </select>
  );
}

export function OutcomeBox({
  dark,
  ok,
  message,
  oneLine = false,
  boxRef,
}: {
  dark: boolean;
  ok: boolean;
  message: string;
  oneLine?: boolean;
  boxRef?: Ref<HTMLDivElement>;
}) {
  return (
    <div
      ref={boxRef}
      role={ok ? 'status' : 'alert'}
      data-testid="outcome"
      data-ok={ok ? 'true' : 'false'}
      className={`flex items-start gap-2 rounded-lg border px-3 py-2 text-xs ${
        ok
          ? `border-emerald-500/40 bg-emerald-500/10 ${dark ? 'text-emerald-300' : 'text-emerald-700'}`
          : `border-amber-500/40 bg-amber-500/10 ${dark ? 'text-amber-300' : 'text-amber-700'}`
      }`}
    >
      {ok ? (
        <CircleCheck size={14} className="mt-px shrink-0" />
      ) : (
        <TriangleAlert size={14} className="mt-px shrink-0" />
      )}
      <span className={oneLine ? 'truncate' : 'break-words'} title={oneLine ? message : undefined}>
        {message}
      </span>
    </div>
  );
}

/** A wizard tab's outcome, if it has one, where the wizard can bring it into view. */
export function TabOutcome({
  dark,
  outcome,
  boxRef,
}: {
  dark: boolean;
  outcome: { ok: boolean; message: string } | null;
  boxRef: Ref<HTMLDivElement>;
}) {
  if (!outcome) return null;
  return <OutcomeBox dark={dark} ok={outcome.ok} message={outcome.message} boxRef={boxRef} />;
}

/**
 * The dimmed overlay and the movable panel, headed by the icon, the title with its
 * badge and the line under it; clicks on the overlay do nothing. The dialog owns
 * `drag`, so the place it was moved to outlives a closing.
 */
export function AccountDialogFrame({
  drag,
  dark,
  icon,
  title,
  badge,
  line,
  overlayClass,
  maxHeight,
  children,
  footer,
  panelRef,
  onClose,
}: {
  drag: DraggableDialog;
  dark: boolean;
  icon: ReactNode;
  title: string;
  badge: ReactNode;
  line: ReactNode;
  overlayClass: string;
  maxHeight: string;
  children: ReactNode;
  footer: ReactNode;
  panelRef?: Ref<HTMLDivElement>;
  onClose: () => void;
}) {
  return (
    <DialogFrame
      dark={dark}
      overlayClass={'z-[60] p-4 ' + overlayClass}
      panelClass="flex max-w-[42rem] flex-col overflow-hidden outline-none"
      label={title}
      tabIndex={-1}
      drag={drag}
      maxHeight={maxHeight}
      panelRef={panelRef}
      headerTestId="dialog-header"
      headerClass={`items-start gap-3 px-5 py-4 ${dialogRule(dark)}`}
      close={{ label: 'Close', onClose, className: 'rounded-lg p-1.5' }}
      header={
        <>
          <div className="rounded-xl bg-blue-600/15 p-2 text-blue-500">{icon}</div>
          <DialogTitle title={title} badges={badge} line={line} />
        </>
      }
      footerClass={`gap-2 px-5 py-3 ${dark ? 'border-slate-800 bg-slate-900' : 'border-slate-200 bg-slate-50'}`}
      footer={footer}
    >
      {children}
    </DialogFrame>
  );
}

const portValue = (text: string) => {
  const n = Number.parseInt(text, 10);
  return Number.isFinite(n) ? n : 0;
};

/** Host, port and security of one server; an empty port field stands for 0. */
export function ServerRow({
  dark,
  labels,
  host,
  port,
  security,
  onHost,
  onPort,
  onSecurity,
  hostPlaceholder,
  securityLabels,
  onPortKeyDown,
}: {
  dark: boolean;
  labels: [string, string];
  host: string;
  port: number;
  security: string;
  onHost: (host: string) => void;
  onPort: (port: number) => void;
  onSecurity: (security: string) => void;
  hostPlaceholder?: string;
  securityLabels?: Record<string, string>;
  onPortKeyDown?: (event: KeyboardEvent<HTMLInputElement>) => void;
}) {
  return (
    <div className="grid grid-cols-[1fr_5rem_7.5rem] gap-2">
      <TextField
        dark={dark}
        label={labels[0]}
        value={host}
        onChange={(e) => onHost(e.target.value)}
        placeholder={hostPlaceholder}
      />
      <TextField
        dark={dark}
        label={labels[1]}
        type="number"
        value={port || ''}
        onChange={(e) => onPort(portValue(e.target.value))}
        onKeyDown={onPortKeyDown}
      />
      <Field label="Security">
        <SecuritySelect
          dark={dark}
          value={security}
          onChange={onSecurity}
          labels={securityLabels}
        />
      </Field>
    </div>
  );
}
