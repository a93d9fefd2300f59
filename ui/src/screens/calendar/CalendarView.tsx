// The calendar module: a Monday-first month grid and an agenda of the workspace's
// events, a filter by calendar, and the form for a new event. "Today" is the current
// local day.

import { useState, type FormEvent } from 'react';
import { CalendarDays, ChevronLeft, ChevronRight, MapPin, Plus, RefreshCw, X } from 'lucide-react';
import { dateText, tomorrowLocalDateKey } from '../../localDates';
import type { CalendarEvent } from '../../workspace/types';
import {
  buildEvent,
  invalidWhenText,
  calendars,
  eventsOnDay,
  monthCells,
  monthTitle,
  passesFilter,
  weekdayNames,
  type EventForm,
} from './calendarRules';
import { Backdrop, DialogButtons, Field, SelectField, palette } from '../formKit';

export interface CalendarViewProps {
  darkMode: boolean;
  events: CalendarEvent[];
  onAddEvent: (event: CalendarEvent) => void;
  onTriggerSync: () => void;
  isSyncing: boolean;
  /** The clock that "today" is read from; the page's own unless a test sets one. */
  now?: () => Date;
}

type Mode = 'month' | 'week' | 'day' | 'agenda';
const modes: Mode[] = ['month', 'week', 'day', 'agenda'];

const firstOfMonth = (d: Date) => new Date(d.getFullYear(), d.getMonth(), 1);

export default function CalendarView(p: CalendarViewProps) {
  const dark = p.darkMode;
  const clock = p.now ?? (() => new Date());
  const [shown, setShown] = useState(() => firstOfMonth(clock()));
  const [mode, setMode] = useState<Mode>('month');
  const [filter, setFilter] = useState('all');
  const [formOpen, setFormOpen] = useState(false);
  const [formError, setFormError] = useState('');
  const [form, setForm] = useState<EventForm>(() => ({
    title: '',
    date: tomorrowLocalDateKey(clock()),
    startTime: '10:00',
    endTime: '11:00',
    location: '',
    calendarId: 'cal-work',
  }));

  const today = clock();
  const year = shown.getFullYear();
  const month = shown.getMonth();
  const todayInView = today.getFullYear() === year && today.getMonth() === month;

  // The form checks its fields itself (noValidate): a date the engine cannot read (one
  // partly emptied) would otherwise stop the submit with the engine's own bubble, while
  // the field still shows the old date; the title keeps its "required" bubble.
  const submit = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    const fields = e.currentTarget.elements;
    const title = fields.namedItem('event-title');
    if (title instanceof HTMLInputElement && !title.checkValidity()) {
      title.reportValidity();
      return;
    }
    const unreadable = ['event-date', 'event-start', 'event-end'].some((id) => {
      const el = fields.namedItem(id);
      return el instanceof HTMLInputElement && (el.validity.badInput || el.value === '');
    });
    if (unreadable) {
      setFormError(invalidWhenText);
      return;
    }
    const made = buildEvent(form, clock());
    if (made === null) return;
    if ('error' in made) {
      setFormError(made.error);
      return;
    }
    p.onAddEvent(made);
    setFormOpen(false);
    setFormError('');
    setForm((f) => ({ ...f, title: '', location: '' }));
  };
  const closeForm = () => {
    setFormOpen(false);
    setFormError('');
  };

  const { surface, page, muted, hover } = palette(dark);
  const input = palette(dark).input + ' w-full';
  const cells = monthCells(year, month);

  return (
    <section
      aria-label="Calendar"
      data-testid="calendar-view"
      className={`flex min-w-0 flex-1 flex-col ${page}`}
    >
      <div className={`flex flex-wrap items-center gap-2 border-b px-4 py-3 ${surface}`}>
        <button
          type="button"
          onClick={() => setFormOpen(true)}
          className="flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-500"
        >
          <Plus size={14} />
          New Event
        </button>
        <button
          type="button"
          onClick={() => setShown(firstOfMonth(clock()))}
          className={`rounded-lg border px-3 py-1.5 text-xs font-semibold ${surface} ${hover}`}
        >
          Today
        </button>
        <button
          type="button"
          title="Previous month"
          onClick={() => setShown(new Date(year, month - 1, 1))}
          className={`rounded-lg p-1.5 ${hover}`}
        >
          <ChevronLeft size={16} />
        </button>
        <button
          type="button"
          title="Next month"
          onClick={() => setShown(new Date(year, month + 1, 1))}
          className={`rounded-lg p-1.5 ${hover}`}
        >
          <ChevronRight size={16} />
        </button>
        <h2 className="text-base font-bold" data-testid="calendar-title">
          {monthTitle(shown)}
        </h2>
        <div className="ml-auto flex items-center gap-2">
          <div
            role="group"
            aria-label="View mode"
            className={`flex rounded-lg border p-0.5 ${surface}`}
          >
            {modes.map((m) => (
              <button
                key={m}
                type="button"
                aria-pressed={mode === m}
                onClick={() => setMode(m)}
                className={`rounded-md px-2.5 py-1 text-xs font-semibold ${
                  mode === m ? 'bg-blue-600 text-white' : `${muted} ${hover}`
                }`}
              >
                {m[0].toUpperCase() + m.slice(1)}
              </button>
            ))}
          </div>
          <button
            type="button"
            title="Synchronise all accounts"
            onClick={p.onTriggerSync}
            disabled={p.isSyncing}
            className={`flex items-center gap-1.5 rounded-lg border px-2.5 py-1.5 text-xs font-semibold disabled:opacity-60 ${surface} ${hover}`}
          >
            <RefreshCw size={13} className={p.isSyncing ? 'animate-spin' : ''} />
            Sync
          </button>
        </div>
      </div>

      <div className="flex min-h-0 flex-1">
        <aside className={`hidden w-56 shrink-0 flex-col gap-1 border-r p-3 lg:flex ${surface}`}>
          <h3 className={`mb-1 text-[11px] font-bold uppercase tracking-wide ${muted}`}>
            My Calendars
          </h3>
          {[{ id: 'all', name: 'All Calendars', color: '#3B82F6' }, ...calendars].map((c) => (
            <button
              key={c.id}
              type="button"
              aria-pressed={filter === c.id}
              onClick={() => setFilter(c.id)}
              className={`flex items-center gap-2 rounded-lg px-2 py-1.5 text-left text-xs ${
                filter === c.id
                  ? dark
                    ? 'bg-slate-800 font-semibold text-blue-400'
                    : 'bg-blue-50 font-semibold text-blue-700'
                  : hover
              }`}
            >
              <span
                className="h-2.5 w-2.5 shrink-0 rounded-full"
                style={{ backgroundColor: c.color }}
              />
              <span className="truncate">{c.name}</span>
            </button>
          ))}
          <p className={`mt-auto text-[11px] ${muted}`}>Events are kept in your local workspace.</p>
        </aside>

        <div className="min-h-0 min-w-0 flex-1 overflow-y-auto p-4">
          {mode === 'agenda' ? (
            <div data-testid="calendar-agenda">
              <h3 className="mb-3 text-sm font-bold">Upcoming Scheduled Events</h3>
              <ul className="flex flex-col gap-2">
                {p.events
                  .filter((e) => passesFilter(e, filter))
                  .map((e) => (
                    <li
                      key={e.id}
                      data-testid="agenda-entry"
                      className={`flex items-start gap-3 rounded-xl border px-3 py-2.5 ${surface}`}
                    >
                      <span
                        className="mt-1.5 h-2.5 w-2.5 shrink-0 rounded-full"
                        style={{ backgroundColor: e.calendarColor }}
                      />
                      <div className="min-w-0 flex-1">
                        <div className="truncate text-sm font-semibold">{e.title}</div>
                        <div className={`flex flex-wrap items-center gap-3 text-xs ${muted}`}>
                          <span className="flex items-center gap-1">
                            <CalendarDays size={12} />
                            {dateText(e.start, (d) => d.toLocaleDateString())}
                          </span>
                          {e.location && (
                            <span className="flex items-center gap-1">
                              <MapPin size={12} />
                              {e.location}
                            </span>
                          )}
                        </div>
                        {e.description && (
                          <p className={`mt-1 text-xs ${muted}`}>{e.description}</p>
                        )}
                      </div>
                    </li>
                  ))}
              </ul>
            </div>
          ) : (
            <div
              data-testid="calendar-grid"
              className={`overflow-hidden rounded-xl border ${surface}`}
            >
              <div className="grid grid-cols-7">
                {weekdayNames.map((w) => (
                  <div
                    key={w}
                    className={`border-b px-2 py-1.5 text-center text-[11px] font-bold uppercase ${muted} ${
                      dark ? 'border-slate-800' : 'border-slate-200'
                    }`}
                  >
                    {w}
                  </div>
                ))}
                {cells.map((day, i) => {
                  if (day === null)
                    return (
                      <div
                        key={'empty-' + i}
                        data-testid="calendar-empty-cell"
                        className={`border-b border-r ${dark ? 'border-slate-800' : 'border-slate-200'}`}
                      />
                    );
                  const marked = todayInView && day === today.getDate();
                  return (
                    <div
                      key={day}
                      data-testid="calendar-day"
                      data-day={day}
                      data-today={marked || undefined}
                      className={`min-h-20 min-w-0 border-b border-r p-1 ${
                        dark ? 'border-slate-800' : 'border-slate-200'
                      } ${marked ? (dark ? 'bg-blue-950/40' : 'bg-blue-50') : ''}`}
                    >
                      <span
                        className={`inline-flex h-5 min-w-5 items-center justify-center rounded-full px-1 text-[11px] font-semibold ${
                          marked ? 'bg-blue-600 text-white' : ''
                        }`}
                      >
                        {day}
                      </span>
                      <div className="mt-0.5 flex flex-col gap-0.5">
                        {eventsOnDay(p.events, filter, year, month, day).map((e) => (
                          <div
                            key={e.id}
                            data-testid="event-chip"
                            title={`${e.title} (${e.location})`}
                            className="truncate rounded px-1 py-0.5 text-[10px] font-semibold text-white"
                            style={{ backgroundColor: e.calendarColor }}
                          >
                            {e.title}
                          </div>
                        ))}
                      </div>
                    </div>
                  );
                })}
              </div>
            </div>
          )}
        </div>
      </div>

      {formOpen && (
        <Backdrop onEscape={closeForm}>
          <form
            onSubmit={submit}
            noValidate
            role="dialog"
            aria-modal="true"
            aria-labelledby="new-event-title"
            className={`w-[28rem] max-w-full rounded-xl border p-5 shadow-xl ${surface}`}
          >
            <div className="mb-4 flex items-center">
              <h2 id="new-event-title" className="text-base font-bold">
                New Calendar Event
              </h2>
              <button
                type="button"
                title="Close"
                onClick={closeForm}
                className={`ml-auto rounded p-1 ${hover}`}
              >
                <X size={16} />
              </button>
            </div>
            <div className="mb-5 flex flex-col gap-3">
              <Field id="event-title" label="Event Title" dark={dark}>
                <input
                  id="event-title"
                  required
                  autoFocus
                  placeholder="e.g. Design Architecture Review"
                  value={form.title}
                  onChange={(e) => setForm({ ...form, title: e.target.value })}
                  className={input}
                />
              </Field>
              <div className="grid grid-cols-3 gap-2">
                {(
                  [
                    ['event-date', 'Date', 'date', 'date'],
                    ['event-start', 'Start Time', 'time', 'startTime'],
                    ['event-end', 'End Time', 'time', 'endTime'],
                  ] as const
                ).map(([id, text, type, key]) => (
                  <Field key={id} id={id} label={text} dark={dark}>
                    <input
                      id={id}
                      type={type}
                      value={form[key]}
                      onChange={(e) => setForm({ ...form, [key]: e.target.value })}
                      className={input}
                    />
                  </Field>
                ))}
              </div>
              <SelectField
                id="event-calendar"
                label="Calendar"
                dark={dark}
                value={form.calendarId}
                onChange={(calendarId) => setForm({ ...form, calendarId })}
                options={calendars.map((c) => [c.id, c.name] as const)}
                selectClass={input}
              />
              <Field id="event-location" label="Location" dark={dark}>
                <input
                  id="event-location"
                  placeholder="e.g. Conference Room Alpha / Online"
                  value={form.location}
                  onChange={(e) => setForm({ ...form, location: e.target.value })}
                  className={input}
                />
              </Field>
              {formError && (
                <p role="alert" className="text-sm font-semibold text-red-500">
                  {formError}
                </p>
              )}
            </div>
            <DialogButtons dark={dark} onCancel={closeForm} confirmLabel="Save Event" />
          </form>
        </Backdrop>
      )}
    </section>
  );
}
