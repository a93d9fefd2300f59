import { beforeEach, describe, expect, it } from 'vitest';
import { makeTask as task } from '../../workspace/testFixtures';
import { buildTask, filterTasks, isOverdue, sortTasks, taskLists } from './taskRules';
import { restoreTimeZoneAfterEach } from '../../testTimeZone';

// The zone is set per case: Node reads TZ again whenever it changes.
const zones = ['Australia/Sydney', 'America/Los_Angeles'];
restoreTimeZoneAfterEach();

describe.each(zones)('in %s', (zone) => {
  beforeEach(() => {
    process.env.TZ = zone;
  });

  it('the zone is in force', () => {
    const offset = new Date(2026, 9, 14, 12).getTimezoneOffset();
    expect(offset).toBe(zone === 'Australia/Sydney' ? -660 : 420);
  });

  // Morning and evening on the local 14 October 2026.
  const clocks = [
    ['morning', () => new Date(2026, 9, 14, 7, 30)],
    ['evening', () => new Date(2026, 9, 14, 22, 45)],
  ] as const;

  it.each(clocks)('%s: due today is not overdue, due yesterday is', (_label, clock) => {
    const now = clock();
    expect(isOverdue(task('a', { dueDate: '2026-10-14' }), now)).toBe(false);
    expect(isOverdue(task('b', { dueDate: '2026-10-13' }), now)).toBe(true);
    expect(isOverdue(task('c', { dueDate: '2026-10-13T09:00:00Z' }), now)).toBe(true);
    expect(isOverdue(task('d', { dueDate: '2026-10-13', completed: true }), now)).toBe(false);
  });

  it.each(clocks)('%s: a new task saved now is not overdue at once', (_label, clock) => {
    const now = clock();
    const saved = buildTask(
      { title: ' Call back ', dueDate: '', priority: 'high', listName: '', accountId: '' },
      null,
      undefined,
      now,
    )!;
    expect(saved).toEqual({
      id: 'task-' + now.getTime(),
      title: 'Call back',
      dueDate: '2026-10-14',
      completed: false,
      priority: 'high',
      listName: 'General',
    });
    expect(isOverdue(saved, now)).toBe(false);
    expect(filterTasks([saved], 'overdue', 'all', now)).toEqual([]);
  });

  it.each(clocks)('%s: the overdue filter uses the local day', (_label, clock) => {
    const now = clock();
    const list = [
      task('yesterday', { dueDate: '2026-10-13' }),
      task('today'),
      task('done', { dueDate: '2026-10-01', completed: true }),
    ];
    expect(filterTasks(list, 'overdue', 'all', now).map((t) => t.id)).toEqual(['yesterday']);
  });
});

describe('filters', () => {
  const now = new Date(2026, 9, 14, 12);
  const list = [
    task('w-open', { listName: 'Work' }),
    task('w-done', { listName: 'Work', completed: true }),
    task('p-open', { listName: 'Personal', dueDate: '2026-10-01' }),
  ];
  it.each([
    ['all', 'all', ['w-open', 'w-done', 'p-open']],
    ['active', 'all', ['w-open', 'p-open']],
    ['completed', 'all', ['w-done']],
    ['overdue', 'all', ['p-open']],
    ['all', 'Work', ['w-open', 'w-done']],
    ['active', 'Work', ['w-open']],
    ['overdue', 'Work', []],
  ] as const)('state %s, list %s', (state, listName, ids) => {
    expect(filterTasks(list, state, listName, now).map((t) => t.id)).toEqual(ids);
  });

  it('lists are distinct and in code-unit order, letter case kept apart', () => {
    expect(
      taskLists([task('1', { listName: 'work' }), task('2', { listName: 'Work' }), task('3')]),
    ).toEqual(['General', 'Work', 'work']);
  });
});

describe('sort', () => {
  it.each([
    [
      'high before low, whatever the dates',
      [
        task('low', { priority: 'low', dueDate: '2026-10-01' }),
        task('high', { priority: 'high', dueDate: '2026-12-01' }),
      ],
      ['high', 'low'],
    ],
    [
      'two open high tasks by due date',
      [
        task('late', { priority: 'high', dueDate: '2026-11-02' }),
        task('early', { priority: 'high', dueDate: '2026-10-20' }),
      ],
      ['early', 'late'],
    ],
    [
      'a completed high task after an open low one',
      [task('done', { priority: 'high', completed: true }), task('open', { priority: 'low' })],
      ['open', 'done'],
    ],
    ['equal tasks keep the list order', [task('b'), task('a'), task('c')], ['b', 'a', 'c']],
  ])('%s', (_label, list, ids) => {
    expect(sortTasks(list).map((t) => t.id)).toEqual(ids);
  });
});

describe('saving the form', () => {
  const now = new Date(2026, 9, 14, 9);
  const form = {
    title: 'Edited',
    dueDate: '2026-10-20',
    priority: 'low',
    listName: ' Home ',
    accountId: 'acc-1',
  };

  it('an edited completed task stays completed and keeps its id and account', () => {
    const existing = task('t1', { completed: true });
    expect(buildTask(form, 't1', existing, now)).toEqual({
      id: 't1',
      title: 'Edited',
      dueDate: '2026-10-20',
      completed: true,
      priority: 'low',
      listName: 'Home',
      accountId: 'acc-1',
    });
  });

  it('an edited task that has gone meanwhile is saved open; a blank title saves nothing', () => {
    expect(buildTask(form, 't1', undefined, now)?.completed).toBe(false);
    expect(buildTask({ ...form, title: '   ' }, null, undefined, now)).toBeNull();
  });
});
