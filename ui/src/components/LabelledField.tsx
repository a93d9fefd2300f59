// A form control with its visible label above it. With `htmlFor` the label names the
// control by id and both sit in a block; without it the label wraps the control, so
// its text names whatever control is inside.

import type { ReactNode } from 'react';

export function LabelledField({
  label,
  htmlFor,
  className,
  labelClass,
  children,
}: {
  label: ReactNode;
  htmlFor?: string;
  className?: string;
  labelClass: string;
  children: ReactNode;
}) {
  if (htmlFor !== undefined) {
    return (
      <div className={className}>
        <label htmlFor={htmlFor} className={labelClass}>
          {label}
        </label>
        {children}
      </div>
    );
  }
  return (
    <label className={className}>
      <span className={labelClass}>{label}</span>
      {children}
    </label>
  );
}

/** The small label and input of the rules editor's and the AI settings' forms. */
export const compactLabelClass = 'mb-1 block text-[11px] font-medium opacity-80';

export const compactInputClass = (dark: boolean) =>
  `w-full rounded-md border px-2 py-1.5 text-xs ${
    dark
      ? 'border-slate-700 bg-slate-900 text-slate-100'
      : 'border-slate-300 bg-white text-slate-900'
  }`;

/** A field of those forms. */
export function CompactField(props: Omit<Parameters<typeof LabelledField>[0], 'labelClass'>) {
  return <LabelledField {...props} labelClass={compactLabelClass} />;
}
