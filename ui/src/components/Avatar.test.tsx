import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { faviconServiceBase } from '../settings';
import type { Contact } from '../workspace/types';
import { Avatar } from './Avatar';
import {
  avatarColor,
  avatarHash,
  avatarInitials,
  avatarPicture,
  faviconUrl,
  mailDomain,
} from './avatarRules';

const contact = (email: string, avatar?: string): Contact => ({
  id: 'c',
  name: 'C',
  email,
  category: 'Work',
  source: 'local',
  avatar,
});

describe('avatarColor', () => {
  it.each([
    ['abc', 96354, '#EA580C'],
    // A hash kept to 32 bits would give -1206291356 and another colour.
    ['abcdefg', 3088675940, '#2563EB'],
    ['', 0, '#2563EB'],
  ])('%j', (text, h, color) => {
    expect(avatarHash(text)).toBe(h);
    expect(avatarColor(text)).toBe(color);
  });

  it('stays exact for long texts', () => {
    const long = 'z'.repeat(100_000);
    expect(Number.isSafeInteger(avatarHash(long))).toBe(true);
    expect(avatarColor(long)).toMatch(/^#[0-9A-F]{6}$/);
  });
});

describe('avatarInitials', () => {
  it.each([
    ['Ann Marie Lee', 'x@y', 'AM'],
    ['  ann   lee ', 'x@y', 'AL'],
    ['ann', 'x@y', 'A'],
    ['', 'bob@y', 'B'],
    [undefined, 'bob@y', 'B'],
    ['carl@z.test', 'dave@z.test', 'D'],
    ['', '', '?'],
    ['', undefined, '?'],
    ['', '@host', ''],
  ])('%j %j', (name, email, expected) => {
    expect(avatarInitials(name, email)).toBe(expected);
  });
});

describe('picture choice', () => {
  it.each<[string, string, string | undefined, Contact[] | undefined, string | undefined]>([
    [
      'contact by trimmed, case-insensitive address',
      'Ann@Corp.test',
      'msg.png',
      [contact('  ann@corp.TEST ', 'c.png')],
      'c.png',
    ],
    [
      'first contact without a picture lends none',
      'ann@corp.test',
      'msg.png',
      [contact('ann@corp.test'), contact('ann@corp.test', 'late.png')],
      'msg.png',
    ],
    ['favicon for an organisation', 'a@Corp.Test', undefined, undefined, faviconUrl('corp.test')],
    ['no favicon for webmail', 'a@gmail.com', undefined, [], undefined],
    ['no favicon without a domain', 'nobody', undefined, [], undefined],
  ])('%s', (_n, email, own, contacts, expected) => {
    expect(avatarPicture(email, own, contacts)).toBe(expected);
  });

  it('builds the favicon address from the domain alone', () => {
    expect(mailDomain('a@ Sub.Corp.test @x')).toBe('sub.corp.test');
    expect(faviconUrl('corp.test')).toBe(
      faviconServiceBase + '/s2/favicons?domain=corp.test&sz=64',
    );
    expect(faviconUrl('x.test&sz=1')).not.toContain('&sz=1');
  });
});

describe('Avatar', () => {
  it('shows the initials disc with its colour and tooltip when there is no picture', () => {
    render(<Avatar name="Ann Lee" email="ann@gmail.com" size="lg" />);
    const disc = screen.getByText('AL');
    expect(disc).toHaveAttribute('title', 'Ann Lee <ann@gmail.com>');
    expect(disc).toHaveStyle({
      width: '44px',
      height: '44px',
      fontSize: '14px',
      backgroundColor: avatarColor('ann@gmail.com'),
    });
    expect(document.querySelector('img')).toBeNull();
  });

  it('colours by the name only when the address is empty, else "default"', () => {
    const { rerender } = render(<Avatar name="Solo" email="" />);
    expect(screen.getByText('S')).toHaveStyle({ backgroundColor: avatarColor('Solo') });
    rerender(<Avatar name="" email="" />);
    expect(screen.getByText('?')).toHaveStyle({
      backgroundColor: avatarColor('default'),
      width: '28px',
    });
  });

  it('shows a picture lazily and falls back to initials when it fails', () => {
    render(<Avatar name="" email="bo@corp.test" size="xs" />);
    const img = screen.getByRole('img');
    expect(img).toHaveAttribute('src', faviconUrl('corp.test'));
    expect(img).toHaveAttribute('loading', 'lazy');
    expect(img).toHaveAttribute('alt', 'bo@corp.test');
    expect(img.parentElement).toHaveStyle({
      width: '16px',
      backgroundColor: avatarColor('bo@corp.test') + '22',
    });
    fireEvent.error(img);
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByText('B')).toHaveAttribute('title', 'bo@corp.test <bo@corp.test>');
  });
});
