import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { chatTotalLimitMs, setAiClock, simulationDelayMs } from '../../ai/client';
import { defaultAiConfig } from '../../ai/providers';
import {
  answerJson,
  modelStandIns,
  offlineAiConfig,
  type StandInHandler,
} from '../../ai/testModelServer';
import type { OutgoingMessage } from '../../mail/mailboxActions';
import { makeAccount, makeSignature } from '../../workspace/testFixtures';
import type { SignatureAssignment } from '../../workspace/types';
import Composer, { type ComposerProps } from './Composer';
import {
  keptBodyError,
  noModelAnsweredError,
  recipientError,
  sampleTextNotice,
  templateReplacedNotice,
} from './composerRules';

const accounts = [
  makeAccount({ id: 'work', name: 'Work', email: 'me@work.test', type: 'imap' }),
  makeAccount({ id: 'home', name: 'Personal Gmail', email: 'me@home.test', type: 'google' }),
];
const sig = makeSignature;
const signatures = [sig('s-work'), sig('s-home'), sig('s-star', { isDefault: true })];
const assignments: SignatureAssignment[] = [
  { accountId: 'work', newEmailSignatureId: 's-work', replyEmailSignatureId: 's-home' },
  { accountId: 'home', newEmailSignatureId: 's-home' },
];
const offline = offlineAiConfig;
const standIns = modelStandIns();

function setup(extra: Partial<ComposerProps> = {}) {
  const sent: OutgoingMessage[] = [];
  const onClose = vi.fn();
  const props: ComposerProps = {
    darkMode: true,
    isOpen: true,
    onClose,
    accounts,
    templates: [],
    ollamaConfig: offline,
    signatures,
    signatureAssignments: assignments,
    onSendEmail: (m) => sent.push(m),
    ...extra,
  };
  const view = render(<Composer {...props} />);
  const rerender = (more: Partial<ComposerProps>) => {
    Object.assign(props, more);
    view.rerender(<Composer {...props} />);
  };
  return { sent, onClose, rerender, user: userEvent.setup({ delay: null }) };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const body = () => screen.getByLabelText('Message body') as HTMLTextAreaElement;
const send = () => fireEvent.click(screen.getByText('Send Message'));

// Typing through user-event is slow on a loaded machine; the steps themselves wait for nothing.
describe('the composer', { timeout: 20_000 }, () => {
  it('sends the escaped body with the chosen signature after it, and the split recipients', async () => {
    const { sent, onClose, user } = setup({ initialRecipient: 'a@x.test, ,b@x.test,' });
    await user.click(screen.getByText('CC'));
    await user.type(field('CC:'), 'c@x.test');
    await user.type(body(), '2 < 3 & more{Enter}<ada@x.test>');
    await user.click(
      screen.getByTitle('Request Read Receipt (Disposition-Notification-To header)'),
    );
    expect(screen.getByText('Read Receipt Requested')).toBeTruthy();
    send();
    expect(sent).toStrictEqual([
      {
        accountId: 'work',
        to: ['a@x.test', 'b@x.test'],
        cc: ['c@x.test'],
        subject: '(No Subject)',
        bodyHtml: '<p>2 &lt; 3 &amp; more<br/>&lt;ada@x.test&gt;</p>\n<i>s-work</i>',
        bodyText: '2 < 3 & more\n<ada@x.test>',
        attachments: [],
        requestReadReceipt: true,
      },
    ]);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('"(None - Do not attach signature)" sends the paragraph alone', async () => {
    const { sent, user } = setup({ initialRecipient: 'a@x.test', initialBody: 'x' });
    await user.click(screen.getByTitle('Select signature for this outgoing email'));
    await user.click(screen.getByText('(None - Do not attach signature)'));
    expect(screen.queryByRole('menu')).toBeNull();
    send();
    expect(sent[0].bodyHtml).toBe('<p>x</p>');
  });

  it('a To text of blanks shows the recipient error and sends nothing', async () => {
    const { sent, user } = setup({ initialBody: 'x' });
    await user.type(field('To:'), '   ');
    send();
    expect(sent).toHaveLength(0);
    expect(screen.getByRole('alert').textContent).toContain(recipientError);
  });

  it('each opening resets the fields but keeps From, the revealed CC row and the menus', async () => {
    const { rerender, user } = setup({ initialRecipient: 'a@x.test', initialBody: 'old' });
    await user.selectOptions(field('From:'), 'home');
    await user.click(screen.getByText('CC'));
    await user.type(field('CC:'), 'c@x.test');
    await user.click(screen.getByTitle('Attach File'));
    await user.click(
      screen.getByTitle('Request Read Receipt (Disposition-Notification-To header)'),
    );
    await user.click(screen.getByTitle('Select signature for this outgoing email'));
    await user.click(screen.getByText('Sig s-star'));
    expect(screen.getAllByText(/project_brief\.pdf|quarterly_metrics\.csv/)).toHaveLength(1);

    rerender({ isOpen: false });
    rerender({
      isOpen: true,
      initialRecipient: 'b@x.test',
      initialSubject: 'Re: s',
      initialBody: '',
    });

    expect(field('To:').value).toBe('b@x.test');
    expect(field('Subject:').value).toBe('Re: s');
    expect(body().value).toBe('');
    expect(field('CC:').value).toBe('');
    expect(screen.queryByLabelText('Attachments')).toBeNull();
    expect(screen.getByText('Read Receipt: OFF')).toBeTruthy();
    expect((field('From:') as unknown as HTMLSelectElement).value).toBe('home');
    // The signature becomes the default of the From account kept from before.
    expect(screen.getByTitle('Select signature for this outgoing email').textContent).toBe(
      'Sig s-home',
    );
  });

  it('new values from App while open reset the fields; a change of the lists does not', async () => {
    const { rerender, user } = setup({ initialRecipient: 'a@x.test' });
    await user.type(body(), 'typed');
    rerender({ signatures: [...signatures, sig('s-new')], accounts: [...accounts] });
    expect(body().value).toBe('typed');
    rerender({ initialBody: 'from App' });
    expect(body().value).toBe('from App');
  });

  it('focuses To for a new message and the start of the Body for a reply', () => {
    const { rerender } = setup();
    expect(document.activeElement).toBe(field('To:'));
    rerender({ isOpen: false });
    rerender({ isOpen: true, initialRecipient: 'a@x.test', initialBody: '\n\n--- quoted' });
    expect(document.activeElement).toBe(body());
    expect(body().selectionStart).toBe(0);
  });

  it('Ctrl+Enter in the Body sends; Escape closes the open menu only', async () => {
    const { sent, onClose, user } = setup({ initialRecipient: 'a@x.test' });
    await user.click(screen.getByText('Template'));
    expect(screen.getByText('Quick Insert Templates')).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(screen.queryByText('Quick Insert Templates')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await user.type(body(), 'hello{Control>}{Enter}{/Control}');
    expect(sent).toHaveLength(1);
    expect(sent[0].bodyHtml.startsWith('<p>hello</p>')).toBe(true);
  });

  it('the six formatting buttons change nothing', async () => {
    const { user } = setup({ initialRecipient: 'a@x.test', initialBody: 'keep' });
    for (const title of ['Bold', 'Italic', 'Bullet List', 'Numbered List', 'Quote', 'Code block'])
      await user.click(screen.getByTitle(title));
    expect(body().value).toBe('keep');
  });

  it('a polish that no model answered keeps the Body and says so, naming the provider', async () => {
    const { user } = setup({
      initialRecipient: 'a@x.test',
      initialBody: 'Hi team, History.',
      ollamaConfig: { ...offline, provider: 'llamacpp' },
    });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('👔 Formal / Executive Tone'));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain(
        'No AI model answered, so your message was left as you wrote it. Check the llama.cpp settings and try again.',
      ),
    );
    expect(body().value).toBe('Hi team, History.');
    expect(screen.getByText('Ollama Assistant')).toBeTruthy();
  });

  it('a live polish replaces the Body; the Body cannot be typed into meanwhile', async () => {
    let answer: (() => void) | undefined;
    const host = await standIns.start((req, res) => {
      answer = () => answerJson({ message: { content: ' Dear team. ' } })(req, res);
    });
    const live = { ...defaultAiConfig, host };
    const { user } = setup({
      initialRecipient: 'a@x.test',
      initialBody: 'hi team',
      ollamaConfig: live,
    });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✓ Fix Grammar & Typos'));
    await waitFor(() => expect(screen.getByText('Ollama...')).toBeTruthy());
    expect(body().readOnly).toBe(true);
    await waitFor(() => expect(answer).toBeDefined(), { timeout: 5000 });
    await act(async () => answer!());
    await waitFor(() => expect(body().value).toBe('Dear team.'), { timeout: 5000 });
    expect(body().readOnly).toBe(false);
  });

  it.each<[string, StandInHandler, string]>([
    [
      'an empty text',
      answerJson({ message: { content: '' } }),
      keptBodyError(defaultAiConfig.provider, 'no-text'),
    ],
    [
      'an unexpected shape',
      answerJson({ unexpected: true }),
      keptBodyError(defaultAiConfig.provider, 'no-text'),
    ],
    [
      'a text cut at its token limit',
      answerJson({ message: { content: 'Dear' }, done_reason: 'length' }),
      keptBodyError(defaultAiConfig.provider, 'cut-off'),
    ],
    [
      'a body that stalls after its head',
      (req, res) => {
        req.resume();
        res.writeHead(200, { 'Content-Type': 'application/json' });
        res.write('{"message":');
      },
      noModelAnsweredError(defaultAiConfig.provider),
    ],
  ])('a polish answered with %s keeps the typed Body and says why', async (name, handler, said) => {
    // For the stall, the whole request's limit is 300 ms instead of 60 s; the others
    // keep theirs, so a slow machine never turns an answer into a timeout.
    const wholeLimitMs = name.includes('stalls') ? 300 : chatTotalLimitMs;
    setAiClock({
      setTimeout: (fn, ms) =>
        setTimeout(fn, ms === simulationDelayMs ? 0 : ms === chatTotalLimitMs ? wholeLimitMs : ms),
    });
    const host = await standIns.start(handler);
    const { user } = setup({
      initialRecipient: 'a@x.test',
      initialBody: 'My own words.',
      ollamaConfig: { ...defaultAiConfig, host },
    });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✨ Enhance Phrasing & Clarity'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain(said), {
      timeout: 5000,
    });
    expect(body().value).toBe('My own words.');
    expect(body().readOnly).toBe(false);
  });

  it('Draft from Subject needs a Subject, then fills the Body even without a model', async () => {
    const { user } = setup({ initialRecipient: 'a@x.test' });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✍️ Draft from Subject'));
    expect(screen.getByRole('alert').textContent).toContain('Please enter a Subject first');
    await user.type(field('Subject:'), 'Roadmap');
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✍️ Draft from Subject'));
    await waitFor(() => expect(body().value).toContain('Suggested email draft:'), {
      timeout: 5000,
    });
    // The sample text is said to be one, not passed off as a model's draft.
    expect(screen.getByRole('alert').textContent).toContain(sampleTextNotice(offline.provider));
  });

  it.each([
    ['a typed Body', 'a@x.test', 'My own words.'],
    ['a forwarded original', '', '\n\n---------- Forwarded message ---------\nFrom: Ada'],
  ])(
    'Draft from Subject without a model keeps %s and says no model answered',
    async (_n, to, text) => {
      const { user } = setup({
        initialRecipient: to,
        initialSubject: 'Roadmap',
        initialBody: text,
      });
      await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
      await user.click(screen.getByText('✍️ Draft from Subject'));
      await waitFor(() =>
        expect(screen.getByRole('alert').textContent).toContain(
          noModelAnsweredError(offline.provider),
        ),
      );
      expect(body().value).toBe(text);
      expect(screen.getByText('Ollama Assistant')).toBeTruthy();
    },
  );

  it('a Body of blanks counts as empty: the sample text fills it', async () => {
    const { user } = setup({ initialSubject: 'Roadmap', initialBody: '  \n ' });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✍️ Draft from Subject'));
    await waitFor(() =>
      expect(screen.getByRole('alert').textContent).toContain(sampleTextNotice(offline.provider)),
    );
    expect(body().value).toContain('Suggested email draft:');
  });

  it('a live draft from Subject replaces a typed Body, with no notice', async () => {
    const host = await standIns.start(
      answerJson({ message: { content: 'Dear Ada, the roadmap.' } }),
    );
    const live = { ...defaultAiConfig, host };
    const { user } = setup({
      initialRecipient: 'a@x.test',
      initialSubject: 'Roadmap',
      initialBody: 'notes',
      ollamaConfig: live,
    });
    await user.click(screen.getByTitle('Draft or polish with local Ollama model'));
    await user.click(screen.getByText('✍️ Draft from Subject'));
    await waitFor(() => expect(body().value).toBe('Dear Ada, the roadmap.'), { timeout: 5000 });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('inserting a template fills {{my_name}} with the owner, not the account label', async () => {
    const { user } = setup({
      templates: [
        {
          id: 't',
          title: 'T',
          category: 'General',
          shortcut: '',
          subject: 'S',
          body: 'Bye, {{my_name}}',
        },
      ],
    });
    await user.selectOptions(field('From:'), 'home');
    await user.click(screen.getByText('Template'));
    await user.click(screen.getByText('T'));
    expect(body().value).not.toContain('Personal');
    expect(body().value).toMatch(/^Bye, \S+ \S+/);
    expect(field('Subject:').value).toBe('S');
  });

  it('a template over a typed Body can be undone; an empty Body just takes it', async () => {
    const template = {
      id: 't',
      title: 'Weekly',
      category: 'General',
      shortcut: '',
      subject: 'Week {{subject}}',
      body: 'Template body',
    };
    const { user } = setup({ templates: [template] });
    await user.click(screen.getByText('Template'));
    await user.click(screen.getByText('Weekly'));
    expect(body().value).toBe('Template body');
    expect(screen.queryByText(templateReplacedNotice('Weekly'))).toBeNull();

    await user.clear(body());
    await user.type(body(), 'My own notes');
    await user.clear(field('Subject:'));
    await user.click(screen.getByText('Template'));
    await user.click(screen.getByText('Weekly'));
    expect(body().value).toBe('Template body');
    expect(screen.getByRole('status').textContent).toContain(templateReplacedNotice('Weekly'));
    await user.click(screen.getByText('Undo'));
    expect(body().value).toBe('My own notes');
    expect(field('Subject:').value).toBe('');
    expect(screen.queryByText(templateReplacedNotice('Weekly'))).toBeNull();
  });

  it('"Manage Signatures..." closes the menu and opens the editor', async () => {
    const open = vi.fn();
    const { user } = setup({ onOpenSignaturesSettings: open });
    await user.click(screen.getByTitle('Select signature for this outgoing email'));
    await user.click(screen.getByText('Manage Signatures...'));
    expect(open).toHaveBeenCalledOnce();
    expect(screen.queryByRole('menu')).toBeNull();
  });
});
