// The tasks view's rules: which tasks are overdue, which lists exist, what the filters
// show, the fixed sort order, and the task a saved form makes. Due dates are local
// calendar dates ("YYYY-MM-DD"), so "today" is the day on the user's own clock.

import { localDateKey } from '../../localDates';
import { makeId } from '../../workspace/ids';
import type { Task } from '../../workspace/types';

export type StateFilter = 'all' | 'active' | 'overdue' | 'completed';

/** The calendar date of a stored due date: the text before a "T" when it holds one. */
export const dueDay = (dueDate: string) => dueDate.split('T')[0];

export function isOverdue(task: Task, now: Date = new Date()): boolean {
  return !task.completed && dueDay(task.dueDate) < localDateKey(now);
}

/** Distinct list names in plain code-unit order (upper case before lower case). */
export function taskLists(tasks: Task[]): string[] {
  const names = [...new Set(tasks.map((t) => t.listName))];
  return names.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

export function filterTasks(
  tasks: Task[],
  state: StateFilter,
  list: string,
  now: Date = new Date(),
): Task[] {
  return tasks.filter((t) => {
    if (list !== 'all' && t.listName !== list) return false;
    if (state === 'active') return !t.completed;
    if (state === 'completed') return t.completed;
    if (state === 'overdue') return isOverdue(t, now);
    return true;
  });
}

const priorityRank: Record<string, number> = { high: 0, medium: 1, low: 2 };
const rankOf = (p: string) => priorityRank[p] ?? 3;

/** Open before completed, then high/medium/low, then earliest due; ties keep list order. */
export function sortTasks(tasks: Task[]): Task[] {
  return [...tasks].sort(
    (a, b) =>
      Number(a.completed) - Number(b.completed) ||
      rankOf(a.priority) - rankOf(b.priority) ||
      (a.dueDate < b.dueDate ? -1 : a.dueDate > b.dueDate ? 1 : 0),
  );
}

export interface TaskForm {
  title: string;
  dueDate: string;
  priority: string;
  listName: string;
  accountId: string;
}

/**
 * The task a submitted form makes, or null when the title is blank. `editing` is the
 * task being edited as it stands in the list now (undefined for a new task, or when
 * the edited one has gone meanwhile).
 */
export function buildTask(
  form: TaskForm,
  editingId: string | null,
  editing: Task | undefined,
  now: Date = new Date(),
): Task | null {
  const title = form.title.trim();
  if (!title) return null;
  const task: Task = {
    id: editingId ?? makeId('task', now.getTime()),
    title,
    dueDate: form.dueDate || localDateKey(now),
    completed: editingId ? (editing?.completed ?? false) : false,
    priority: form.priority,
    listName: form.listName.trim() || 'General',
  };
  if (form.accountId) task.accountId = form.accountId;
  return task;
}
