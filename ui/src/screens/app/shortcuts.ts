// The page-wide keyboard shortcuts, matched by the character a key produces.

export type ShortcutAction =
  | 'compose'
  | 'shortcuts'
  | 'toggleMonitor'
  | 'toggleAiSettings'
  | 'mail'
  | 'calendar'
  | 'contacts'
  | 'archive'
  | 'trash';

const byKey: Record<string, ShortcutAction> = {
  c: 'compose',
  C: 'compose',
  '?': 'shortcuts',
  m: 'toggleMonitor',
  M: 'toggleMonitor',
  o: 'toggleAiSettings',
  O: 'toggleAiSettings',
  '1': 'mail',
  '2': 'calendar',
  '3': 'contacts',
  e: 'archive',
  E: 'archive',
  '#': 'trash',
  Delete: 'trash',
};

/** Actions whose key must not also do its browser default (typing, find, …). */
export const suppressesDefault = new Set<ShortcutAction>([
  'compose',
  'shortcuts',
  'toggleMonitor',
  'toggleAiSettings',
]);

type KeyPress = Pick<KeyboardEvent, 'key' | 'target'> &
  Partial<Pick<KeyboardEvent, 'ctrlKey' | 'metaKey' | 'altKey'>>;

/**
 * Key presses aimed at a text field belong to the field. Chords with Ctrl, Alt or Meta
 * are the browser's (Ctrl+C must still copy a selected message text).
 */
export function shortcutFor(event: KeyPress): ShortcutAction | null {
  const target = event.target as Element | null;
  const tag = target && 'tagName' in target ? target.tagName : '';
  if (tag === 'INPUT' || tag === 'TEXTAREA') return null;
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  return byKey[event.key] ?? null;
}
