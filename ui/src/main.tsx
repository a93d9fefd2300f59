import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './App';
import './index.css';
import { readStoredWorkspaceEarly } from './workspace/load';

// The stored workspace is on its way while the first render runs.
readStoredWorkspaceEarly();

// Dark at every start; App switches the class when the user changes theme.
document.documentElement.classList.add('dark');

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
