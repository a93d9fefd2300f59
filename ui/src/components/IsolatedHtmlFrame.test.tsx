import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { IsolatedHtmlFrame, frameDocument } from './IsolatedHtmlFrame';

// jsdom renders no frames; the browser check in e2e/frame-isolation.mjs proves the
// isolation itself. These pin the frame's attributes and document.
describe('IsolatedHtmlFrame', () => {
  it('grants same-origin and clicked links, never scripts or forms, and never inserts the HTML into the page', () => {
    const html = '<p id="inside">Hi</p><script>window.parent.pwned = 1</script>';
    render(<IsolatedHtmlFrame html={html} />);
    const frame = screen.getByTitle('Message content') as HTMLIFrameElement;
    expect(frame.tagName).toBe('IFRAME');
    expect(frame.getAttribute('sandbox')?.split(' ').sort()).toEqual([
      'allow-popups',
      'allow-same-origin',
      'allow-top-navigation-by-user-activation',
    ]);
    expect(frame.getAttribute('srcdoc')).toContain(html);
    expect(document.getElementById('inside')).toBeNull();
    expect(document.querySelector('script')).toBeNull();
    expect(frame).toHaveStyle({ width: '100%', height: '24px' });
  });

  it.each([
    [false, '#0f172a', '#2563eb', 'light'],
    [true, '#f1f5f9', '#60a5fa', 'dark'],
  ])('writes the base rules for dark mode %s', (dark, text, link, scheme) => {
    const doc = frameDocument('plain & simple', dark);
    // A click stays a navigation of the frame itself, which the native side catches.
    expect(doc).not.toContain('<base');
    expect(doc).toContain("connect-src 'none'");
    expect(doc).toContain("script-src 'none'");
    expect(doc).toContain("form-action 'none'");
    expect(doc).toContain('color:' + text);
    expect(doc).toContain('a{color:' + link);
    expect(doc).toContain('color-scheme:' + scheme);
    expect(doc).toContain('html{background:transparent;}');
    expect(doc.endsWith('<body class="email-rendered-body">plain & simple</body></html>')).toBe(
      true,
    );
  });

  it.each([false, true])(
    'puts authored HTML on a white sheet with dark text, dark mode %s',
    (dark) => {
      const doc = frameDocument('<p style="color:#111">Hi</p>', dark, true);
      expect(doc).toContain('color-scheme:light');
      expect(doc).toContain('html{background:#ffffff;');
      expect(doc).toContain('color:#0f172a');
      expect(doc).toContain('a{color:#2563eb');
      expect(doc).not.toContain('#f1f5f9');
    },
  );
});
