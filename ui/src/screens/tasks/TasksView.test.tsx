import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { makeTask as task } from '../../workspace/testFixtures';
import TasksView, { type TasksViewProps } from './TasksView';
import { restoreTimeZoneAfterEach } from '../../testTimeZone';

restoreTimeZoneAfterEach();

function renderView(over: Partial<TasksViewProps> = {}) {
  const props: TasksViewProps = {
    darkMode: true,
    tasks: [],
    accounts: [],
    onAddTask: vi.fn(),
    onUpdateTask: vi.fn(),
    onDeleteTask: vi.fn(),
    onToggleComplete: vi.fn(),
    ...over,
  };
  return { props, ...render(<TasksView {...props} />) };
}

describe('TasksView', () => {
  it('an open view moves on at local midnight: a task due that day becomes overdue', () => {
    process.env.TZ = 'America/New_York';
    vi.useFakeTimers({
      now: new Date(2026, 9, 14, 23, 59, 50),
      toFake: ['setTimeout', 'clearTimeout', 'Date'],
    });
    try {
      renderView({ tasks: [task('today'), task('tomorrow', { dueDate: '2026-10-15' })] });
      const overdue = () =>
        screen
          .getAllByTestId('task-row')
          .map((r) => [r.dataset.taskId, r.dataset.overdue === 'true']);
      expect(overdue()).toEqual([
        ['today', false],
        ['tomorrow', false],
      ]);
      act(() => vi.advanceTimersByTime(5_000));
      expect(overdue()).toEqual([
        ['today', false],
        ['tomorrow', false],
      ]);
      act(() => vi.advanceTimersByTime(6_000));
      expect(overdue()).toEqual([
        ['today', true],
        ['tomorrow', false],
      ]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('a new task proposes the next local day, even late in the evening east of UTC', () => {
    process.env.TZ = 'Australia/Sydney';
    const now = new Date(2026, 9, 14, 23, 10);
    const { props } = renderView({ now: () => now });
    fireEvent.click(screen.getByTitle('New task'));
    const form = screen.getByRole('form', { name: 'New task' });
    expect(within(form).getByLabelText('Due date')).toHaveValue('2026-10-15');
    expect(screen.getByPlaceholderText('Task title...')).toHaveFocus();
    fireEvent.change(screen.getByPlaceholderText('Task title...'), { target: { value: 'Ship' } });
    fireEvent.click(screen.getByText('Create Task'));
    expect(props.onAddTask).toHaveBeenCalledWith(
      expect.objectContaining({ title: 'Ship', dueDate: '2026-10-15', listName: 'General' }),
    );
    expect(screen.queryByRole('form')).toBeNull();
  });

  it('marks overdue rows, counts, filters and toggles completion', () => {
    const now = new Date(2026, 9, 14, 8);
    const { props } = renderView({
      now: () => now,
      tasks: [
        task('old', { dueDate: '2026-10-13' }),
        task('today'),
        task('done', { completed: true }),
      ],
    });
    const rows = screen.getAllByTestId('task-row');
    expect(rows.map((r) => r.dataset.taskId)).toEqual(['old', 'today', 'done']);
    expect(rows.map((r) => r.dataset.overdue === 'true')).toEqual([true, false, false]);
    expect(screen.getByTestId('tasks-footer')).toHaveTextContent('2 pending, 1 completed');
    fireEvent.click(screen.getByText('Overdue'));
    expect(screen.getByTestId('tasks-count')).toHaveTextContent('1 of 3 tasks');
    fireEvent.click(screen.getByText('Completed'));
    fireEvent.click(screen.getByTitle('Mark as incomplete'));
    expect(props.onToggleComplete).toHaveBeenCalledWith('done');
    fireEvent.click(screen.getByText('Active'));
    fireEvent.click(screen.getAllByTitle('Mark as complete')[0]);
    expect(props.onToggleComplete).toHaveBeenLastCalledWith('old');
  });

  it('an empty filter offers "Show all tasks", which keeps the list filter', () => {
    renderView({ tasks: [task('w', { listName: 'Work' }), task('h', { listName: 'Home' })] });
    fireEvent.change(screen.getByTitle('Filter by task list'), { target: { value: 'Work' } });
    fireEvent.click(screen.getByText('Completed'));
    expect(screen.getByText('No tasks match your filter.')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Show all tasks'));
    expect(screen.getAllByTestId('task-row').map((r) => r.dataset.taskId)).toEqual(['w']);
  });

  it('Escape closes the form and the delete question; "Delete Task" deletes', () => {
    const { props } = renderView({ tasks: [task('a')] });
    fireEvent.click(screen.getByTitle('Edit task'));
    expect(screen.getByRole('form', { name: 'Edit task' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('form')).toBeNull();
    fireEvent.click(screen.getByTitle('Delete task'));
    expect(screen.getByRole('dialog')).toHaveTextContent('Delete Task?');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    fireEvent.click(screen.getByTitle('Delete task'));
    fireEvent.click(screen.getByText('Delete Task'));
    expect(props.onDeleteTask).toHaveBeenCalledWith('a');
  });
});
