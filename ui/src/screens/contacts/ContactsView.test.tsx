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
    onImportContacts: vi.fn(),
    onUpdateContact: vi.fn(),
    onDeleteContact: vi.fn(),
    onOpenComposerWithRecipient: vi.fn(),
    onTriggerSync: vi.fn(),
    isSyncing: false,
    openLink: vi.fn(() => Promise.resolve(true)),
    saveFile: vi.fn(() => Promise.resolve({ file_name: 'x.vcf', path: '/d/x.vcf' })),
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

  const choose = (input: HTMLInputElement, text: string, name = 'card.vcf') =>
    fireEvent.change(input, {
      target: { files: [new File([text], name, { type: 'text/vcard' })] },
    });

  it('imports every card of the chosen file at once and resets the chooser', async () => {
    const { props } = renderView();
    const input = screen.getByTestId('vcard-file-input') as HTMLInputElement;
    choose(
      input,
      'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Imported Person\r\nEMAIL:imp@example.org\r\nEND:VCARD\r\n' +
        'BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n' +
        'BEGIN:VCARD\r\nFN:Second Person\r\nEND:VCARD\r\n',
    );
    await waitFor(() => expect(props.onImportContacts).toHaveBeenCalled());
    expect(props.onImportContacts).toHaveBeenCalledTimes(1);
    expect(props.onImportContacts).toHaveBeenCalledWith(
      [
        expect.objectContaining({
          name: 'Imported Person',
          email: 'imp@example.org',
          category: 'Work',
          source: 'file',
        }),
        expect.objectContaining({ name: 'Second Person' }),
      ],
      1,
    );
    expect(props.onAddContact).not.toHaveBeenCalled();
    expect(input.value).toBe('');
  });

  it.each([
    ['a file without a card', 'FN:Loose\r\nEMAIL:l@example.org\r\n', 'not a vCard file'],
    ['a card without name or address', 'BEGIN:VCARD\r\nORG:X\r\nEND:VCARD\r\n', 'no contact found'],
  ])('%s is refused with a notice', async (_label, text, why) => {
    const { props } = renderView();
    choose(screen.getByTestId('vcard-file-input') as HTMLInputElement, text, 'x.vcf');
    expect(await screen.findByRole('alert')).toHaveTextContent(`Could not import "x.vcf": ${why}.`);
    expect(props.onImportContacts).not.toHaveBeenCalled();
  });

  it('a file over 20 MB is refused before it is read', async () => {
    const { props } = renderView();
    const file = new File(['BEGIN:VCARD\r\nFN:Big\r\nEND:VCARD\r\n'], 'big.vcf');
    Object.defineProperty(file, 'size', { value: 20 * 1024 * 1024 + 1 });
    fireEvent.change(screen.getByTestId('vcard-file-input'), { target: { files: [file] } });
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not import "big.vcf": the file is larger than 20 MB.',
    );
    expect(props.onImportContacts).not.toHaveBeenCalled();
  });

  it('export names the file the native side wrote, once it is written', async () => {
    let finish: (v: { file_name: string; path: string }) => void = () => {};
    const saveFile = vi.fn(
      () => new Promise<{ file_name: string; path: string }>((r) => (finish = r)),
    );
    renderView({ contacts: [contact('a', { name: 'Ann  Lee' })], saveFile });
    fireEvent.click(screen.getByTitle('Export vCard (.vcf)'));
    expect(saveFile).toHaveBeenCalledWith(
      'Ann_Lee.vcf',
      expect.stringMatching(/^BEGIN:VCARD\r\nVERSION:3\.0\r\nFN:Ann {2}Lee\r\n/),
      'text/vcard;charset=utf-8;',
    );
    expect(screen.getByRole('status')).not.toHaveTextContent('Saved');
    finish({ file_name: 'Ann_Lee (2).vcf', path: '/home/u/Downloads/Ann_Lee (2).vcf' });
    await waitFor(() =>
      expect(screen.getByRole('status')).toHaveTextContent(
        'Saved "Ann_Lee (2).vcf" to your Downloads folder.',
      ),
    );
  });

  it('an export that could not be written says why', async () => {
    renderView({
      contacts: [contact('a', { name: 'Ann Lee' })],
      saveFile: () => Promise.reject('No space left on device (os error 28)'),
    });
    fireEvent.click(screen.getByTitle('Export vCard (.vcf)'));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Could not save "Ann_Lee.vcf": No space left on device (os error 28)',
    );
  });

  it('draws only the rows in view of a large address book, and huge texts cut', () => {
    const many = Array.from({ length: 5000 }, (_, i) => contact(String(i)));
    many[0] = contact('0', { name: 'L'.repeat(1_000_000), notes: 'n'.repeat(100_000) });
    renderView({ contacts: many });
    expect(screen.getByText('Contacts (5000)')).toBeInTheDocument();
    const rows = screen.getAllByTestId('contact-row');
    expect(rows.length).toBeGreaterThan(5);
    expect(rows.length).toBeLessThan(100);
    expect(screen.getByTestId('contact-name').textContent).toBe('L'.repeat(300) + '…');
    expect(rows[0].textContent!.length).toBeLessThan(1000);
    expect(screen.getByTestId('contact-details').textContent!.length).toBeLessThan(25_000);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(screen.getByLabelText('Full Name *'), { key: 'Escape' })],
    ['the close button', () => fireEvent.click(screen.getByTitle('Close'))],
  ])('a new contact closed by %s keeps what was typed; Cancel drops it', (_n, close) => {
    const { props } = renderView({ contacts: [contact('a')] });
    const add = () => fireEvent.click(screen.getByTitle('Add a new contact'));
    const name = () => screen.getByLabelText('Full Name *') as HTMLInputElement;
    add();
    fireEvent.change(name(), { target: { value: 'Maya Lindqvist' } });
    close();
    expect(screen.queryByRole('dialog')).toBeNull();
    add();
    expect(name().value).toBe('Maya Lindqvist');
    fireEvent.click(screen.getByText('Cancel'));
    add();
    expect(name().value).toBe('');
    expect(props.onAddContact).not.toHaveBeenCalled();
  });

  it('edit keeps id, picture and last contact; delete asks and selects the first remaining', () => {
    const a = contact('a', { avatar: 'data:image/png;base64,AAAA', lastContacted: 'Active' });
    const { props, rerender } = renderView({ contacts: [a, contact('b')] });
    fireEvent.click(screen.getByText('Edit'));
    // The form is modal, and named like every other dialog.
    expect(screen.getByRole('dialog', { name: 'Edit Contact Details' })).toHaveAttribute(
      'aria-modal',
      'true',
    );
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
