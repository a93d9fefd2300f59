// The page-wide keyboard shortcuts, matched by the character a key produces.

import { modalLayerShown } from '../../components/modalLayer';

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

const formControlTags = new Set(['INPUT', 'TEXTAREA', 'SELECT']);

/** Whether a key press aimed here belongs to the element: a form control or editable text. */
export function ownsKeys(target: EventTarget | null): boolean {
  if (!target || typeof target !== 'object' || !('tagName' in target)) return false;
  const element = target as HTMLElement;
  if (formControlTags.has(String(element.tagName).toUpperCase())) return true;
  if (element.isContentEditable === true) return true;
  // jsdom knows no isContentEditable; an editable element's attribute says it too.
  const editable = element.closest?.('[contenteditable]')?.getAttribute('contenteditable');
  return editable !== undefined && editable !== null && editable !== 'false';
}

/** Whether one of the page's modal dialogs is on screen (its own keys are its own). */
export function modalDialogShown(doc: Document = document): boolean {
  if (modalLayerShown()) return true;
  return doc.querySelector('[role="dialog"][aria-modal="true"], [role="alertdialog"]') !== null;
}

/** The keys that open and close a dialog of their own: behind it they still close it. */
const ownDialog: Partial<Record<ShortcutAction, string>> = {
  toggleMonitor: 'monitor',
  toggleAiSettings: 'aiSettings',
};

/**
 * Key presses aimed at a form control or editable text belong to it. While a modal
 * dialog is shown (`shownDialogs` names them) nothing acts behind it, except the key
 * that toggles that very dialog. Chords with Ctrl, Alt or Meta are the browser's
 * (Ctrl+C must still copy a selected message text).
 */
export function shortcutFor(
  event: KeyPress,
  shownDialogs: readonly string[] = [],
): ShortcutAction | null {
  if (ownsKeys(event.target)) return null;
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  const action = byKey[event.key] ?? null;
  if (action === null || shownDialogs.length === 0) return action;
  const own = ownDialog[action];
  return own !== undefined && shownDialogs.includes(own) ? action : null;
}
