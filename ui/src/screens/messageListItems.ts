// The message list as one flat sequence of group headers and rows, the form the
// windowed list renders from: only the items in view become elements.

import type { Email } from '../workspace/types';

export interface HeaderItem {
  kind: 'header';
  title: string;
  count: number;
  open: boolean;
}
export interface RowItem {
  kind: 'row';
  email: Email;
}
export type ListItem = HeaderItem | RowItem;

export interface Group {
  title: string;
  emails: Email[];
  open: boolean;
}

/** Each group with a message gets its header, then its rows while it is unfolded. */
export function listItems(...groups: Group[]): ListItem[] {
  const items: ListItem[] = [];
  for (const g of groups) {
    if (g.emails.length === 0) continue;
    items.push({ kind: 'header', title: g.title, count: g.emails.length, open: g.open });
    if (g.open) for (const email of g.emails) items.push({ kind: 'row', email });
  }
  return items;
}

export const itemKey = (it: ListItem) => (it.kind === 'header' ? 'group:' + it.title : it.email.id);

// Heights the rows are laid out with until they are measured: a header, a row of three
// lines, and one thread line. They are the rows' real heights (every line has a whole
// pixel line height), so measuring a row that comes into view moves nothing and costs
// no second layout.
const headerHeight = 27;
const rowHeight = 87;
const threadLineHeight = 29;

export function estimatedHeight(it: ListItem, unfolded: Record<string, boolean>): number {
  if (it.kind === 'header') return headerHeight;
  const lines = unfolded[it.email.id] ? (it.email.threadMessages?.length ?? 0) : 0;
  return rowHeight + lines * threadLineHeight;
}

/** Index of the row `step` rows before or after the row of `id`, skipping headers; -1 at an end. */
export function neighbourRow(items: ListItem[], id: string, step: 1 | -1): number {
  const from = items.findIndex((it) => it.kind === 'row' && it.email.id === id);
  if (from < 0) return -1;
  for (let i = from + step; i >= 0 && i < items.length; i += step) {
    if (items[i].kind === 'row') return i;
  }
  return -1;
}
