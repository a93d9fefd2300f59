// The contacts view's rules: the list filter, and the contact a saved form makes.

import { clipText } from '../../mail/longText';
import { makeId } from '../../workspace/ids';
import type { Contact } from '../../workspace/types';

export function filterContacts(contacts: Contact[], category: string, search: string): Contact[] {
  const q = search.toLowerCase();
  return contacts.filter(
    (c) =>
      (category === 'All' || c.category === category) &&
      [c.name, c.email, c.company, c.role].some(
        (field) => field !== undefined && field.toLowerCase().includes(q),
      ),
  );
}

export interface ContactForm {
  name: string;
  email: string;
  phone: string;
  company: string;
  role: string;
  address: string;
  notes: string;
  avatar: string;
  category: string;
  source: string;
}

export const emptyContactForm: ContactForm = {
  name: '',
  email: '',
  phone: '',
  company: '',
  role: '',
  address: '',
  notes: '',
  avatar: '',
  category: 'Work',
  source: 'carddav',
};

export const formOf = (c: Contact): ContactForm => ({
  name: c.name,
  email: c.email,
  phone: c.phone ?? '',
  company: c.company ?? '',
  role: c.role ?? '',
  address: c.address ?? '',
  notes: c.notes ?? '',
  avatar: c.avatar ?? '',
  category: c.category,
  source: c.source,
});

/**
 * The contact a saved form makes, or null when the name or address is blank. `editing`
 * is the contact being edited (its id, picture and last-contacted text are kept).
 */
export function buildContact(
  form: ContactForm,
  editing: Contact | null,
  now: number = Date.now(),
): Contact | null {
  const name = form.name.trim();
  const email = form.email.trim();
  if (!name || !email) return null;
  const contact: Contact = {
    id: editing ? editing.id : makeId('con', now),
    name,
    email,
    category: form.category,
    source: form.source,
  };
  for (const key of ['phone', 'company', 'role', 'address', 'notes'] as const) {
    const v = form[key].trim();
    if (v) contact[key] = v;
  }
  if (editing) {
    const avatar = form.avatar.trim();
    if (avatar) contact.avatar = avatar;
    if (editing.lastContacted !== undefined) contact.lastContacted = editing.lastContacted;
  } else {
    contact.lastContacted = 'Just now';
  }
  return contact;
}

// Longest texts a contact shows whole: a laid-out text of millions of characters (a
// card's name line or notes can hold that much) holds the window for seconds.
const shownFieldLength = 300;
const shownNotesLength = 20_000;

/** The contact as the view draws it: each text cut to what can be laid out at once. */
export function shownContact(c: Contact): Contact {
  const shown: Contact = {
    ...c,
    name: clipText(c.name, shownFieldLength),
    email: clipText(c.email, shownFieldLength),
  };
  for (const key of ['phone', 'company', 'role', 'address'] as const) {
    const v = c[key];
    if (v !== undefined) shown[key] = clipText(v, shownFieldLength);
  }
  if (c.notes !== undefined) shown.notes = clipText(c.notes, shownNotesLength);
  return shown;
}
