// Pieces the organiser views share: their colour classes, a labelled field, the dimmed
// backdrop of their dialogs and a dialog's Cancel and confirm buttons.

import type { ReactNode } from 'react';
import { DialogOverlay } from '../components/DialogFrame';
import { LabelledField } from '../components/LabelledField';

export function palette(dark: boolean) {
  return {
    surface: dark ? 'bg-slate-900 border-slate-800' : 'bg-white border-slate-200',
    page: dark ? 'bg-slate-950' : 'bg-slate-50',
    muted: dark ? 'text-slate-400' : 'text-slate-500',
    hover: dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100',
    input: `rounded-lg border px-3 py-1.5 text-sm outline-none focus:border-blue-500 ${
      dark
        ? 'border-slate-700 bg-slate-950 text-slate-100'
        : 'border-slate-300 bg-white text-slate-900'
    }`,
    label: `mb-1 block text-xs font-semibold ${dark ? 'text-slate-400' : 'text-slate-500'}`,
  };
}

export function Field(props: {
  id: string;
  label: string;
  dark: boolean;
  className?: string;
  children: ReactNode;
}) {
  return (
    <LabelledField
      label={props.label}
      htmlFor={props.id}
      className={props.className}
      labelClass={palette(props.dark).label}
    >
      {props.children}
    </LabelledField>
  );
}

/** A labelled select whose options are [value, text] pairs. */
export function SelectField(props: {
  id: string;
  label: string;
  dark: boolean;
  value: string;
  onChange: (value: string) => void;
  options: readonly (readonly [string, string])[];
  selectClass: string;
}) {
  return (
    <Field id={props.id} label={props.label} dark={props.dark}>
      <select
        id={props.id}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
        className={props.selectClass}
      >
        {props.options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </Field>
  );
}

/** A dialog's dimmed backdrop; Escape does what the dialog's Cancel does. */
export function Backdrop({ onEscape, children }: { onEscape: () => void; children: ReactNode }) {
  return (
    <DialogOverlay className="z-[60] bg-black/50 p-4" onEscape={onEscape}>
      {children}
    </DialogOverlay>
  );
}

/** Cancel and the confirming button; without `onConfirm` the latter submits its form. */
export function DialogButtons(props: {
  dark: boolean;
  onCancel: () => void;
  confirmLabel: string;
  onConfirm?: () => void;
  danger?: boolean;
  size?: 'sm' | 'xs';
}) {
  const { muted, hover } = palette(props.dark);
  const text = props.size === 'xs' ? 'text-xs' : 'text-sm';
  const tone = props.danger ? 'bg-red-600 hover:bg-red-500' : 'bg-blue-600 hover:bg-blue-500';
  return (
    <div className="flex justify-end gap-2">
      <button
        type="button"
        onClick={props.onCancel}
        className={`rounded-lg px-3 py-1.5 font-semibold ${text} ${muted} ${hover}`}
      >
        Cancel
      </button>
      <button
        type={props.onConfirm ? 'button' : 'submit'}
        onClick={props.onConfirm}
        className={`rounded-lg px-3 py-1.5 font-semibold text-white ${text} ${tone}`}
      >
        {props.confirmLabel}
      </button>
    </div>
  );
}

/** A question before deleting something: a title, a sentence, Cancel and the red button. */
export function DeleteQuestion(props: {
  dark: boolean;
  title: string;
  children: ReactNode;
  confirmLabel: string;
  onCancel: () => void;
  onConfirm: () => void;
}) {
  const { surface, muted } = palette(props.dark);
  return (
    <Backdrop onEscape={props.onCancel}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        className={`w-96 max-w-full rounded-xl border p-5 shadow-xl ${surface}`}
      >
        <h2 className="mb-2 text-base font-bold">{props.title}</h2>
        <p className={`mb-4 text-sm ${muted}`}>{props.children}</p>
        <DialogButtons
          dark={props.dark}
          danger
          onCancel={props.onCancel}
          confirmLabel={props.confirmLabel}
          onConfirm={props.onConfirm}
        />
      </div>
    </Backdrop>
  );
}
