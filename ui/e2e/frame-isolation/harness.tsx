// A page that stands in for the application around one isolated frame: it holds a
// recording command bridge, a stored workspace and a title that hostile mail would
// like to change. "?mode=control" shows the same mail in a frame without a sandbox,
// to prove the payload really does its harm where nothing stops it.

import { createRoot } from 'react-dom/client';
import { IsolatedHtmlFrame } from '../../src/components/IsolatedHtmlFrame';

declare global {
  interface Window {
    bridgeCalls: unknown[];
    openedLinks: string[];
    setPaneWidth: (px: number) => void;
  }
}

window.bridgeCalls = [];
window.openedLinks = [];
window.__PENDREL_BRIDGE__ = {
  invoke: (cmd, args) => {
    window.bridgeCalls.push([cmd, args]);
    return Promise.resolve(true);
  },
};
window.localStorage.setItem('kestle_pendrel_workspace_v1', 'original');

// Everything a script in the mail would try: the bridge, the page, its storage.
const scripts =
  '<script>' +
  "parent.__PENDREL_BRIDGE__.invoke('save_workspace_state', { stateJson: 'pwned' });" +
  "parent.document.title = 'pwned';" +
  "localStorage.setItem('kestle_pendrel_workspace_v1', 'pwned');" +
  '</script>' +
  '<img src="data:," onerror="parent.document.title = \'pwned-by-handler\'">';

// Ways to move the page without a script.
const navigation =
  '<meta http-equiv="refresh" content="0;url=/evil-refresh">' +
  '<p><a id="top-link" href="/evil-top" target="_top">top</a> ' +
  '<a id="outside" href="http://127.0.0.1:9/outside">outside</a></p>' +
  '<form action="/evil-form" target="_top" method="get"><button id="submit">go</button></form>';

const text = '<p id="prose">' + 'Words that wrap when the pane narrows. '.repeat(60) + '</p>';
const tall = '<div style="height:1500px">tall</div>';

const mode = new URLSearchParams(window.location.search).get('mode');
const control = mode === 'control';
// Mail whose height follows the frame's own: sized naively, the frame would chase it.
const viewportSized = '<div style="height:100vh">screen-high</div><p>below</p>';
const pane = document.createElement('div');
pane.id = 'pane';
pane.style.width = '800px';
document.getElementById('root')!.appendChild(pane);
window.setPaneWidth = (px) => {
  pane.style.width = px + 'px';
};

createRoot(pane).render(
  control ? (
    <iframe title="control" srcDoc={scripts} />
  ) : (
    <IsolatedHtmlFrame
      title="isolated"
      html={mode === 'viewport' ? viewportSized : scripts + navigation + text + tall}
      onOpenLink={(url) => window.openedLinks.push(url)}
    />
  ),
);
