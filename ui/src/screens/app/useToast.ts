import { useCallback, useEffect, useRef, useState } from 'react';

export const toastLifetimeMs = 4_000;

/**
 * Each toast schedules one clear 4 s later, and that clear removes whatever toast is
 * showing then; a toast shown shortly after another is therefore cut short.
 */
export function useToast() {
  const [toast, setToast] = useState<string | null>(null);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const showToast = useCallback((text: string) => {
    setToast(text);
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

  return { toast, showToast, clearToast };
}
