import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { makeAccount } from '../../workspace/testFixtures';

const bridge = vi.hoisted(() => ({
  saveAccountSecret: vi.fn(),
  hasAccountSecrets: vi.fn(),
  testImapConnection: vi.fn(),
  testSmtpConnection: vi.fn(),
  detectMailSettings: vi.fn(),
  openExternalUrl: vi.fn(),
  startGoogleOAuth: vi.fn(),
  forgetAccountSecrets: vi.fn(),
}));
vi.mock('../../bridge/commands', () => bridge);

import AccountManager from './AccountManager';
import AccountWizard from './AccountWizard';

const failed = { ok: false, authenticated: false, latency_ms: 3, status_message: 'LOGIN refused' };
const passed = { ok: true, authenticated: true, latency_ms: 3, status_message: 'Verified' };

beforeEach(() => {
  Object.values(bridge).forEach((f) => f.mockReset());
  bridge.saveAccountSecret.mockResolvedValue(true);
  bridge.hasAccountSecrets.mockResolvedValue({});
  bridge.testImapConnection.mockResolvedValue(failed);
});
afterEach(cleanup);

const input = (label: string) => screen.getByText(label).closest('label')!.querySelector('input')!;

function openCorporate(onAddAccount = vi.fn(), accounts = [makeAccount({ email: 'x@y.test' })]) {
  render(
    <AccountWizard
      darkMode
      isOpen
      onClose={vi.fn()}
      onAddAccount={onAddAccount}
      accounts={accounts}
    />,
  );
  fireEvent.click(screen.getByRole('tab', { name: 'Corporate & Custom IMAP / SMTP' }));
  fireEvent.change(input('Email Address'), { target: { value: 'me@corp.test' } });
  fireEvent.change(input('Incoming Host'), { target: { value: '127.0.0.1' } });
  return onAddAccount;
}

describe('the wizard', () => {
  it('adds an account whose test failed with the server text as a warning', async () => {
    const onAdd = openCorporate();
    fireEvent.change(input('Mailbox Password'), { target: { value: 'wrong' } });
    // Enter in the password field runs "Verify & Add Account".
    fireEvent.keyDown(input('Mailbox Password'), { key: 'Enter' });
    await waitFor(() => expect(onAdd).toHaveBeenCalledTimes(1));
    const [account, warning] = onAdd.mock.calls[0];
    expect(warning).toBe('LOGIN refused');
    expect(account).toMatchObject({ syncStatus: 'error', lastSynced: 'Pending authentication' });
    expect(bridge.saveAccountSecret).toHaveBeenCalledWith(account.id, 'wrong');
  });

  it('says an address is there already instead of adding it twice', async () => {
    const onAdd = openCorporate(vi.fn(), [makeAccount({ email: 'ME@corp.test' })]);
    fireEvent.click(screen.getByRole('button', { name: 'Verify & Add Account' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('already exists');
    expect(onAdd).not.toHaveBeenCalled();
    expect(bridge.saveAccountSecret).not.toHaveBeenCalled();
  });

  it('puts the focus on the first field when it opens', () => {
    render(
      <AccountWizard
        darkMode={false}
        isOpen
        onClose={vi.fn()}
        onAddAccount={vi.fn()}
        accounts={[]}
      />,
    );
    expect(document.activeElement).toBe(input('Gmail / Google Account'));
  });
});

// Only Google app passwords lose their blanks; any other password is kept exactly as
// typed, and one of blanks only counts as none.
const passwordCases: [string, string, string, string | null][] = [
  ['another server', 'me@corp.test', '  pass phrase\t', '  pass phrase\t'],
  ['another server', 'me@corp.test', ' \t ', null],
  ['Google', 'me@gmail.com', ' abcd efgh\tijkl mnop ', 'abcdefghijklmnop'],
  ['Google', 'me@gmail.com', '    ', null],
];

describe('the wizard keeps a password as the rule says', () => {
  it.each(passwordCases)(
    'corporate tab, %s (%s): %j is stored as %j',
    async (_, address, typed, kept) => {
      const onAdd = openCorporate(vi.fn(), []);
      fireEvent.change(input('Email Address'), { target: { value: address } });
      fireEvent.change(input('Mailbox Password'), { target: { value: typed } });
      fireEvent.click(screen.getByRole('button', { name: 'Test Both Sockets' }));
      // The add waits for the test to end.
      expect(await screen.findByTestId('outcome')).toHaveTextContent('LOGIN refused');
      fireEvent.click(screen.getByRole('button', { name: 'Verify & Add Account' }));
      await waitFor(() => expect(onAdd).toHaveBeenCalledTimes(1));
      const id = onAdd.mock.calls[0][0].id;
      if (kept === null) expect(bridge.saveAccountSecret).not.toHaveBeenCalled();
      else expect(bridge.saveAccountSecret).toHaveBeenCalledWith(id, kept);
      // The preflight test and the add's test both send what is stored.
      expect(bridge.testImapConnection.mock.calls.map((c) => c[0].password)).toEqual([kept, kept]);
    },
  );

  it.each([
    [' abcd efgh\tijkl mnop ', 'abcdefghijklmnop'],
    ['abcd\u00a0efgh ijkl mnop', 'abcdefghijklmnop'],
  ])('Google tab: %j is stored as %j', async (typed, kept) => {
    const onAdd = vi.fn();
    render(<AccountWizard darkMode isOpen onClose={vi.fn()} onAddAccount={onAdd} accounts={[]} />);
    fireEvent.change(input('Gmail / Google Account'), { target: { value: 'me@gmail.com' } });
    fireEvent.change(input('16-Character App Password (spaces auto-stripped)'), {
      target: { value: typed },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Add Google Account' }));
    await waitFor(() => expect(onAdd).toHaveBeenCalledTimes(1));
    expect(bridge.saveAccountSecret).toHaveBeenCalledWith(onAdd.mock.calls[0][0].id, kept);
  });
});

describe('the wizard after an account was added', () => {
  it('keeps no password or login name for the next account', async () => {
    bridge.testImapConnection.mockResolvedValue(passed);
    const onAdd = vi.fn();
    const wizard = (isOpen: boolean) => (
      <AccountWizard
        darkMode
        isOpen={isOpen}
        onClose={vi.fn()}
        onAddAccount={onAdd}
        accounts={[]}
      />
    );
    const { rerender } = render(wizard(true));
    fireEvent.click(screen.getByRole('tab', { name: 'Corporate & Custom IMAP / SMTP' }));
    fireEvent.change(input('Email Address'), { target: { value: 'alice@corp.test' } });
    fireEvent.change(input('Incoming Host'), { target: { value: '127.0.0.1' } });
    fireEvent.change(input('Mailbox Password'), { target: { value: 'alice-pass' } });
    fireEvent.change(input('IMAP Login Username (if different from email, e.g. domain\\user)'), {
      target: { value: 'alice' },
    });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Same credentials as Incoming' }));
    fireEvent.change(input('SMTP Username'), { target: { value: 'alice-smtp' } });
    fireEvent.change(input('SMTP Password'), { target: { value: 'alice-smtp-pass' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify & Add Account' }));
    await waitFor(() => expect(onAdd).toHaveBeenCalledTimes(1));

    rerender(wizard(false));
    rerender(wizard(true));
    fireEvent.click(screen.getByRole('tab', { name: 'Cloud Presets' }));
    fireEvent.click(screen.getByRole('button', { name: /Zoho Mail/ }));
    expect(input('Mailbox Password')).toHaveValue('');
    expect(input('SMTP Password')).toHaveValue('');
    expect(input('SMTP Username')).toHaveValue('');
    expect(input('IMAP Login Username (if different from email, e.g. domain\\user)')).toHaveValue(
      '',
    );
    // What is not a secret or a login stays for the next one.
    expect(input('Email Address')).toHaveValue('alice@corp.test');

    fireEvent.change(input('Email Address'), { target: { value: 'bob@corp.test' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify & Add Account' }));
    await waitFor(() => expect(onAdd).toHaveBeenCalledTimes(2));
    expect(bridge.saveAccountSecret).toHaveBeenCalledTimes(1);
    expect(bridge.testImapConnection.mock.calls[1][0]).toMatchObject({
      password: null,
      username: 'bob@corp.test',
    });
  });

  it('brings a test outcome into view, and does not scroll when it reopens', async () => {
    // jsdom lays nothing out and has no scrollIntoView of its own.
    const scrolled: Element[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this);
    };
    try {
      const wizard = (isOpen: boolean) => (
        <AccountWizard
          darkMode
          isOpen={isOpen}
          onClose={vi.fn()}
          onAddAccount={vi.fn()}
          accounts={[]}
        />
      );
      const { rerender } = render(wizard(true));
      fireEvent.click(screen.getByRole('tab', { name: 'Corporate & Custom IMAP / SMTP' }));
      fireEvent.change(input('Incoming Host'), { target: { value: '127.0.0.1' } });
      fireEvent.click(screen.getByRole('button', { name: 'Test Both Sockets' }));
      const box = await screen.findByTestId('outcome');
      await waitFor(() => expect(scrolled).toEqual([box]));
      rerender(wizard(false));
      rerender(wizard(true));
      expect(screen.getByTestId('outcome')).toBeInTheDocument();
      expect(scrolled).toHaveLength(1);
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });
});

describe('the manager', () => {
  const account = makeAccount({ id: 'acc-c', email: 'me@corp.test', type: 'imap' });
  const renderManager = (onUpdateAccount = vi.fn()) => {
    render(
      <AccountManager
        darkMode
        isOpen
        onClose={vi.fn()}
        accounts={[account]}
        onUpdateAccount={onUpdateAccount}
        onDeleteAccount={vi.fn()}
        onAddNew={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: /Configure/ }));
    fireEvent.change(screen.getByPlaceholderText('Mailbox password for me@corp.test'), {
      target: { value: 'typo' },
    });
    return onUpdateAccount;
  };

  it('tests a typed password without storing it', async () => {
    renderManager();
    fireEvent.click(screen.getByRole('button', { name: /Test TLS/ }));
    await waitFor(() => expect(bridge.testImapConnection).toHaveBeenCalledTimes(1));
    expect(bridge.testImapConnection.mock.calls[0][0]).toMatchObject({
      accountId: 'acc-c',
      password: 'typo',
    });
    expect(await screen.findByText('LOGIN refused')).toBeInTheDocument();
    expect(bridge.saveAccountSecret).not.toHaveBeenCalled();
  });

  it('says so in the form when the password cannot be stored, and keeps the record', async () => {
    bridge.saveAccountSecret.mockRejectedValue('secret-tool: no secret service');
    const onUpdate = renderManager();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'The password could not be stored: secret-tool: no secret service',
    );
    expect(onUpdate).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Save' })).toBeInTheDocument();
  });
});

describe('the manager keeps a password as the rule says', () => {
  const accountFor = (address: string) =>
    makeAccount({
      id: 'acc-p',
      email: address,
      type: address.endsWith('@gmail.com') ? 'google' : 'imap',
    });

  it.each(passwordCases)('%s (%s): %j is stored as %j', async (_, address, typed, kept) => {
    const onUpdate = vi.fn();
    render(
      <AccountManager
        darkMode={false}
        isOpen
        onClose={vi.fn()}
        accounts={[accountFor(address)]}
        onUpdateAccount={onUpdate}
        onDeleteAccount={vi.fn()}
        onAddNew={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole('button', { name: /Configure/ }));
    fireEvent.change(document.querySelector('input[type="password"]')!, {
      target: { value: typed },
    });
    fireEvent.click(screen.getByRole('button', { name: /Test TLS/ }));
    await waitFor(() => expect(bridge.testImapConnection).toHaveBeenCalledTimes(1));
    expect(bridge.testImapConnection.mock.calls[0][0].password).toBe(kept);
    expect(await screen.findByText('LOGIN refused')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await waitFor(() => expect(onUpdate).toHaveBeenCalledTimes(1));
    if (kept === null) expect(bridge.saveAccountSecret).not.toHaveBeenCalled();
    else expect(bridge.saveAccountSecret).toHaveBeenCalledWith('acc-p', kept);
  });
});

describe('the manager badges and delete question', () => {
  const accounts = [
    makeAccount({ id: 'acc-a', email: 'a@corp.test' }),
    makeAccount({ id: 'acc-b', email: 'b@corp.test' }),
  ];
  const renderManager = (onDeleteAccount = vi.fn()) =>
    render(
      <AccountManager
        darkMode
        isOpen
        onClose={vi.fn()}
        accounts={accounts}
        onUpdateAccount={vi.fn()}
        onDeleteAccount={onDeleteAccount}
        onAddNew={vi.fn()}
      />,
    );
  const card = (id: string) => document.querySelector(`li[data-account-id="${id}"]`)!;

  it('reads "Checking…" until the store answers, then what it holds', async () => {
    let answer: (presence: Record<string, boolean>) => void = () => undefined;
    bridge.hasAccountSecrets.mockReturnValue(new Promise((r) => (answer = r)));
    renderManager();
    for (const id of ['acc-a', 'acc-b']) {
      expect(card(id)).toHaveTextContent('Checking…');
      expect(card(id)).not.toHaveTextContent('Click Edit to Set Password');
    }
    answer({ 'acc-a': true, 'acc-b': false });
    await waitFor(() => expect(card('acc-a')).toHaveTextContent('Credential Stored'));
    expect(card('acc-b')).toHaveTextContent('Click Edit to Set Password');
    expect(document.body).not.toHaveTextContent('Checking…');
  });

  it('a store that cannot answer leaves no badge checking for ever', async () => {
    bridge.hasAccountSecrets.mockRejectedValue('no secret service');
    renderManager();
    await waitFor(() => expect(card('acc-a')).toHaveTextContent('Click Edit to Set Password'));
    expect(document.body).not.toHaveTextContent('Checking…');
  });

  it('the delete question says that the secrets go and the messages stay', () => {
    const onDelete = vi.fn();
    renderManager(onDelete);
    fireEvent.click(card('acc-b').querySelector('[title="Delete account"]')!);
    expect(screen.getByRole('alertdialog')).toHaveTextContent(
      'Delete b@corp.test? Its stored password and sign-in tokens are removed from this computer; its messages stay.',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Delete' }));
    expect(onDelete).toHaveBeenCalledWith('acc-b');
  });
});
