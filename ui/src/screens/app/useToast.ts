import { useCallback, useEffect, useRef, useState } from 'react';

export const toastLifetimeMs = 4_000;
/** Failures stay longer: the user has to read what was not saved and why. */
export const alertLifetimeMs = 10_000;

/** A warning reports something that did not work although the action went ahead. */
export type ToastTone = 'info' | 'warning';

export interface ToastOptions {
  tone?: ToastTone;
  /** The toast reports the action that its "Undo" button takes back. */
  undo?: boolean;
}

interface ShownToast {
  id: number;
  text: string;
  tone: ToastTone;
  undo: boolean;
}

/**
 * Each toast keeps its own 4 s: its timer clears it and nothing else, so an earlier
 * toast's timer never cuts a later one short. Alerts (failures of the workspace file)
 * show apart from the toasts, so neither displaces the other.
 */
export function useToast() {
  const [shown, setShown] = useState<ShownToast | null>(null);
  const [alert, setAlert] = useState<ShownToast | null>(null);
  const lastId = useRef(0);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const show = useCallback(
    (set: typeof setShown, toast: Omit<ShownToast, 'id'>, lifetimeMs: number) => {
      const id = ++lastId.current;
      set({ ...toast, id });
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        set((t) => (t?.id === id ? null : t));
      }, lifetimeMs);
      timers.current.add(timer);
    },
    [],
  );
  const showToast = useCallback(
    (text: string, options: ToastTone | ToastOptions = {}) => {
      const o = typeof options === 'string' ? { tone: options } : options;
      show(setShown, { text, tone: o.tone ?? 'info', undo: o.undo === true }, toastLifetimeMs);
    },
    [show],
  );
  const showAlert = useCallback(
    (text: string) => show(setAlert, { text, tone: 'warning', undo: false }, alertLifetimeMs),
    [show],
  );
  const clearToast = useCallback(() => setShown(null), []);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  return {
    toast: shown?.text ?? null,
    toastTone: shown?.tone ?? 'info',
    toastOffersUndo: shown?.undo ?? false,
    alert: alert?.text ?? null,
    showToast,
    showAlert,
    clearToast,
  };
}
