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
    for (const rule of [
      "default-src 'none'",
      'img-src data:',
      "connect-src 'none'",
      "script-src 'none'",
      "form-action 'none'",
    ]) {
      expect(doc).toContain(rule);
    }
    // Defaults that weigh nothing, so the author's colours win.
    expect(doc).toContain(':where(html){color:' + text);
    expect(doc).toContain(':where(body:not([link]) a:any-link){color:' + link);
    expect(doc).toContain('color-scheme:' + scheme);
    expect(doc).toContain('html{background:transparent;}');
    expect(doc.endsWith('<body class="email-rendered-body">plain &amp; simple</body></html>')).toBe(
      true,
    );
  });

  it.each([false, true])(
    'puts authored HTML on a white sheet with dark text, dark mode %s',
    (dark) => {
      const doc = frameDocument('<p style="color:#111">Hi</p>', dark, true);
      expect(doc).toContain('color-scheme:light');
      expect(doc).toContain(':where(html){color:#0f172a');
      expect(doc).not.toContain('#f1f5f9');
      render(<IsolatedHtmlFrame html="<p>Hi</p>" darkMode={dark} paper />);
      expect(screen.getByTitle('Message content')).toHaveStyle({ background: '#ffffff' });
    },
  );

  it('keeps the author body attributes and removes every resource hint, wherever it stands', () => {
    const hints = [
      'preconnect',
      'dns-prefetch',
      'prefetch',
      'preload',
      'modulepreload',
      'prerender',
    ]
      .map((rel) => `<link rel="${rel}" href="https://${rel}.hint.example/">`)
      .join('');
    const doc = frameDocument(
      `<html><head>${hints}<style>p{color:red}</style></head>` +
        `<body bgcolor="#222" text="#eee" link="#9cf"><p>Hi</p><LINK REL="Preconnect" HREF="https://late.example/"></body></html>`,
      false,
      true,
    );
    const parsed = new DOMParser().parseFromString(doc, 'text/html');
    expect(parsed.querySelectorAll('link')).toHaveLength(0);
    expect(doc).not.toContain('hint.example');
    expect(doc).not.toContain('late.example');
    expect(parsed.body.getAttribute('bgcolor')).toBe('#222');
    expect(parsed.body.getAttribute('text')).toBe('#eee');
    expect(parsed.body.getAttribute('link')).toBe('#9cf');
    expect(parsed.body.classList.contains('email-rendered-body')).toBe(true);
    // Our rules first, the mail's own style after them.
    const heads = [...parsed.head.children].map((e) => e.tagName);
    expect(heads.slice(0, 3)).toEqual(['META', 'META', 'STYLE']);
    expect(parsed.head.lastElementChild?.textContent).toBe('p{color:red}');
  });
});
