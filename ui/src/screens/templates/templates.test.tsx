import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Template } from '../../workspace/types';
import TemplatesView, { type TemplatesViewProps } from './TemplatesView';
import { bodyExcerpt, groupTemplates, libraryFigures, templateFromForm } from './templateRules';

const t = (
  id: string,
  title: string,
  category: string,
  extra: Partial<Template> = {},
): Template => ({
  id,
  title,
  category,
  shortcut: '',
  subject: 'Subject ' + id,
  body: 'Body ' + id,
  ...extra,
});

const library = [
  t('1', 'Zeta', 'Support'),
  t('2', 'Alpha', 'Work', { body: 'Hello Team' }),
  t('3', 'Beta', 'Support', { subject: 'Weekly sync' }),
  t('4', 'Gamma', 'Custom'),
];

describe('template rules', () => {
  it('groups by first occurrence of the category and sorts each group by title', () => {
    expect(
      groupTemplates(library, '', 'all').map((g) => [g.category, g.templates.map((x) => x.title)]),
    ).toEqual([
      ['Support', ['Beta', 'Zeta']],
      ['Work', ['Alpha']],
      ['Custom', ['Gamma']],
    ]);
  });

  it.each([
    ['TEAM', ['2']],
    ['weekly', ['3']],
    ['zet', ['1']],
    ['Team ', []],
    ['Hello ', ['2']],
    ['sync', ['3']],
    ['Weekly ', ['3']],
  ])('the search %j is matched in title, subject and body ignoring case', (search, ids) => {
    const found = groupTemplates(library, search, 'all').flatMap((g) =>
      g.templates.map((x) => x.id),
    );
    expect(found).toEqual(ids);
  });

  it('filters by category', () => {
    expect(
      groupTemplates(library, '', 'Work').flatMap((g) => g.templates.map((x) => x.id)),
    ).toEqual(['2']);
  });

  it.each([
    ['x'.repeat(120), 'x'.repeat(120)],
    ['x'.repeat(121), 'x'.repeat(120) + '...'],
    ['a\nb\r\nc', 'a b c'],
  ])('the list shows an excerpt of the body', (body, shown) => {
    expect(bodyExcerpt(body)).toBe(shown);
  });

  it('counts every template and its distinct categories', () => {
    expect(libraryFigures(library)).toEqual({ count: 4, categories: 3 });
  });

  it('saves trimmed title, subject and shortcut, the body as typed; blank titles save nothing', () => {
    const now = new Date(1_700_000_000_000);
    const form = {
      title: ' T ',
      category: 'Work',
      subject: ' S ',
      body: ' b \n',
      shortcut: ' /x ',
    };
    expect(templateFromForm(form, null, now)).toStrictEqual({
      id: 'tmpl-1700000000000',
      title: 'T',
      category: 'Work',
      shortcut: '/x',
      subject: 'S',
      body: ' b \n',
    });
    expect(templateFromForm(form, library[0], now)?.id).toBe('1');
    expect(templateFromForm({ ...form, title: '  ' }, null, now)).toBeNull();
    expect(templateFromForm({ ...form, subject: '' }, null, now)).toBeNull();
  });
});

function view(templates: Template[] = library) {
  const props: TemplatesViewProps = {
    darkMode: false,
    templates,
    onAddTemplate: vi.fn(),
    onUpdateTemplate: vi.fn(),
    onDeleteTemplate: vi.fn(),
    onInsertTemplate: vi.fn(),
  };
  render(<TemplatesView {...props} />);
  return props;
}

describe('TemplatesView', () => {
  it('"New Template" after editing a Support template starts with category General', () => {
    view();
    fireEvent.click(screen.getAllByTitle('Edit')[0]);
    expect(screen.getByText('Edit Template')).toBeInTheDocument();
    expect(screen.getByLabelText('Category', { selector: 'form select' })).toHaveValue('Support');
    fireEvent.click(screen.getByText('Cancel'));
    fireEvent.click(screen.getByTitle('New template'));
    expect(screen.getByRole('heading', { name: 'New Template' })).toBeInTheDocument();
    expect(screen.getByLabelText('Category', { selector: 'form select' })).toHaveValue('General');
    expect(screen.getByPlaceholderText('Brief, descriptive name')).toHaveValue('');
  });

  it('creates a template from the form; an empty shortcut shows no chip', () => {
    const props = view([]);
    expect(screen.getByText('No templates found.')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('New template'));
    fireEvent.change(screen.getByPlaceholderText('Brief, descriptive name'), {
      target: { value: 'Hi' },
    });
    fireEvent.change(screen.getByPlaceholderText('e.g. Re: {{subject}}'), {
      target: { value: 'Re: {{subject}}' },
    });
    fireEvent.change(screen.getByPlaceholderText(/Use \{\{name\}\}/), {
      target: { value: 'Hello {{name}}' },
    });
    fireEvent.click(screen.getByText('Save Template'));
    expect(props.onAddTemplate).toHaveBeenCalledWith(
      expect.objectContaining({
        title: 'Hi',
        shortcut: '',
        category: 'General',
        body: 'Hello {{name}}',
      }),
    );
    expect(screen.queryByText('Save Template')).toBeNull();
  });

  it('Escape while the delete question is open cancels it without deleting', () => {
    const props = view();
    fireEvent.click(screen.getAllByTitle('Delete')[0]);
    expect(screen.getByText('Delete Template?')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByText('Delete Template?')).toBeNull();
    expect(props.onDeleteTemplate).not.toHaveBeenCalled();
    fireEvent.click(screen.getAllByTitle('Delete')[0]);
    fireEvent.click(screen.getByText('Delete Template'));
    expect(props.onDeleteTemplate).toHaveBeenCalledExactlyOnceWith('3');
  });

  it('preview inserts into the composer; a search without results offers to clear it', () => {
    const props = view();
    fireEvent.click(screen.getAllByTitle('Preview')[0]);
    const dialog = screen.getByRole('dialog', { name: 'Beta' });
    expect(within(dialog).getByText('Weekly sync')).toBeInTheDocument();
    fireEvent.click(within(dialog).getByText('Insert into Composer'));
    expect(props.onInsertTemplate).toHaveBeenCalledWith(library[2]);
    fireEvent.change(screen.getByPlaceholderText('Search templates...'), {
      target: { value: 'nothing' },
    });
    fireEvent.click(screen.getByText('Clear search'));
    expect(screen.getAllByTestId('template-entry')).toHaveLength(4);
    expect(screen.getByText('📄 4 templates across 3 categories')).toBeInTheDocument();
  });
});
