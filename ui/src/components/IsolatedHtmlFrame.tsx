// Shows message and signature HTML in a frame of its own. The sandbox never grants
// scripts: no script of the mail runs at all, so it cannot reach the page, its storage
// or the command bridge, and without form rights it submits nothing. Same-origin is
// what lets the page read the frame's height (no script inside the frame is needed to
// size it) and catch link clicks, which it opens through the desktop instead of inside
// the frame. Where the parent's listener cannot run (a frame without scripts, in
// WebKitGTK), a click is a navigation, which the native side refuses and opens
// outside. Popups and top navigation on a user's click are granted so that links
// with a target ("_blank", "_top", a name) reach that same native decision too,
// instead of being dropped by the sandbox before anyone sees them; the native side
// never opens a window and never lets a click load anything in the view.

import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { openExternalUrl } from '../bridge/commands';
import { keepTextReadable, pageBackground } from './frameContrast';
import { returnFocusAfterClicks } from './frameFocus';
import { frameMarkup } from './frameMarkup';

export const frameSandbox =
  'allow-same-origin allow-popups allow-top-navigation-by-user-activation';

// Belt and braces behind the sandbox: even a browser that ignored it would run no
// script, plugin, nested frame or form from the message. Nothing is fetched either: a
// link's ping, a beacon, an image, a font or a style sheet from anywhere would tell the
// sender the message was read (and a favicon service asked for a sender's domain
// fetches from it). The frame would otherwise inherit the page's own rules, which
// allow images from that service. Images come only inside the mail (data:); the
// message's own style blocks and attributes stay.
export const framePolicy =
  "default-src 'none'; img-src data:; style-src 'unsafe-inline'; font-src data:; " +
  "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; " +
  "form-action 'none'; connect-src 'none'";

const sansStack =
  "'Plus Jakarta Sans', system-ui, -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, sans-serif";

/** The sheet authored HTML is drawn on, in both themes. */
export const paperColor = '#ffffff';

/**
 * The frame's whole document: our base rules, then the message HTML (frameMarkup).
 * On `paper` the HTML is shown as its author made it, on a white sheet (the frame's
 * own background, see IsolatedHtmlFrame) with dark default text whatever the app's
 * theme: mail is written for a light background and often sets dark colours of its
 * own. Otherwise (plain text) it follows the theme. The default colours, font and
 * margins weigh nothing (`:where`), so the author's own — `text`, `link` and `bgcolor`
 * on the body, style attributes and style blocks — win over them.
 */
export function frameDocument(html: string, darkMode: boolean, paper = false): string {
  const dark = darkMode && !paper;
  const scheme = dark ? 'dark' : 'light';
  const text = dark ? '#f1f5f9' : '#0f172a';
  const link = dark ? '#60a5fa' : '#2563eb';
  const head =
    '<meta charset="utf-8">' +
    '<meta http-equiv="Content-Security-Policy" content="' +
    framePolicy +
    '">' +
    '<style>:root{color-scheme:' +
    scheme +
    ';}:where(html,body){margin:0;padding:0;}' +
    // Transparent, so that a body background of the author's fills the whole sheet.
    'html{background:transparent;}' +
    (paper ? ':where(html){padding:12px 16px;}' : '') +
    // The frame grows to its content, so it never needs a scroll bar of its own; one
    // that came and went while measuring would change the width and so the height,
    // and the measuring would chase it for ever.
    'html{overflow-y:hidden;}' +
    // flow-root keeps a first child's top margin inside the body, so the measured
    // height holds it and the frame never scrolls by that margin.
    'body{display:flow-root;}' +
    ':where(html){color:' +
    text +
    ';}:where(body){font-family:' +
    sansStack +
    ';font-size:14px;line-height:1.6;overflow-wrap:anywhere;}' +
    // A body with a link colour of its own has the engine draw links in it.
    ':where(body:not([link]) a:any-link){color:' +
    link +
    ';}img{max-width:100%;height:auto;}</style>';
  return frameMarkup(html, head, 'email-rendered-body');
}

function contentHeight(doc: Document): number {
  const root = doc.documentElement;
  const body = doc.body;
  if (!root || !body) return 0;
  return Math.ceil(Math.max(root.offsetHeight, body.scrollHeight));
}

const openableLink = /^(https?:|mailto:)/i;

export interface IsolatedHtmlFrameProps {
  html: string;
  darkMode?: boolean;
  title?: string;
  className?: string;
  /** Height shown before the content is measured, and the least height after. */
  minHeight?: number;
  /** HTML as its author made it, on a white sheet in both themes (see frameDocument). */
  paper?: boolean;
  /** Opens a web or mail link clicked inside the frame. */
  onOpenLink?: (url: string) => void;
}

function openInDesktop(url: string) {
  openExternalUrl(url).catch(() => undefined);
}

export function IsolatedHtmlFrame({
  html,
  darkMode = false,
  title = 'Message content',
  className = '',
  minHeight = 24,
  paper = false,
  onOpenLink = openInDesktop,
}: IsolatedHtmlFrameProps) {
  const frameRef = useRef<HTMLIFrameElement>(null);
  const observerRef = useRef<ResizeObserver | null>(null);
  const openLinkRef = useRef(onOpenLink);
  const [height, setHeight] = useState(minHeight);

  useEffect(() => {
    openLinkRef.current = onOpenLink;
  }, [onOpenLink]);

  const onLoad = useCallback(() => {
    const doc = frameRef.current?.contentDocument;
    observerRef.current?.disconnect();
    observerRef.current = null;
    if (!doc || !doc.body) return;
    const frame = frameRef.current!;
    const measure = () => {
      // Measured with the frame's viewport at its least height: mail sized by the
      // viewport (100vh) would otherwise grow with every new height, and the frame would
      // chase it for ever. Padding fills the rest of the frame's box meanwhile, so the
      // page's layout and its scroll position never see a shorter frame; both writes
      // happen before the next paint.
      frame.style.paddingBottom = Math.max(0, frame.offsetHeight - minHeight) + 'px';
      const next = Math.max(minHeight, contentHeight(doc));
      frame.style.paddingBottom = '';
      setHeight(next);
    };
    // Before the first measure: a background given to a block changes no size.
    keepTextReadable(doc, pageBackground(frame));
    measure();
    if (typeof ResizeObserver !== 'undefined') {
      // Images that load late, or a narrower pane, change the height after load.
      const observer = new ResizeObserver(measure);
      observer.observe(doc.documentElement);
      observer.observe(doc.body);
      observerRef.current = observer;
    }
    doc.addEventListener('click', (event) => {
      const target = event.target as Element | null;
      const anchor = target?.closest?.('a[href]') as HTMLAnchorElement | null;
      if (!anchor) return;
      event.preventDefault();
      if (openableLink.test(anchor.href)) openLinkRef.current(anchor.href);
    });
  }, [minHeight]);

  useEffect(() => () => observerRef.current?.disconnect(), []);
  useEffect(() => (frameRef.current ? returnFocusAfterClicks(frameRef.current) : undefined), []);
  // Parsed once per message and theme, not at every new height.
  const srcDoc = useMemo(() => frameDocument(html, darkMode, paper), [html, darkMode, paper]);

  return (
    <iframe
      ref={frameRef}
      title={title}
      sandbox={frameSandbox}
      srcDoc={srcDoc}
      referrerPolicy="no-referrer"
      onLoad={onLoad}
      className={'block w-full border-0 ' + (paper ? 'rounded-lg ' : '') + className}
      // The same scheme inside and out keeps the frame's canvas transparent.
      style={{
        width: '100%',
        height,
        border: 0,
        boxSizing: 'border-box',
        colorScheme: darkMode && !paper ? 'dark' : 'light',
        background: paper ? paperColor : undefined,
      }}
    />
  );
}

export default IsolatedHtmlFrame;
