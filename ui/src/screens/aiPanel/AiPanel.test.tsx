import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultAiConfig } from '../../ai/providers';
import { answerJson, modelStandIns, offlineAiConfig } from '../../ai/testModelServer';
import { makeEmail } from '../../workspace/testFixtures';
import AiPanel, { type AiPanelProps } from './AiPanel';
import { sampleNote } from '../SampleNote';
import { insertSampleLabel } from './panelTexts';

const baseProps: AiPanelProps = {
  darkMode: true,
  selectedEmail: null,
  contacts: [],
  events: [],
  tasks: [],
  templates: [],
  ollamaConfig: defaultAiConfig,
  onSelectOllamaModel: () => {},
  onOpenOllamaSettings: () => {},
  onInsertReplyText: () => {},
  onAddTask: () => {},
  isOpen: true,
  onToggleOpen: () => {},
};

afterEach(() => vi.unstubAllGlobals());

describe('answers when no model answered', () => {
  const offline = offlineAiConfig;
  const email = makeEmail({
    subject: 'Launch plan',
    from: { name: 'Ada Sender', email: 'ada@x.test' },
  });
  const standIns = modelStandIns();

  const lastAnswer = () => {
    const answers = screen.getAllByTestId('ai-answer');
    return answers[answers.length - 1];
  };
  const answerCount = () => screen.getAllByTestId('ai-answer').length;

  it.each([
    [
      'a chat answer',
      () => {
        fireEvent.change(screen.getByLabelText(/^Ask /), { target: { value: 'Anyone there?' } });
        fireEvent.click(screen.getByTitle('Send'));
      },
    ],
    ['a summary', () => fireEvent.click(screen.getByText('Summarize'))],
    ['extracted tasks', () => fireEvent.click(screen.getByText('Extract Tasks'))],
    ['a friendly draft', () => fireEvent.click(screen.getByText('Friendly'))],
  ])('%s says it is sample text, credited to no model or speed', async (name, act) => {
    const onInsertReplyText = vi.fn();
    render(
      <AiPanel
        {...baseProps}
        ollamaConfig={offline}
        selectedEmail={email}
        onInsertReplyText={onInsertReplyText}
      />,
    );
    act();
    await waitFor(() => expect(answerCount()).toBe(2), { timeout: 5000 });
    const answer = lastAnswer();
    expect(within(answer).getByTestId('ai-sample-note').textContent).toContain(sampleNote);
    expect(answer.textContent).not.toContain('tok/s');
    expect(answer.textContent).not.toContain(offline.selectedModel + ' ·');
    // A canned reply is offered only as what it is.
    const insert = within(answer).queryByRole('button');
    if (insert) {
      expect(insert.textContent).toContain(insertSampleLabel);
      fireEvent.click(insert);
      expect(onInsertReplyText).toHaveBeenCalledWith(expect.stringContaining('Ada'));
    }
    expect(insert !== null).toBe(name === 'a friendly draft');
  });

  it("a model's answer is credited to it with its speed, and its draft inserted as a reply", async () => {
    const host = await standIns.start(
      answerJson({ message: { content: 'Hi Ada, fine.' }, eval_count: 40 }),
    );
    const live = { ...offline, host };
    render(<AiPanel {...baseProps} ollamaConfig={live} selectedEmail={email} />);
    fireEvent.click(screen.getByText('Friendly'));
    await waitFor(() => expect(answerCount()).toBe(2), { timeout: 5000 });
    const answer = lastAnswer();
    expect(within(answer).queryByTestId('ai-sample-note')).toBeNull();
    expect(answer.textContent).toMatch(new RegExp(live.selectedModel + ' · [\\d.]+ tok/s'));
    expect(within(answer).getByRole('button').textContent).toBe(' Insert into Reply');
  });

  it.each<[string, () => Promise<typeof offline>, string[]]>([
    ['no model', async () => offline, []],
    [
      'a model that gives no text',
      async () => ({ ...offline, host: await standIns.start(answerJson({ message: {} })) }),
      [],
    ],
    [
      'a model',
      async () => ({
        ...offline,
        host: await standIns.start(answerJson({ message: { content: 'Sum\n- Book room' } })),
      }),
      ['Book room'],
    ],
  ])('Extract Tasks with %s saves only what a model wrote', async (_n, config, saved) => {
    const onAddTask = vi.fn();
    render(
      <AiPanel
        {...baseProps}
        ollamaConfig={await config()}
        selectedEmail={email}
        onAddTask={onAddTask}
      />,
    );
    fireEvent.click(screen.getByText('Extract Tasks'));
    await waitFor(() => expect(answerCount()).toBe(2), { timeout: 5000 });
    expect(onAddTask.mock.calls.map(([task]) => task.title)).toStrictEqual(saved);
    expect(lastAnswer().textContent).toContain(
      saved.length === 0 ? 'No tasks were saved.' : 'Extracted and synchronized 1 action item',
    );
  });

  it('the greeting names the model in use, also after the start-up probe picked another', () => {
    const { rerender } = render(<AiPanel {...baseProps} ollamaConfig={offline} />);
    expect(screen.getAllByTestId('ai-answer')[0].textContent).toContain(offline.selectedModel);
    rerender(<AiPanel {...baseProps} ollamaConfig={{ ...offline, selectedModel: 'standin:8b' }} />);
    const greeting = screen.getAllByTestId('ai-answer')[0].textContent;
    expect(greeting).toContain('(standin:8b on');
    expect(greeting).not.toContain(offline.selectedModel);
  });
});
