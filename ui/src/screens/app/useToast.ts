import { useCallback, useEffect, useRef, useState } from 'react';

export const toastLifetimeMs = 4_000;

/** A warning reports something that did not work although the action went ahead. */
export type ToastTone = 'info' | 'warning';

/**
 * Each toast schedules one clear 4 s later, and that clear removes whatever toast is
 * showing then; a toast shown shortly after another is therefore cut short.
 */
export function useToast() {
  const [toast, setToast] = useState<string | null>(null);
  const [tone, setTone] = useState<ToastTone>('info');
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const showToast = useCallback((text: string, toneOfText: ToastTone = 'info') => {
    setToast(text);
    setTone(toneOfText);
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setToast(null);
    }, toastLifetimeMs);
    timers.current.add(timer);
  }, []);
  const clearToast = useCallback(() => setToast(null), []);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  return { toast, toastTone: tone, showToast, clearToast };
}
