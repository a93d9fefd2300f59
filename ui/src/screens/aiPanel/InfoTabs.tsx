// The assistant panel's record tabs: the sender's contact card, the first calendar
// events, the task list and the templates.

import { Building2, Clock, Mail, Phone } from 'lucide-react';
import type { CalendarEvent, Contact, Email, Task, Template } from '../../workspace/types';
import { contactFor } from './panelTexts';
import { dateText } from '../../localDates';

const body = 'min-h-0 flex-1 overflow-y-auto p-3';
const heading = 'mb-2 text-[10px] font-semibold uppercase tracking-wider opacity-60';
const cardClass = (darkMode: boolean) =>
  `rounded-lg border p-2 ${darkMode ? 'border-slate-800 bg-slate-950/60' : 'border-slate-200 bg-slate-50'}`;

export function ContactTab({
  darkMode,
  contacts,
  email,
}: {
  darkMode: boolean;
  contacts: Contact[];
  email: Email | null;
}) {
  const contact = contactFor(contacts, email);
  if (!contact && !email) {
    return <div className={body + ' text-xs opacity-60'}>No contact information available.</div>;
  }
  const name = contact?.name || email?.from.name || '';
  const address = contact?.email ?? email?.from.email ?? '';
  const letter = (contact?.name || email?.from.name || '?').charAt(0).toUpperCase();
  return (
    <div className={body}>
      <div className={cardClass(darkMode) + ' flex flex-col items-center gap-1 py-4 text-center'}>
        {contact?.avatar ? (
          <img src={contact.avatar} alt="" className="h-14 w-14 rounded-full object-cover" />
        ) : (
          <div className="flex h-14 w-14 items-center justify-center rounded-full bg-orange-500 text-xl font-bold text-white">
            {letter}
          </div>
        )}
        <div className="mt-1 text-sm font-semibold">{name}</div>
        <div className="text-[11px] opacity-70">{contact?.role || 'External Correspondent'}</div>
      </div>
      <ul className="mt-2 space-y-1.5 text-xs">
        <li className="flex items-center gap-2 break-all">
          <Mail size={12} className="shrink-0 opacity-60" /> {address}
        </li>
        {contact?.phone && (
          <li className="flex items-center gap-2">
            <Phone size={12} className="shrink-0 opacity-60" /> {contact.phone}
          </li>
        )}
        {contact?.company && (
          <li className="flex items-center gap-2">
            <Building2 size={12} className="shrink-0 opacity-60" /> {contact.company}
          </li>
        )}
      </ul>
    </div>
  );
}

const hoursAndMinutes = (iso: string) =>
  dateText(iso, (d) => d.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }));

export function AgendaTab({ darkMode, events }: { darkMode: boolean; events: CalendarEvent[] }) {
  return (
    <div className={body}>
      <div className={heading}>Today&apos;s Schedule</div>
      <ul className="space-y-1.5">
        {events.slice(0, 5).map((e) => (
          <li key={e.id} className={cardClass(darkMode) + ' flex items-start gap-2 text-xs'}>
            <span
              className="mt-1 h-2 w-2 shrink-0 rounded-full"
              style={{ backgroundColor: e.calendarColor }}
            />
            <span className="min-w-0 flex-1">
              <span className="block truncate font-medium">{e.title}</span>
              <span className="flex items-center gap-1 text-[10px] opacity-60">
                <Clock size={10} /> {hoursAndMinutes(e.start)}
              </span>
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function TasksTab({ darkMode, tasks }: { darkMode: boolean; tasks: Task[] }) {
  return (
    <div className={body}>
      <div className={heading}>Active Tasks ({tasks.length})</div>
      <ul className="space-y-1.5">
        {tasks.map((t) => (
          <li key={t.id} className={cardClass(darkMode) + ' flex items-start gap-2 text-xs'}>
            <input
              type="checkbox"
              checked={t.completed}
              readOnly
              className="mt-0.5"
              aria-label={t.title}
            />
            <span className="min-w-0 flex-1">
              <span className={`block break-words ${t.completed ? 'line-through opacity-50' : ''}`}>
                {t.title}
              </span>
              <span className="text-[10px] opacity-60">Due: {t.dueDate}</span>
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function TemplatesTab({
  darkMode,
  templates,
  onInsert,
}: {
  darkMode: boolean;
  templates: Template[];
  onInsert: (text: string) => void;
}) {
  return (
    <div className={body}>
      <div className={heading}>Email Templates ({templates.length})</div>
      <ul className="space-y-1.5">
        {templates.map((t) => (
          <li key={t.id}>
            <button
              type="button"
              onClick={() => onInsert(t.body)}
              className={
                cardClass(darkMode) +
                ` w-full text-left text-xs ${darkMode ? 'hover:border-orange-500/60' : 'hover:border-orange-400'}`
              }
            >
              <span className="block truncate font-medium">{t.title}</span>
              <span className="font-mono text-[10px] opacity-60">{t.shortcut}</span>
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
