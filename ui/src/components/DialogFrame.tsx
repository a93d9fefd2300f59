// The frame every modal window of the page is drawn in: the dimmed overlay, the panel
// named by its title, an optional movable header and footer, and the pieces most
// headers hold (the title block and the close button). Each window keeps its own
// sizes, layer and colours of header and footer; what they all share lives here.

import {
  useLayoutEffect,
  useRef,
  type FormEvent,
  type KeyboardEvent,
  type ReactNode,
  type Ref,
} from 'react';
import { X } from 'lucide-react';
import { openModalLayer } from './modalLayer';
import type { DraggableDialog } from './useDraggableDialog';

/** The panel's border, background and text colours, the same in every dialog. */
export const dialogPanelTheme = (dark: boolean) =>
  dark
    ? 'border-slate-700 bg-slate-900 text-slate-100'
    : 'border-slate-200 bg-white text-slate-900';

/** The line between a dialog's header or footer and its body. */
export const dialogRule = (dark: boolean) => (dark ? 'border-slate-800' : 'border-slate-200');

/**
 * The full-window layer that centres a dialog; `className` sets its layer, dimming and
 * padding. While it is shown the rest of the page rests (see modalLayer): the focus
 * stays inside, and Escape, once no menu inside has taken it, calls `onEscape`.
 */
export function DialogOverlay({
  className,
  testId,
  onEscape,
  children,
}: {
  className: string;
  testId?: string;
  onEscape?: () => void;
  children: ReactNode;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const layer = openModalLayer(ref.current!);
    return layer.close;
  }, []);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Escape') return;
    // Nothing behind the dialog hears the key; a menu that closed on it keeps it.
    event.stopPropagation();
    if (event.defaultPrevented) return;
    event.preventDefault();
    onEscape?.();
  };
  return (
    <div
      ref={ref}
      data-modal-layer=""
      tabIndex={-1}
      onKeyDown={onKeyDown}
      className={'fixed inset-0 flex items-center justify-center outline-none ' + className}
      data-testid={testId}
    >
      {children}
    </div>
  );
}

export interface DialogFrameProps {
  dark: boolean;
  /** The overlay's layer, dimming and padding, e.g. `z-[70] bg-black/60 p-4`. */
  overlayClass: string;
  overlayTestId?: string;
  /** The panel's size and layout on top of the shared rounded, bordered frame. */
  panelClass: string;
  /** The id of the element holding the title (aria-labelledby)… */
  titleId?: string;
  /** …or the title itself (aria-label) where no single element holds it. */
  label?: string;
  /** Marks the dialog aria-modal (every dialog of the page is). */
  modal?: boolean;
  /** Makes the header the handle that moves the panel. */
  drag?: DraggableDialog;
  maxHeight?: string;
  tabIndex?: number;
  panelRef?: Ref<HTMLDivElement>;
  /** Draws the panel as a form (the composer sends on submit). */
  form?: {
    ref?: Ref<HTMLFormElement>;
    onSubmit: (event: FormEvent<HTMLFormElement>) => void;
    onKeyDown?: (event: KeyboardEvent<HTMLFormElement>) => void;
  };
  header?: ReactNode;
  headerClass?: string;
  /** The close button that ends the header. */
  close?: CloseSpec;
  headerTestId?: string;
  footer?: ReactNode;
  footerClass?: string;
  /** Header and footer as the `header` and `footer` elements rather than plain blocks. */
  landmarks?: boolean;
  /**
   * What Escape does while the dialog is shown: by default what its close button does;
   * null for a dialog that Escape leaves open.
   */
  onEscape?: (() => void) | null;
  children: ReactNode;
}

export function DialogFrame(p: DialogFrameProps) {
  const onEscape = p.onEscape === undefined ? p.close?.onClose : (p.onEscape ?? undefined);
  const Header = p.landmarks ? 'header' : 'div';
  const Footer = p.landmarks ? 'footer' : 'div';
  const panel = {
    role: 'dialog',
    'aria-modal': p.modal === false ? undefined : ('true' as const),
    'aria-labelledby': p.titleId,
    'aria-label': p.label,
    tabIndex: p.tabIndex ?? -1,
    style: p.maxHeight ? { ...p.drag?.modalStyle, maxHeight: p.maxHeight } : p.drag?.modalStyle,
    className: `w-full rounded-2xl border shadow-2xl ${p.panelClass} ${dialogPanelTheme(p.dark)}`,
  };
  const inside = (
    <>
      {p.header !== undefined && (
        <Header
          {...p.drag?.headerProps}
          data-testid={p.headerTestId}
          className={'flex shrink-0 border-b ' + (p.headerClass ?? '')}
        >
          {p.header}
          {p.close && <CloseButton {...p.close} dark={p.dark} />}
        </Header>
      )}
      {p.children}
      {p.footer !== undefined && (
        <Footer className={'flex shrink-0 items-center border-t ' + (p.footerClass ?? '')}>
          {p.footer}
        </Footer>
      )}
    </>
  );
  return (
    <DialogOverlay className={p.overlayClass} testId={p.overlayTestId} onEscape={onEscape}>
      {p.form ? (
        <form {...panel} ref={p.form.ref} onSubmit={p.form.onSubmit} onKeyDown={p.form.onKeyDown}>
          {inside}
        </form>
      ) : (
        <div {...panel} ref={p.panelRef}>
          {inside}
        </div>
      )}
    </DialogOverlay>
  );
}

/**
 * The title, the badges beside it and the line under it, taking the header's free
 * width. `titleId` is the id the dialog's aria-labelledby points at.
 */
export function DialogTitle({
  titleId,
  title,
  titleClass = 'text-base',
  badges,
  line,
  truncateLine = false,
}: {
  titleId?: string;
  title: ReactNode;
  titleClass?: string;
  badges?: ReactNode;
  line: ReactNode;
  truncateLine?: boolean;
}) {
  const heading = (
    <h2 id={titleId} className={titleClass + ' font-bold'}>
      {title}
    </h2>
  );
  return (
    <div className="min-w-0 flex-1">
      {badges === undefined ? (
        heading
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          {heading}
          {badges}
        </div>
      )}
      <p className={`mt-0.5 ${truncateLine ? 'truncate ' : ''}text-[11px] opacity-70`}>{line}</p>
    </div>
  );
}

export interface CloseSpec {
  /** The button's name: a tooltip (`title`) where the dialog shows one, else aria-label. */
  label: string;
  tooltip?: boolean;
  onClose: () => void;
  /** Its shape; the hover shade is added. */
  className: string;
  size?: number;
}

function CloseButton({
  label,
  tooltip = false,
  onClose,
  className,
  size = 16,
  dark,
}: CloseSpec & { dark: boolean }) {
  return (
    <button
      type="button"
      title={tooltip ? label : undefined}
      aria-label={tooltip ? undefined : label}
      onClick={onClose}
      className={`${className} ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
    >
      <X size={size} />
    </button>
  );
}
