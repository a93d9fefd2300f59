import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { ownerName } from '../../settings';
import { makeAccount, makeSignature } from '../../workspace/testFixtures';
import type { SignatureAssignment } from '../../workspace/types';
import { makeRecordCallbacks } from '../app/recordCallbacks';
import type { RootState } from '../../mail/mailboxActions';
import SignatureEditor from './SignatureEditor';
import { starterDesign } from './signatureDesigns';
import {
  chooseSignature,
  duplicateSignature,
  newSignature,
  savedSignature,
  withoutMissingSignatures,
} from './signatureRules';

const sig = makeSignature;
const now = new Date('2026-10-14T10:00:00.000Z');

describe('signature rules', () => {
  it('a new signature starts from the blank design; a copy keeps the HTML and text', () => {
    const made = newSignature(now);
    expect(made).toMatchObject({
      id: 'sig-' + now.getTime(),
      name: 'New Custom Signature',
      isDefault: false,
      assignedAccountIds: [],
      updatedAt: '2026-10-14T10:00:00.000Z',
    });
    expect(made.contentHtml).toContain('border-top:1px solid #E2E8F0');
    expect(made.contentText.split('\n').slice(0, 2)).toStrictEqual([
      'Your Name',
      'Your Title · Organization',
    ]);
    const copy = duplicateSignature(sig('a', { isDefault: true, assignedAccountIds: ['x'] }), now);
    expect(copy).toStrictEqual({
      ...sig('a'),
      id: 'sig-' + now.getTime(),
      name: 'Sig a (Copy)',
      updatedAt: now.toISOString(),
    });
  });

  it.each([
    [{ name: '  Work  ', html: '<b>x</b>', text: 'old text' }, 'Work', 'old text'],
    [{ name: ' ', html: '<b>A &amp; B</b><br>', text: '' }, 'Untitled Signature', 'A &amp; B'],
  ])('saves the form %j', (form, name, text) => {
    expect(savedSignature(sig('a', { isDefault: true }), form, now)).toStrictEqual({
      ...sig('a', { isDefault: true }),
      name,
      contentHtml: form.html,
      contentText: text,
      updatedAt: now.toISOString(),
    });
  });

  it('a choice changes one field of an entry, or appends an entry for the account', () => {
    const map: SignatureAssignment[] = [
      { accountId: 'a', newEmailSignatureId: 's1', replyEmailSignatureId: 's2' },
    ];
    expect(chooseSignature(map, 'a', 'replyEmailSignatureId', '')).toStrictEqual([
      { accountId: 'a', newEmailSignatureId: 's1', replyEmailSignatureId: '' },
    ]);
    expect(chooseSignature(map, 'b', 'newEmailSignatureId', 's3')).toStrictEqual([
      ...map,
      { accountId: 'b', newEmailSignatureId: 's3', replyEmailSignatureId: '' },
    ]);
    expect(map[0].replyEmailSignatureId).toBe('s2');
  });

  it('drops choices of signatures that no longer exist', () => {
    const map: SignatureAssignment[] = [
      { accountId: 'a', newEmailSignatureId: 'gone', replyEmailSignatureId: 's1' },
      { accountId: 'b', newEmailSignatureId: '', replyEmailSignatureId: 'gone' },
    ];
    expect(withoutMissingSignatures(map, [sig('s1')])).toStrictEqual([
      { accountId: 'a', replyEmailSignatureId: 's1' },
      { accountId: 'b', newEmailSignatureId: '' },
    ]);
  });

  it('the starter designs carry the owner name', () => {
    for (const name of ['Minimal', 'Corporate', 'Founder/Eng', 'Compact'] as const)
      expect(starterDesign(name).html + starterDesign(name).text).toContain(
        name === 'Corporate' ? 'This email and attachments are confidential' : ownerName,
      );
    expect(starterDesign('Compact').text).toBe(ownerName + ' · Sent from Kestle Pendrel');
  });
});

const accounts = [
  makeAccount({ id: 'acc-a', name: 'Alpha', email: 'a@x.test' }),
  makeAccount({ id: 'acc-b', name: 'Beta', email: 'b@x.test' }),
];

/** The editor wired to App's own record callbacks over a small workspace. */
function Harness({ initial }: { initial: Pick<RootState, 'signatures' | 'signatureAssignments'> }) {
  const [root, setRoot] = useState(initial as RootState);
  const ref = useRef(root);
  ref.current = root;
  const [open, setOpen] = useState(true);
  const records = makeRecordCallbacks({
    update: (fn) => setRoot((s) => fn(s)),
    current: () => ref.current,
    toast: () => undefined,
    onAccountRemoved: () => undefined,
  });
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        reopen
      </button>
      <output data-testid="state">{JSON.stringify(root)}</output>
      <SignatureEditor
        darkMode={false}
        isOpen={open}
        onClose={() => setOpen(false)}
        accounts={accounts}
        signatures={root.signatures}
        assignments={root.signatureAssignments}
        onSaveSignature={records.onSaveSignature}
        onDeleteSignature={records.onDeleteSignature}
        onUpdateAssignments={records.onUpdateAssignments}
      />
    </>
  );
}

const state = (): RootState => JSON.parse(screen.getByTestId('state').textContent!);
const entry = (name: string) => screen.getByText(name).closest('li')!;

describe('the signature editor', { timeout: 20_000 }, () => {
  const initial = {
    signatures: [sig('s1'), sig('s2'), sig('s3')],
    signatureAssignments: [
      { accountId: 'acc-a', newEmailSignatureId: 's2', replyEmailSignatureId: 's2' },
    ],
  };

  it('a signature deleted in the open dialog stays out of the mapping that Save & Apply stores', async () => {
    const user = userEvent.setup({ delay: null });
    render(<Harness initial={initial} />);
    await user.click(within(entry('Sig s2')).getByTitle('Delete'));
    expect(state().signatures.map((s) => s.id)).toStrictEqual(['s1', 's3']);
    expect(state().signatureAssignments).toStrictEqual([{ accountId: 'acc-a' }]);
    await user.click(screen.getByText('Save & Apply Signatures'));
    expect(state().signatureAssignments).toStrictEqual([{ accountId: 'acc-a' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opens on the first signature with the stored content, and drops unapplied edits', async () => {
    const user = userEvent.setup({ delay: null });
    render(<Harness initial={initial} />);
    const html = screen.getByLabelText('Signature HTML Content') as HTMLTextAreaElement;
    expect(html.value).toBe('<i>s1</i>');
    await user.click(screen.getByText('Sig s3'));
    await user.click(screen.getByText('Minimal'));
    expect(html.value).toContain(ownerName);
    await user.click(screen.getByText('Cancel'));
    expect(state().signatures[2].contentHtml).toBe('<i>s3</i>');
    await user.click(screen.getByText('reopen'));
    expect((screen.getByLabelText('Signature HTML Content') as HTMLTextAreaElement).value).toBe(
      '<i>s1</i>',
    );
  });

  it.each([
    ['Escape', async (user: ReturnType<typeof userEvent.setup>) => user.keyboard('{Escape}')],
    [
      'the close button',
      async (user: ReturnType<typeof userEvent.setup>) =>
        user.click(screen.getByLabelText('Close signature editor')),
    ],
  ])('closed by %s, it keeps unapplied edits for the next opening', async (_n, close) => {
    const user = userEvent.setup({ delay: null });
    render(<Harness initial={initial} />);
    const html = () => screen.getByLabelText('Signature HTML Content') as HTMLTextAreaElement;
    await user.click(screen.getByText('Sig s3'));
    await user.clear(html());
    await user.type(html(), '<b>kept</b>');
    await close(user);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(state().signatures[2].contentHtml).toBe('<i>s3</i>');
    await user.click(screen.getByText('reopen'));
    expect(html().value).toBe('<b>kept</b>');
    await user.click(screen.getByText('Save & Apply Signatures'));
    expect(state().signatures[2].contentHtml).toBe('<b>kept</b>');
    // Applied, nothing is left to keep: the next opening starts from the workspace.
    await user.click(screen.getByText('reopen'));
    expect(html().value).toBe('<i>s1</i>');
  });

  it('designs a signature from a starter and makes it an account default', async () => {
    const user = userEvent.setup({ delay: null });
    render(<Harness initial={initial} />);
    await user.click(screen.getByTitle('Create new signature'));
    const made = state().signatures[0];
    expect(made.name).toBe('New Custom Signature');
    expect(screen.getByText('New Custom Signature').closest('li')!.className).toContain(
      'border-orange-500',
    );
    await user.click(screen.getByText('Founder/Eng'));
    fireEvent.change(screen.getByLabelText('Name:'), { target: { value: 'Launch' } });
    await user.click(screen.getByText('+ Name'));
    await user.click(screen.getByRole('tab', { name: 'Account Defaults (2)' }));
    await user.selectOptions(document.getElementById('sig-reply-acc-b')!, made.id);
    await user.selectOptions(document.getElementById('sig-new-acc-a')!, '');
    await user.click(screen.getByText('Save & Apply Signatures'));
    const saved = state().signatures[0];
    expect(saved.name).toBe('Launch');
    expect(saved.contentHtml).toBe(starterDesign('Founder/Eng').html + ' {{sender_name}}');
    expect(saved.contentText).toBe(starterDesign('Founder/Eng').text);
    expect(state().signatureAssignments).toStrictEqual([
      { accountId: 'acc-a', newEmailSignatureId: '', replyEmailSignatureId: 's2' },
      { accountId: 'acc-b', newEmailSignatureId: '', replyEmailSignatureId: made.id },
    ]);
  });

  it('the last signature cannot be deleted; after deleting the selected one nothing is saved', async () => {
    const user = userEvent.setup({ delay: null });
    render(<Harness initial={{ signatures: [sig('s1'), sig('s2')], signatureAssignments: [] }} />);
    await user.click(within(entry('Sig s1')).getByTitle('Delete'));
    expect(within(entry('Sig s2')).queryByTitle('Delete')).toBeNull();
    expect((screen.getByLabelText('Name:') as HTMLInputElement).value).toBe('');
    await user.click(screen.getByText('Save & Apply Signatures'));
    expect(state().signatures).toStrictEqual([sig('s2')]);
  });
});
