import { describe, expect, it } from 'vitest';
import { ownerName } from '../../settings';
import { makeAccount, makeSignature } from '../../workspace/testFixtures';
import type { SignatureAssignment, Template } from '../../workspace/types';
import {
  accountLabel,
  composedBodyHtml,
  defaultSignatureId,
  draftPrompt,
  fillTemplateVariables,
  fromAccount,
  placeholderAttachment,
  shortModelName,
  splitRecipients,
} from './composerRules';

const sig = makeSignature;

describe('the body HTML', () => {
  it.each([
    ['plain text', 'Hello', '<p>Hello</p>'],
    ['line breaks of every kind', 'a\nb\r\nc\rd', '<p>a<br/>b<br/>c<br/>d</p>'],
    [
      'a quoted sender keeps its address as text',
      'From: Ada <ada@example.test>',
      '<p>From: Ada &lt;ada@example.test&gt;</p>',
    ],
    ['a comparison and an ampersand', '2 < 3 & 4 > 1', '<p>2 &lt; 3 &amp; 4 &gt; 1</p>'],
    ['an entity typed as text stays visible', '&amp; <br/>', '<p>&amp;amp; &lt;br/&gt;</p>'],
    [
      'markup on its own line',
      '<b>x</b>\n<script>',
      '<p>&lt;b&gt;x&lt;/b&gt;<br/>&lt;script&gt;</p>',
    ],
  ])('%s', (_case, body, html) => {
    expect(composedBodyHtml(body, undefined)).toBe(html);
  });

  it('appends the signature HTML unescaped after a line break', () => {
    expect(composedBodyHtml('Hi <you>', sig('s1'))).toBe('<p>Hi &lt;you&gt;</p>\n<i>s1</i>');
  });
});

describe('recipients', () => {
  it.each([
    ['a@x.test', ['a@x.test']],
    [' a@x.test , ,b@x.test', ['a@x.test', 'b@x.test']],
    ['a@x.test,', ['a@x.test']],
    ['   ', []],
    ['', []],
  ])('%j', (text, list) => {
    expect(splitRecipients(text)).toStrictEqual(list);
  });
});

describe('the default signature of an account', () => {
  const sigs = [sig('s1'), sig('s2', { isDefault: true }), sig('s3')];
  const map: SignatureAssignment[] = [
    { accountId: 'a', newEmailSignatureId: 's3', replyEmailSignatureId: 's1' },
    { accountId: 'b', newEmailSignatureId: '' },
    { accountId: 'c', newEmailSignatureId: 'gone' },
  ];
  it.each([
    ['the account choice for new messages', 'a', sigs, 's3'],
    ['an empty choice: the first marked default', 'b', sigs, 's2'],
    ['no entry: the first marked default', 'z', sigs, 's2'],
    ['none marked default: the first signature', 'z', [sig('s1'), sig('s3')], 's1'],
    ['a choice naming a deleted signature: none', 'c', sigs, ''],
    ['no signatures at all', 'a', [], ''],
  ])('%s', (_case, account, list, expected) => {
    expect(defaultSignatureId(account, list, map)).toBe(expected);
  });
});

describe('template variables', () => {
  const template: Template = {
    id: 't',
    title: 'Weekly',
    category: 'Work',
    shortcut: '',
    subject: 'About {{subject}}',
    body: 'Hi {{name}} / {{sender_first_name}}, re {{subject}}. {{my_name}} {{name}}',
  };

  it('fills from the To text and keeps a typed subject', () => {
    expect(fillTemplateVariables(template, { to: 'ada@x.test', subject: 'Plan' })).toStrictEqual({
      body: 'Hi ada / ada, re Plan. ' + ownerName + ' ada',
      subject: 'Plan',
    });
  });

  it('an empty subject uses the title in the body and "Project Update" in the subject line', () => {
    expect(fillTemplateVariables(template, { to: '', subject: '' })).toStrictEqual({
      body: 'Hi there / there, re Weekly. ' + ownerName + ' there',
      subject: 'About Project Update',
    });
  });

  it('a To text without "@" is used whole; one starting with "@" greets "there"', () => {
    expect(fillTemplateVariables(template, { to: 'Bo', subject: 's' }).body).toMatch(/^Hi Bo \//);
    expect(fillTemplateVariables(template, { to: '@x', subject: 's' }).body).toMatch(
      /^Hi there \//,
    );
  });

  it('{{my_name}} is the whole owner name, never an account label', () => {
    const mine = { ...template, body: '{{my_name}}' };
    expect(fillTemplateVariables(mine, { to: '', subject: '' }).body).toBe(ownerName);
  });
});

describe('small rules', () => {
  it('lists an account as name, address and type', () => {
    const a = makeAccount({ name: 'Work', email: 'w@x.test', type: 'imap' });
    expect(accountLabel(a)).toBe('Work <w@x.test> (IMAP)');
  });

  it('an id that names no account counts as the first account', () => {
    const list = [makeAccount({ id: 'one' }), makeAccount({ id: 'two' })];
    expect(fromAccount(list, 'two')?.id).toBe('two');
    expect(fromAccount(list, 'removed')?.id).toBe('one');
    expect(fromAccount([], 'x')).toBeUndefined();
  });

  it('picks either placeholder attachment', () => {
    expect(placeholderAttachment(5, 0.1)).toStrictEqual({
      id: 'att-5',
      name: 'project_brief.pdf',
      size: '1.4 MB',
      type: 'application/pdf',
    });
    expect(placeholderAttachment(5, 0.9)).toMatchObject({
      id: 'att-5-2',
      size: '220 KB',
      type: 'text/csv',
    });
  });

  it('names the model before its tag, or llama3.2', () => {
    expect(shortModelName('gemma4e4b:latest')).toBe('gemma4e4b');
    expect(shortModelName('')).toBe('llama3.2');
    expect(shortModelName(':x')).toBe('llama3.2');
  });

  it('asks for a draft by subject and recipient', () => {
    expect(draftPrompt('Q3', '')).toBe('Write an email regarding: "Q3". Recipient: Colleague.');
    expect(draftPrompt('Q3', 'a@x.test')).toBe(
      'Write an email regarding: "Q3". Recipient: a@x.test.',
    );
  });
});
