// The template library's tables and rules apart from its view: categories, the
// variables guide, the filter and grouping, the list's body excerpt and the form.

import type { Template } from '../../workspace/types';

export const templateCategories = ['General', 'Work', 'Meeting', 'Support', 'Follow-up'] as const;

export const templateVariables: readonly { name: string; description: string }[] = [
  { name: '{{name}}', description: 'Recipient first name' },
  { name: '{{sender_first_name}}', description: 'Sender first name' },
  { name: '{{subject}}', description: 'Email subject' },
  { name: '{{my_name}}', description: 'Your name' },
];

export interface TemplateGroup {
  category: string;
  templates: Template[];
}

/**
 * The templates passing the search (title, body or subject, ignoring case; the search
 * text is not trimmed) and the category filter, grouped by category in the order the
 * categories first occur in the list, each group sorted by title.
 */
export function groupTemplates(
  templates: readonly Template[],
  search: string,
  category: string,
): TemplateGroup[] {
  const needle = search.toLowerCase();
  const groups = new Map<string, Template[]>();
  for (const t of templates) {
    const text = [t.title, t.body, t.subject].map((s) => s.toLowerCase());
    if (needle !== '' && !text.some((s) => s.includes(needle))) continue;
    if (category !== 'all' && t.category !== category) continue;
    const group = groups.get(t.category) ?? [];
    group.push(t);
    groups.set(t.category, group);
  }
  const byTitle = new Intl.Collator(undefined).compare;
  return [...groups].map(([name, list]) => ({
    category: name,
    templates: list.sort((a, b) => byTitle(a.title, b.title)),
  }));
}

/** The first 120 characters of the body on one line, with "..." when there is more. */
export function bodyExcerpt(body: string): string {
  const flat = body.slice(0, 120).replace(/\r\n|\r|\n/g, ' ');
  return body.length > 120 ? flat + '...' : flat;
}

/** The footer's figures: every template, and its distinct categories, ignoring filters. */
export function libraryFigures(templates: readonly Template[]): {
  count: number;
  categories: number;
} {
  return { count: templates.length, categories: new Set(templates.map((t) => t.category)).size };
}

export interface TemplateForm {
  title: string;
  category: string;
  subject: string;
  body: string;
  shortcut: string;
}

/**
 * The record a submitted form saves, or null when the title or subject is blank. A new
 * template gets "tmpl-" and the time; an edited one keeps its id.
 */
export function templateFromForm(
  form: TemplateForm,
  editing: Template | null,
  now: Date,
): Template | null {
  const title = form.title.trim();
  const subject = form.subject.trim();
  if (title === '' || subject === '') return null;
  return {
    id: editing ? editing.id : 'tmpl-' + String(now.getTime()),
    title,
    category: form.category,
    shortcut: form.shortcut.trim(),
    subject,
    body: form.body,
  };
}
