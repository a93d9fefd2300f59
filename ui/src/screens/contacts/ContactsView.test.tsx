import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Contact } from '../../workspace/types';
import ContactsView, { type ContactsViewProps } from './ContactsView';

const contact = (id: string, over: Partial<Contact> = {}): Contact => ({
  id,
  name: 'Person ' + id,
  email: id + '@example.org',
  category: 'Work',
  source: 'local',
  ...over,
});

function renderView(over: Partial<ContactsViewProps> = {}) {
  const props: ContactsViewProps = {
    darkMode: true,
    contacts: [],
    onAddContact: vi.fn(),
    onUpdateContact: vi.fn(),
    onDeleteContact: vi.fn(),
    onOpenComposerWithRecipient: vi.fn(),
    onTriggerSync: vi.fn(),
    isSyncing: false,
    openLink: vi.fn(() => Promise.resolve(true)),
    saveFile: vi.fn(),
    ...over,
  };
  return { props, ...render(<ContactsView {...props} />) };
}

describe('ContactsView', () => {
  it('the address link opens through the link opener and the page does not navigate', () => {
    const { props } = renderView({ contacts: [contact('a')] });
    const link = screen.getByTestId('contact-mailto');
    expect(link).toHaveAttribute('href', 'mailto:a@example.org');
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    expect(props.openLink).toHaveBeenCalledWith('mailto:a@example.org');
  });

  it('a failing link opener is reported in the pane', async () => {
    renderView({
      contacts: [contact('a')],
      openLink: () => Promise.reject('Unsupported URL protocol'),
    });
    fireEvent.click(screen.getByTestId('contact-mailto'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Unsupported URL protocol');
  });

  it('search reads name, address, company and role, not notes or postal address', () => {
    renderView({
      contacts: [
        contact('a', { company: 'ACME Corp' }),
        contact('b', { notes: 'acme fan', address: 'Acme Street' }),
        contact('c', { role: 'acme liaison', category: 'VIP' }),
      ],
    });
    fireEvent.change(screen.getByPlaceholderText('Search contacts, emails, or company...'), {
      target: { value: 'acme' },
    });
    expect(screen.getAllByTestId('contact-row').map((r) => r.dataset.contactId)).toEqual([
      'a',
      'c',
    ]);
    expect(screen.getByText('Contacts (2)')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'VIP' }));
    expect(screen.getAllByTestId('contact-row').map((r) => r.dataset.contactId)).toEqual(['c']);
  });

  it('imports the first card of the chosen file and resets the chooser', async () => {
    const { props } = renderView();
    const input = screen.getByTestId('vcard-file-input') as HTMLInputElement;
    const file = new File(
      [
        'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Imported Person\r\nEMAIL:imp@example.org\r\nEND:VCARD\r\n',
      ],
      'card.vcf',
      { type: 'text/vcard' },
    );
    fireEvent.change(input, { target: { files: [file] } });
    await waitFor(() => expect(props.onAddContact).toHaveBeenCalled());
    expect(props.onAddContact).toHaveBeenCalledWith(
      expect.objectContaining({
        name: 'Imported Person',
        email: 'imp@example.org',
        category: 'Work',
      }),
    );
    expect(input.value).toBe('');
  });

  it('export offers a valid card named after the contact and says where it went', () => {
    const { props } = renderView({ contacts: [contact('a', { name: 'Ann  Lee' })] });
    fireEvent.click(screen.getByTitle('Export vCard (.vcf)'));
    expect(props.saveFile).toHaveBeenCalledWith(
      'Ann_Lee.vcf',
      expect.stringMatching(/^BEGIN:VCARD\r\nVERSION:3\.0\r\nFN:Ann {2}Lee\r\n/),
      'text/vcard;charset=utf-8;',
    );
    expect(screen.getByRole('status')).toHaveTextContent(
      'Saved "Ann_Lee.vcf" to your Downloads folder.',
    );
  });

  it('edit keeps id, picture and last contact; delete asks and selects the first remaining', () => {
    const a = contact('a', { avatar: 'data:image/png;base64,AAAA', lastContacted: 'Active' });
    const { props, rerender } = renderView({ contacts: [a, contact('b')] });
    fireEvent.click(screen.getByText('Edit'));
    fireEvent.change(screen.getByLabelText('Role / Job Title'), { target: { value: ' Lead ' } });
    fireEvent.click(screen.getByText('Update & Commit Changes'));
    expect(props.onUpdateContact).toHaveBeenCalledWith({ ...a, role: 'Lead' });
    fireEvent.click(screen.getByTitle('Delete Contact'));
    expect(screen.getByRole('dialog')).toHaveTextContent('Person a (a@example.org)');
    fireEvent.click(screen.getByText('Delete Contact'));
    expect(props.onDeleteContact).toHaveBeenCalledWith('a');
    rerender(<ContactsView {...props} contacts={[contact('b')]} />);
    expect(screen.getByTestId('contact-name')).toHaveTextContent('Person b');
    rerender(<ContactsView {...props} contacts={[]} />);
    expect(
      screen.getByText('Select a contact to view details or add a new one.'),
    ).toBeInTheDocument();
  });
});
