import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { setAiClock } from '../../ai/client';
import { defaultAiConfig } from '../../ai/providers';
import { answerJson, modelStandIns, type StandInHandler } from '../../ai/testModelServer';
import { makeEmail, makeNumberedEmail } from '../../workspace/testFixtures';
import type { Email, Task } from '../../workspace/types';
import { sampleNote } from '../SampleNote';
import { clipNotice, shownTextLimit, showWholeLabel } from './bodyClip';
import ReaderPane, { noModelNotice, testedAtOnceLength, type ReaderPaneProps } from './ReaderPane';
import {
  draftNotInsertedNotice,
  insertBelowLabel,
  keptNotice,
  polishNotInsertedNotice,
} from './replyNotices';

// No server listens on port 9 of the loopback: every AI call answers with its canned
// content, without the 650 ms wait.
const offline = { ...defaultAiConfig, host: 'http://127.0.0.1:9' };

beforeEach(() => setAiClock({ setTimeout: (fn, ms) => setTimeout(fn, ms === 650 ? 0 : ms) }));
afterEach(() => setAiClock());

function pane(email: Email | null, extra: Partial<ReaderPaneProps> = {}) {
  const props: ReaderPaneProps = {
    darkMode: true,
    email,
    templates: [],
    ollamaConfig: offline,
    onOpenFullComposer: vi.fn(),
    onForward: vi.fn(),
    onSendQuickReply: vi.fn(),
    onAddTask: vi.fn(),
    onConfirmReadReceipt: vi.fn(),
    onMoveToJunk: vi.fn(),
    onDeleteEmail: vi.fn(),
    contacts: [],
    openUrl: vi.fn(async () => true),
    ...extra,
  };
  const view = render(<ReaderPane {...props} />);
  const show = (next: Email | null) => view.rerender(<ReaderPane {...props} email={next} />);
  return { props, show, ...view };
}

const windowHeight = (height: number) =>
  act(() => {
    window.innerHeight = height;
    window.dispatchEvent(new Event('resize'));
  });
const tall = window.innerHeight;

const box = () => screen.getByLabelText('Quick reply') as HTMLTextAreaElement;
// The user turns to the reply box; its controls show from then on.
const turnToReply = () => act(() => box().focus());

describe('ReaderPane', () => {
  it('shows the empty state without a message', () => {
    pane(null);
    expect(screen.getByText('No message selected')).toBeInTheDocument();
    expect(
      screen.getByText('Select an email from the list to preview the conversation.'),
    ).toBeInTheDocument();
  });

  it('keeps each message its own reply and sends it to that message with Ctrl+Enter', () => {
    const a = makeNumberedEmail('a');
    const b = makeNumberedEmail('b');
    const { props, show } = pane(a);
    fireEvent.change(box(), { target: { value: 'Reply meant for a' } });
    show(b);
    expect(box().value).toBe('');
    fireEvent.keyDown(box(), { key: 'Enter', ctrlKey: true });
    expect(props.onSendQuickReply).not.toHaveBeenCalled();
    show(a);
    expect(box().value).toBe('Reply meant for a');
    fireEvent.keyDown(box(), { key: 'Enter', ctrlKey: true });
    expect(props.onSendQuickReply).toHaveBeenCalledExactlyOnceWith(a, 'Reply meant for a');
    expect(box().value).toBe('');
  });

  it('polishing without a model keeps the typed text and says so', async () => {
    const { props } = pane(makeEmail());
    const typed = 'first line\nsecond\nthird\nfourth and more';
    fireEvent.change(box(), { target: { value: typed } });
    fireEvent.click(screen.getByText('Draft with Ollama'));
    fireEvent.click(screen.getByText('✂️ Make 50% More Concise'));
    expect(await screen.findByText(noModelNotice)).toBeInTheDocument();
    expect(box().value).toBe(typed);
    expect(screen.getByText('Draft with Ollama')).toBeEnabled();
    expect(props.onSendQuickReply).not.toHaveBeenCalled();
  });

  it('a tone draft without a model fills an empty box but never replaces typed text', async () => {
    pane(makeEmail({ from: { name: 'Ann Lee', email: 'ann@x.test' } }));
    turnToReply();
    fireEvent.click(screen.getByText('Draft with Ollama'));
    fireEvent.click(screen.getByText('Concise (2-3 sentences)'));
    await waitFor(() => expect(box().value).toMatch(/^Hi Ann,\n\nThanks for sending this over/));
    expect(screen.getByRole('status').textContent).toBe(sampleNote);
    fireEvent.change(box(), { target: { value: 'my own words' } });
    fireEvent.click(screen.getByText('Draft with Ollama'));
    fireEvent.click(screen.getByText('Friendly & Appreciative'));
    expect(await screen.findByText(noModelNotice)).toBeInTheDocument();
    expect(box().value).toBe('my own words');
  });

  describe('answers that arrive while the user types', () => {
    const standIns = modelStandIns();
    /** A model whose answer waits until the test lets it go. */
    const heldModel = async (content: string) => {
      let release = () => undefined as void;
      const released = new Promise<void>((resolve) => (release = resolve));
      const handler: StandInHandler = (req, res) =>
        void released.then(() => answerJson({ message: { content }, eval_count: 5 })(req, res));
      const host = await standIns.start(handler);
      return { config: { ...offline, host }, release };
    };

    it('a tone draft never replaces words typed while it was written; it is offered', async () => {
      const model = await heldModel('Dear Ann, the model draft.');
      pane(makeEmail(), { ollamaConfig: model.config });
      turnToReply();
      fireEvent.click(screen.getByText('Draft with Ollama'));
      fireEvent.click(screen.getByText('Concise (2-3 sentences)'));
      fireEvent.change(box(), { target: { value: 'my own words' } });
      model.release();
      expect(await screen.findByText(draftNotInsertedNotice)).toBeInTheDocument();
      expect(box().value).toBe('my own words');
      // Typing on keeps the offer; taking it puts the draft below the typed words.
      fireEvent.change(box(), { target: { value: 'my own words, more' } });
      fireEvent.click(screen.getByText(insertBelowLabel));
      expect(box().value).toBe('my own words, more\n\nDear Ann, the model draft.');
      expect(screen.queryByText(draftNotInsertedNotice)).toBeNull();
    });

    it('a polish never replaces words typed while it was polished; Dismiss drops it', async () => {
      const model = await heldModel('Polished.');
      pane(makeEmail(), { ollamaConfig: model.config });
      fireEvent.change(box(), { target: { value: 'rough' } });
      fireEvent.click(screen.getByText('Draft with Ollama'));
      fireEvent.click(screen.getByText('✨ Enhance Phrasing & Clarity'));
      fireEvent.change(box(), { target: { value: 'rough, and more' } });
      model.release();
      expect(await screen.findByText(polishNotInsertedNotice)).toBeInTheDocument();
      fireEvent.click(screen.getByText('Dismiss'));
      expect(screen.queryByText(polishNotInsertedNotice)).toBeNull();
      expect(box().value).toBe('rough, and more');
    });

    it('sample text never replaces words typed before it arrived', async () => {
      pane(makeEmail());
      turnToReply();
      fireEvent.click(screen.getByText('Draft with Ollama'));
      fireEvent.click(screen.getByText('Friendly & Appreciative'));
      fireEvent.change(box(), { target: { value: 'typed at once' } });
      expect(await screen.findByText(noModelNotice)).toBeInTheDocument();
      expect(box().value).toBe('typed at once');
      expect(screen.queryByText(insertBelowLabel)).toBeNull();
    });

    it('an empty answer keeps the typed text and says the model gave no text', async () => {
      const host = await standIns.start(answerJson({ message: { content: '' } }));
      pane(makeEmail(), { ollamaConfig: { ...offline, host } });
      fireEvent.change(box(), { target: { value: 'mine' } });
      fireEvent.click(screen.getByText('Draft with Ollama'));
      fireEvent.click(screen.getByText('✂️ Make 50% More Concise'));
      expect(await screen.findByText(keptNotice('no-text'))).toBeInTheDocument();
      expect(keptNotice('no-text')).toBe('The model gave no text: your draft is unchanged.');
      expect(box().value).toBe('mine');
    });

    it('a summary the model gave no text for is sample text, and its items are no tasks', async () => {
      const host = await standIns.start(answerJson({ unexpected: true }));
      const { props } = pane(makeEmail({ subject: 'Budget' }), {
        ollamaConfig: { ...offline, host },
      });
      fireEvent.click(screen.getByText('Summarize'));
      const summary = await screen.findByRole('region', { name: 'Summary' });
      expect(within(summary).getByTestId('ai-sample-note').textContent).toContain(
        'The model gave no text — sample text',
      );
      expect(summary.textContent).not.toContain('tok/s');
      expect(within(summary).getAllByRole('listitem')).toHaveLength(2);
      expect(within(summary).queryByText('Add Task')).toBeNull();
      expect(props.onAddTask).not.toHaveBeenCalled();
    });

    it('a summary stays across selections; its tasks belong to the message it was made for', async () => {
      const host = await standIns.start(
        answerJson({
          message: { content: 'Budget due.\n- Review details in "Budget"\n- Call Bo' },
        }),
      );
      const first = makeEmail({ id: 'm1', accountId: 'acc-first', subject: 'Budget' });
      const second = makeEmail({ id: 'm2', accountId: 'acc-second', subject: 'Other' });
      const { props, show } = pane(first, { ollamaConfig: { ...offline, host } });
      fireEvent.click(screen.getByText('Summarize'));
      await screen.findByText('Ollama Thread Executive Summary');
      show(second);
      expect(screen.getByText('Hide Summary')).toBeInTheDocument();
      const [addFirst] = screen.getAllByText('Add Task');
      fireEvent.click(addFirst);
      const task = vi.mocked(props.onAddTask!).mock.calls[0][0] as Task;
      expect(task).toMatchObject({
        title: 'Review details in "Budget"',
        accountId: 'acc-first',
        listName: 'Ollama Action Items',
        priority: 'medium',
        completed: false,
      });
      expect(task.dueDate).toMatch(/^\d{4}-\d{2}-\d{2}$/);
      expect(screen.getByText('Added to Tasks').closest('button')).toBeDisabled();
      fireEvent.click(screen.getByText('Hide Summary'));
      expect(screen.queryByText('Ollama Thread Executive Summary')).toBeNull();
    });
  });

  describe('the summary is credited only to a model that answered', () => {
    const standIns = modelStandIns();
    const summaryBox = async () => {
      fireEvent.click(screen.getByText('Summarize'));
      await screen.findByText('Ollama Thread Executive Summary');
      return screen.getByRole('region', { name: 'Summary' });
    };

    it('a canned summary says it is sample text, with no model or speed', async () => {
      pane(makeEmail({ subject: 'Budget' }));
      const summary = await summaryBox();
      expect(within(summary).getByTestId('ai-sample-note').textContent).toContain(sampleNote);
      expect(summary.textContent).not.toContain(offline.selectedModel);
      expect(summary.textContent).not.toContain('tok/s');
    });

    it("a model's summary keeps its model and speed", async () => {
      const host = await standIns.start(
        answerJson({ message: { content: 'The budget is due Friday.' }, eval_count: 40 }),
      );
      pane(makeEmail({ subject: 'Budget' }), { ollamaConfig: { ...offline, host } });
      const summary = await summaryBox();
      expect(within(summary).queryByTestId('ai-sample-note')).toBeNull();
      expect(summary.textContent).toContain(offline.selectedModel);
      expect(summary.textContent).toMatch(/[\d.]+ tok\/s/);
      expect(summary.textContent).not.toContain(sampleNote);
    });
  });

  describe('in a short window the summary folds into one line', () => {
    afterEach(() => windowHeight(tall));
    const summaryRegion = () => screen.getByRole('region', { name: 'Summary' });
    const isFolded = () => summaryRegion().dataset.folded === 'true';

    it('folded, it keeps its text and credit; "Show more" and "Show less" flip it', async () => {
      windowHeight(600);
      pane(makeEmail({ subject: 'Budget', from: { name: 'Ann Lee', email: 'ann@x.test' } }));
      fireEvent.click(screen.getByText('Summarize'));
      await screen.findByText('Show more');
      expect(isFolded()).toBe(true);
      expect(summaryRegion().textContent).toContain(
        'Sender Ann Lee communicated regarding "Budget".',
      );
      expect(within(summaryRegion()).getByTestId('ai-sample-note')).toBeInTheDocument();
      expect(screen.queryByText('Add Task')).toBeNull();

      fireEvent.click(screen.getByText('Show more'));
      expect(isFolded()).toBe(false);
      expect(within(summaryRegion()).getByText('Key Action Items Extracted:')).toBeInTheDocument();
      expect(within(summaryRegion()).getByTestId('ai-sample-note')).toBeInTheDocument();
      // Sample items are shown, never offered as tasks.
      expect(within(summaryRegion()).getAllByRole('listitem')).toHaveLength(2);
      expect(screen.queryByText('Add Task')).toBeNull();

      fireEvent.click(screen.getByText('Show less'));
      expect(isFolded()).toBe(true);
      // "Hide Summary" still removes it, folded or not.
      fireEvent.click(screen.getByText('Hide Summary'));
      expect(screen.queryByRole('region', { name: 'Summary' })).toBeNull();
    });

    it("follows the window's height until the user chooses; a new summary follows it again", async () => {
      pane(makeEmail({ subject: 'Budget' }));
      fireEvent.click(screen.getByText('Summarize'));
      await screen.findByText('Ollama Thread Executive Summary');
      expect(isFolded()).toBe(false);
      windowHeight(600);
      expect(isFolded()).toBe(true);
      fireEvent.click(screen.getByText('Show more'));
      windowHeight(650);
      expect(isFolded()).toBe(false);
      windowHeight(tall);
      fireEvent.click(screen.getByText('Show less'));
      expect(isFolded()).toBe(true);

      fireEvent.click(screen.getByText('Hide Summary'));
      fireEvent.click(screen.getByText('Summarize'));
      await screen.findByText('Ollama Thread Executive Summary');
      expect(isFolded()).toBe(false);
    });
  });

  it('Unsubscribe opens the decoded link and marks it for five seconds', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    try {
      const html = '<p>News</p><a href="https://list.test/unsubscribe?u=42&amp;list=7">Leave</a>';
      const { props } = pane(makeEmail({ bodyHtml: html }));
      const button = screen.getByTitle(
        'Open unsubscribe page: https://list.test/unsubscribe?u=42&list=7',
      );
      await act(async () => fireEvent.click(button));
      expect(props.openUrl).toHaveBeenCalledExactlyOnceWith(
        'https://list.test/unsubscribe?u=42&list=7',
      );
      expect(screen.getByText('Unsubscribed ✓')).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(5000));
      expect(screen.queryByText('Unsubscribed ✓')).toBeNull();
      expect(props.onMoveToJunk).not.toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['selected', true],
    ['shown first', false],
  ])('a body of megabytes %s is still tested whole for its link and words', async (_, first) => {
    const filler = 'x'.repeat(testedAtOnceLength);
    const linked = makeEmail({
      id: 'big',
      bodyHtml: filler + '<a href="https://list.test/unsubscribe?u=1">Leave</a>',
    });
    const worded = makeEmail({ id: 'big2', bodyHtml: '', bodyText: filler + ' newsletter' });
    const { show } = pane(first ? makeNumberedEmail('a') : linked);
    if (first) show(linked);
    expect(
      await screen.findByTitle('Open unsubscribe page: https://list.test/unsubscribe?u=1'),
    ).toBeInTheDocument();
    show(worded);
    expect(await screen.findByTitle('Unsubscribe / Block this sender')).toBeInTheDocument();
    show(makeEmail({ id: 'big3', bodyHtml: '', bodyText: filler }));
    await waitFor(() => expect(screen.queryByTitle(/^Unsubscribe|^Open unsubscribe/)).toBeNull());
  });

  it('shows a stored record that lacks its body fields', () => {
    const bare = makeEmail({ subject: 'Bare record' });
    pane({ ...bare, bodyHtml: undefined, bodyText: undefined } as unknown as Email);
    expect(screen.getByText('Bare record')).toBeInTheDocument();
    expect(screen.queryByTitle(/^Unsubscribe|^Open unsubscribe/)).toBeNull();
  });

  it('Unsubscribe on a promotions message without a link moves it to junk and blocks', () => {
    const { props } = pane(makeEmail({ id: 'p1', category: 'promotions' }));
    fireEvent.click(screen.getByTitle('Unsubscribe / Block this sender'));
    expect(props.onMoveToJunk).toHaveBeenCalledExactlyOnceWith('p1', true);
  });

  it('a thread of three opens with only the third unfolded', () => {
    const from = { name: 'Bo', email: 'bo@x.test' };
    const threadMessages = ['one', 'two', 'three'].map((id) => ({
      id,
      from,
      snippet: 'snippet ' + id,
      date: '2026-10-14T10:00:00Z',
      bodyHtml: '<p>' + id + '</p>',
    }));
    pane(makeEmail({ threadMessages }));
    const cards = screen.getAllByTestId('thread-card');
    expect(cards.map((c) => c.querySelector('iframe') !== null)).toEqual([false, false, true]);
    fireEvent.click(within(cards[2]).getByRole('button'));
    expect(cards[2].querySelector('iframe')).toBeNull();
    expect(screen.queryByText('HTML')).toBeNull();
  });

  describe('a body too large to lay out at once', () => {
    const long = 'word '.repeat(shownTextLimit / 5) + 'END-OF-BODY';
    const frameDoc = () => document.querySelector('iframe')?.getAttribute('srcdoc') ?? '';
    const preText = () => document.querySelector('pre')?.textContent ?? '';

    it('shows the HTML beginning with a notice until the whole is asked for', () => {
      const { show } = pane(makeEmail({ id: 'big', bodyHtml: '<div>' + long + '</div>' }));
      expect(screen.getByRole('status')).toHaveTextContent(clipNotice(long.length + 11));
      expect(frameDoc()).toContain('word word');
      expect(frameDoc()).not.toContain('END-OF-BODY');
      fireEvent.click(screen.getByRole('button', { name: showWholeLabel }));
      expect(frameDoc()).toContain('END-OF-BODY</div>');
      expect(screen.queryByRole('status')).toBeNull();
      // The choice belongs to that message: another large one starts clipped again.
      show(makeEmail({ id: 'other', bodyHtml: long }));
      expect(screen.getByRole('status')).toBeInTheDocument();
      expect(frameDoc()).not.toContain('END-OF-BODY');
    });

    it('clips the plain text view the same way', () => {
      pane(makeEmail({ bodyText: long }));
      fireEvent.click(screen.getByTitle('View raw plain text'));
      expect(preText()).toHaveLength(shownTextLimit);
      expect(screen.getByRole('status')).toBeInTheDocument();
      fireEvent.click(screen.getByRole('button', { name: showWholeLabel }));
      expect(preText()).toBe(long);
    });

    it('shows a small body whole, without a notice', () => {
      pane(makeEmail({ bodyHtml: '<p>short</p>' }));
      expect(frameDoc()).toContain('<p>short</p>');
      expect(screen.queryByRole('status')).toBeNull();
    });

    it('clips an unfolded thread card', () => {
      const from = { name: 'Bo', email: 'bo@x.test' };
      const date = '2026-10-14T10:00:00Z';
      pane(
        makeEmail({
          threadMessages: [{ id: 't1', from, snippet: 's', date, bodyHtml: long }],
        }),
      );
      const card = screen.getByTestId('thread-card');
      expect(within(card).getByRole('status')).toBeInTheDocument();
      expect(frameDoc()).not.toContain('END-OF-BODY');
      fireEvent.click(within(card).getByRole('button', { name: showWholeLabel }));
      expect(frameDoc()).toContain('END-OF-BODY');
    });
  });

  it.each([
    ['pending', true],
    ['declined', false],
  ])('a %s read receipt offers the simulation: %s', (status, offered) => {
    pane(makeEmail({ readReceipt: { requested: true, status, recipientEmail: 'r@x.test' } }));
    expect(screen.queryByText('Simulate Recipient Read') !== null).toBe(offered);
    expect(screen.getByText('Disposition-Notification-To')).toBeInTheDocument();
  });

  it('names the first hundred of a million recipients and how many more', () => {
    const to = Array.from({ length: 1_000_000 }, (_, i) => `r${i}@x.test`);
    pane(makeEmail({ to }));
    const line = screen.getByText(/^To: r0@x\.test, /);
    expect(line.textContent).toMatch(/, r99@x\.test and 999,900 more$/);
    expect(line.title).toBe(line.textContent!.slice('To: '.length));
  });

  it('the reply box shows its three lines and buttons in a window of ordinary height', () => {
    pane(makeEmail({ subject: 'Plans' }));
    expect(box().rows).toBe(3);
    for (const label of ['Draft with Ollama', 'Template', 'Full Composer', 'Send Quick Reply'])
      expect(screen.getByText(label)).toBeInTheDocument();
    act(() => box().focus());
    act(() => box().blur());
    expect(box().rows).toBe(3);
  });

  it('in a short window the reply box is one line until the user turns to it, and folds again left empty', () => {
    windowHeight(600);
    onTestFinished(() => windowHeight(tall));
    pane(makeEmail({ subject: 'Plans' }));
    expect(box().rows).toBe(1);
    expect(screen.queryByText('Send Quick Reply')).toBeNull();
    turnToReply();
    expect(box().rows).toBe(3);
    expect(screen.getByText('Draft with Ollama')).toBeInTheDocument();
    expect(screen.getByText('Send Quick Reply')).toBeInTheDocument();
    // Focus moving to its own buttons keeps it open; leaving it folds it while empty.
    act(() => screen.getByText('Full Composer').closest('button')!.focus());
    expect(box().rows).toBe(3);
    act(() => (document.activeElement as HTMLElement).blur());
    expect(box().rows).toBe(1);
    fireEvent.change(box(), { target: { value: 'half a reply' } });
    expect(box().rows).toBe(3);
  });

  it('Escape closes an open menu; a template fills the reply and focuses it', async () => {
    const template = {
      id: 't1',
      title: 'Thanks',
      category: 'General',
      shortcut: '',
      subject: 'Re: {{subject}}',
      body: 'Thanks {{name}} for {{subject}}. {{my_name}}',
    };
    pane(makeEmail({ from: { name: 'Ann Lee', email: 'a@x.test' }, subject: 'Plans' }), {
      templates: [template],
    });
    turnToReply();
    fireEvent.click(screen.getByText('Template'));
    expect(screen.getByText('Quick Templates')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByText('Quick Templates')).toBeNull();
    fireEvent.click(screen.getByText('Template'));
    fireEvent.click(screen.getByText('Thanks'));
    expect(box().value).toMatch(/^Thanks Ann for Plans\. /);
    await waitFor(() => expect(document.activeElement).toBe(box()));
  });
});
