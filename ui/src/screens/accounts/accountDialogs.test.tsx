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
}));
vi.mock('../../bridge/commands', () => bridge);

import AccountManager from './AccountManager';
import AccountWizard from './AccountWizard';

const failed = { ok: false, authenticated: false, latency_ms: 3, status_message: 'LOGIN refused' };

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
