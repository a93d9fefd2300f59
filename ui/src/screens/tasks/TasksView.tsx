// The tasks module: state and list filters, the fixed sort order, an inline form to
// create and edit a task, completion by one click and deletion with a question.

import { useEffect, useMemo, useRef, useState, type FormEvent } from 'react';
import {
  AlertTriangle,
  Calendar,
  CheckCircle2,
  Circle,
  CircleCheck,
  Clock,
  ListTodo,
  Pencil,
  Plus,
  ShieldCheck,
  Trash2,
} from 'lucide-react';
import { tomorrowLocalDateKey } from '../../localDates';
import type { Account, Task } from '../../workspace/types';
import {
  buildTask,
  dueDay,
  filterTasks,
  isOverdue,
  sortTasks,
  taskLists,
  type StateFilter,
  type TaskForm,
} from './taskRules';
import { DeleteQuestion, DialogButtons, palette } from '../formKit';
import { useLocalDay } from '../useLocalDay';

export interface TasksViewProps {
  darkMode: boolean;
  tasks: Task[];
  accounts: Account[];
  onAddTask: (task: Task) => void;
  onUpdateTask: (task: Task) => void;
  onDeleteTask: (id: string) => void;
  onToggleComplete: (id: string) => void;
  /** The clock that "today" is read from; the page's own unless a test sets one. */
  now?: () => Date;
}

const stateButtons: { id: StateFilter; label: string; icon: React.ReactNode }[] = [
  { id: 'all', label: 'All Tasks', icon: <ListTodo size={14} /> },
  { id: 'active', label: 'Active', icon: <Circle size={14} /> },
  { id: 'overdue', label: 'Overdue', icon: <AlertTriangle size={14} /> },
  { id: 'completed', label: 'Completed', icon: <CheckCircle2 size={14} /> },
];

const priorityChip: Record<string, string> = {
  high: 'bg-red-500/15 text-red-500',
  medium: 'bg-amber-500/15 text-amber-500',
  low: 'bg-slate-500/15 text-slate-400',
};

function PriorityIcon({ priority }: { priority: string }) {
  if (priority === 'high') return <AlertTriangle size={13} className="shrink-0 text-red-500" />;
  if (priority === 'medium') return <Clock size={13} className="shrink-0 text-amber-500" />;
  return <CircleCheck size={13} className="shrink-0 text-slate-400" />;
}

type FormMode = { kind: 'closed' } | { kind: 'create' } | { kind: 'edit'; id: string };

export default function TasksView(p: TasksViewProps) {
  const dark = p.darkMode;
  const clock = p.now ?? (() => new Date());
  const [stateFilter, setStateFilter] = useState<StateFilter>('all');
  const [listFilter, setListFilter] = useState('all');
  const [mode, setMode] = useState<FormMode>({ kind: 'closed' });
  const [form, setForm] = useState<TaskForm>({
    title: '',
    dueDate: '',
    priority: 'medium',
    listName: '',
    accountId: '',
  });
  const [deleting, setDeleting] = useState<string | null>(null);
  const titleRef = useRef<HTMLInputElement>(null);

  // Renders the view again when the local day turns: a task due today becomes overdue.
  useLocalDay(clock);
  const now = clock();
  const lists = useMemo(() => taskLists(p.tasks), [p.tasks]);
  const shown = sortTasks(filterTasks(p.tasks, stateFilter, listFilter, now));
  const completedCount = p.tasks.filter((t) => t.completed).length;

  const closeForm = () => {
    setMode({ kind: 'closed' });
    setForm((f) => ({ ...f, title: '', listName: '' }));
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setMode({ kind: 'closed' });
      setForm((f) => ({ ...f, title: '', listName: '' }));
      setDeleting(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  useEffect(() => {
    if (mode.kind !== 'closed') titleRef.current?.focus();
  }, [mode]);

  const openCreate = () => {
    setForm({
      title: '',
      dueDate: tomorrowLocalDateKey(clock()),
      priority: 'medium',
      listName: '',
      accountId: '',
    });
    setMode({ kind: 'create' });
  };
  const openEdit = (t: Task) => {
    setForm({
      title: t.title,
      dueDate: dueDay(t.dueDate),
      priority: t.priority,
      listName: t.listName,
      accountId: t.accountId ?? '',
    });
    setMode({ kind: 'edit', id: t.id });
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const editingId = mode.kind === 'edit' ? mode.id : null;
    const task = buildTask(
      form,
      editingId,
      p.tasks.find((t) => t.id === editingId),
      clock(),
    );
    if (!task) return;
    if (editingId) p.onUpdateTask(task);
    else p.onAddTask(task);
    closeForm();
  };

  const accountOf = (id?: string) => (id ? p.accounts.find((a) => a.id === id) : undefined);
  const formAccount = form.accountId
    ? (accountOf(form.accountId)?.name ?? form.accountId)
    : undefined;

  const { surface, page, muted, hover, input } = palette(dark);

  return (
    <section
      aria-label="Tasks"
      data-testid="tasks-view"
      className={`flex min-w-0 flex-1 flex-col ${page}`}
    >
      <div className={`flex flex-wrap items-center gap-2 border-b px-4 py-3 ${surface}`}>
        {stateButtons.map((b) => (
          <button
            key={b.id}
            type="button"
            onClick={() => setStateFilter(b.id)}
            aria-pressed={stateFilter === b.id}
            className={`flex items-center gap-1.5 rounded-lg px-3 py-1.5 text-xs font-semibold ${
              stateFilter === b.id
                ? 'bg-blue-600 text-white'
                : dark
                  ? 'text-slate-300 hover:bg-slate-800'
                  : 'text-slate-600 hover:bg-slate-100'
            }`}
          >
            {b.icon}
            {b.label}
          </button>
        ))}
        {lists.length > 0 && (
          <select
            title="Filter by task list"
            value={listFilter}
            onChange={(e) => setListFilter(e.target.value)}
            className={`${input} py-1 text-xs`}
          >
            <option value="all">All Lists</option>
            {lists.map((l) => (
              <option key={l} value={l}>
                {l}
              </option>
            ))}
          </select>
        )}
        <div className="ml-auto flex items-center gap-3">
          <span className={`text-xs ${muted}`} data-testid="tasks-count">
            {shown.length} of {p.tasks.length} tasks
          </span>
          <button
            type="button"
            title="New task"
            onClick={openCreate}
            className="flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
          >
            <Plus size={14} />
            New Task
          </button>
        </div>
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        {mode.kind !== 'closed' && (
          <form
            onSubmit={submit}
            aria-label={mode.kind === 'edit' ? 'Edit task' : 'New task'}
            className={`mb-3 flex flex-col gap-2 rounded-xl border p-3 ${surface}`}
          >
            <div className="flex flex-wrap gap-2">
              <input
                ref={titleRef}
                required
                placeholder="Task title..."
                value={form.title}
                onChange={(e) => setForm({ ...form, title: e.target.value })}
                className={`${input} min-w-48 flex-1`}
              />
              <select
                title="Priority"
                value={form.priority}
                onChange={(e) => setForm({ ...form, priority: e.target.value })}
                className={input}
              >
                <option value="low">Low</option>
                <option value="medium">Medium</option>
                <option value="high">High</option>
              </select>
              <input
                type="date"
                aria-label="Due date"
                value={form.dueDate}
                onChange={(e) => setForm({ ...form, dueDate: e.target.value })}
                className={input}
              />
            </div>
            <div className="flex flex-wrap items-center gap-2">
              <input
                placeholder="List name (e.g. Work, Personal)"
                value={form.listName}
                onChange={(e) => setForm({ ...form, listName: e.target.value })}
                className={`${input} min-w-48 flex-1`}
              />
              {formAccount !== undefined && (
                <span className={`text-xs ${muted}`} data-testid="task-form-account">
                  {formAccount}
                </span>
              )}
              <div className="ml-auto">
                <DialogButtons
                  dark={dark}
                  size="xs"
                  onCancel={closeForm}
                  confirmLabel={mode.kind === 'edit' ? 'Update Task' : 'Create Task'}
                />
              </div>
            </div>
          </form>
        )}

        {shown.length === 0 ? (
          <div className={`flex flex-col items-center gap-2 py-16 text-sm ${muted}`}>
            <p>No tasks match your filter.</p>
            {stateFilter !== 'all' && (
              <button
                type="button"
                onClick={() => setStateFilter('all')}
                className="text-xs font-semibold text-blue-500 hover:underline"
              >
                Show all tasks
              </button>
            )}
          </div>
        ) : (
          <ul className="flex flex-col gap-2">
            {shown.map((t) => {
              const overdue = isOverdue(t, now);
              const account = accountOf(t.accountId);
              return (
                <li
                  key={t.id}
                  data-testid="task-row"
                  data-task-id={t.id}
                  data-overdue={overdue || undefined}
                  className={`group flex items-center gap-3 rounded-xl border px-3 py-2.5 ${
                    overdue
                      ? dark
                        ? 'border-red-500/60 bg-red-950/30'
                        : 'border-red-400 bg-red-50'
                      : surface
                  } ${t.completed ? 'opacity-60' : ''}`}
                >
                  <button
                    type="button"
                    title={t.completed ? 'Mark as incomplete' : 'Mark as complete'}
                    onClick={() => p.onToggleComplete(t.id)}
                    className={t.completed ? 'text-green-500' : muted}
                  >
                    {t.completed ? <CheckCircle2 size={18} /> : <Circle size={18} />}
                  </button>
                  <div className="flex min-w-0 flex-1 flex-col gap-1">
                    <div className="flex min-w-0 items-center gap-1.5">
                      <span
                        className={`truncate text-sm font-medium ${
                          t.completed ? 'line-through' : ''
                        } ${overdue ? 'text-red-500' : ''}`}
                      >
                        {t.title}
                      </span>
                      <PriorityIcon priority={t.priority} />
                    </div>
                    <div className={`flex flex-wrap items-center gap-2 text-[11px] ${muted}`}>
                      <span
                        className={`rounded px-1.5 py-0.5 font-semibold capitalize ${
                          priorityChip[t.priority] ?? priorityChip.low
                        }`}
                      >
                        {t.priority}
                      </span>
                      <span
                        className={`flex items-center gap-1 rounded px-1.5 py-0.5 ${
                          dark ? 'bg-slate-800' : 'bg-slate-100'
                        }`}
                      >
                        <ListTodo size={11} />
                        {t.listName}
                      </span>
                      <span className="flex items-center gap-1">
                        <Calendar size={11} />
                        {t.dueDate}
                      </span>
                      {account && (
                        <span
                          title={account.name}
                          className="h-2.5 w-2.5 rounded-full"
                          style={{ backgroundColor: account.color }}
                        />
                      )}
                    </div>
                  </div>
                  <div className="flex gap-1 opacity-0 group-focus-within:opacity-100 group-hover:opacity-100">
                    <button
                      type="button"
                      title="Edit task"
                      onClick={() => openEdit(t)}
                      className={`rounded p-1.5 ${hover}`}
                    >
                      <Pencil size={14} />
                    </button>
                    <button
                      type="button"
                      title="Delete task"
                      onClick={() => setDeleting(t.id)}
                      className={`rounded p-1.5 text-red-500 ${hover}`}
                    >
                      <Trash2 size={14} />
                    </button>
                  </div>
                </li>
              );
            })}
          </ul>
        )}
      </div>

      <footer
        className={`flex items-center justify-between border-t px-4 py-2 text-[11px] ${surface} ${muted}`}
      >
        <span data-testid="tasks-footer">
          📋 {p.tasks.length - completedCount} pending, {completedCount} completed
        </span>
        <span className="flex items-center gap-1">
          <ShieldCheck size={12} />
          Stored locally in your workspace
        </span>
      </footer>

      {deleting !== null && (
        <DeleteQuestion
          dark={dark}
          title="Delete Task?"
          confirmLabel="Delete Task"
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            p.onDeleteTask(deleting);
            setDeleting(null);
          }}
        >
          Are you sure you want to permanently delete this task? This action cannot be undone.
        </DeleteQuestion>
      )}
    </section>
  );
}
