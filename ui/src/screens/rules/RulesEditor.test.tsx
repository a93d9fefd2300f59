import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Rule } from '../../workspace/types';
import RulesEditor from './RulesEditor';

const unread: Rule = {
  id: 'rule-1',
  name: 'Newsletters unread',
  enabled: true,
  matchType: 'any',
  conditions: { senderContains: 'news' },
  actions: { markAsRead: false, star: true },
  matchCount: 0,
};

function renderEditor(rules: Rule[]) {
  const onSaveRule = vi.fn();
  render(
    <RulesEditor
      darkMode
      isOpen
      onClose={() => {}}
      rules={rules}
      emails={[]}
      onSaveRule={onSaveRule}
      onDeleteRule={() => {}}
      onToggleRule={() => {}}
      onRunRulesNow={() => {}}
    />,
  );
  return onSaveRule;
}

const chips = () => screen.queryAllByTestId('cleared-flag-chip').map((c) => c.textContent);

describe('the rules editor', () => {
  it('shows an explicit "mark as read: false" as a chip, in the list and in the form', () => {
    const onSaveRule = renderEditor([unread]);
    expect(screen.getByText('Mark as unread')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Edit Rule'));
    expect(chips()).toEqual(['Mark as unread']);
    expect(screen.getByLabelText('Mark as read')).not.toBeChecked();
    expect(screen.getByLabelText('Star conversation')).toBeChecked();
    fireEvent.click(screen.getByText('Save Automation Rule'));
    expect(onSaveRule).toHaveBeenLastCalledWith(
      expect.objectContaining({ actions: { markAsRead: false, star: true } }),
    );
  });

  it.each([
    [
      'removing the chip',
      () => fireEvent.click(screen.getByTitle('Remove "Mark as unread"')),
      { star: true },
    ],
    [
      'ticking "Mark as read"',
      () => fireEvent.click(screen.getByLabelText('Mark as read')),
      { markAsRead: true, star: true },
    ],
  ])('%s replaces the cleared flag', (_label, act, actions) => {
    const onSaveRule = renderEditor([unread]);
    fireEvent.click(screen.getByTitle('Edit Rule'));
    act();
    expect(chips()).toEqual([]);
    fireEvent.click(screen.getByText('Save Automation Rule'));
    expect(onSaveRule).toHaveBeenLastCalledWith(expect.objectContaining({ actions }));
  });

  it('no placeholder of the form suggests a list: each condition is one text', () => {
    renderEditor([]);
    fireEvent.click(screen.getByText('New Rule'));
    const placeholders = [...document.querySelectorAll('input[placeholder]')].map((i) =>
      i.getAttribute('placeholder'),
    );
    expect(placeholders.length).toBeGreaterThanOrEqual(5);
    for (const text of placeholders) expect(text).not.toContain(',');
  });
});
