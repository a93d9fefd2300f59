import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './App';
import './index.css';
import { readStoredWorkspaceEarly } from './workspace/load';

// The stored workspace is on its way while the first render runs.
readStoredWorkspaceEarly();

// Dark at every start; App switches the class when the user changes theme.
document.documentElement.classList.add('dark');

// The faces the first screen shows. Until they are there, styling the page makes the
// engine look up every family of the font stacks that the system lacks, which made the
// first frame about 150 ms later; with them there it takes the first family at once, and
// the first frame shows the real fonts. They come from the page itself, so this is a few
// milliseconds; a face that does not come within the limit is not waited for.
const firstFaces = [400, 500, 600, 700].map((w) => `${w} 1em "Plus Jakarta Sans"`);
firstFaces.push('400 1em "JetBrains Mono"');
const fontWaitMs = 500;

function render() {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

const fonts = typeof document.fonts?.load === 'function' ? document.fonts : null;
if (fonts) {
  const limit = new Promise((done) => setTimeout(done, fontWaitMs));
  void Promise.race([Promise.allSettled(firstFaces.map((f) => fonts.load(f))), limit]).then(render);
} else {
  render();
}
