// A fault while drawing one screen stays in that screen: its place shows what went
// wrong, the rest of the window keeps working, and nothing of the workspace is lost,
// since every record lives in the root above the boundary, never in a screen.

import { Component, type ErrorInfo, type ReactNode } from 'react';
import { RotateCcw, TriangleAlert } from 'lucide-react';

export interface ScreenBoundaryProps {
  /** The screen, as the message names it ("The reader pane"). */
  name: string;
  darkMode: boolean;
  /** A change of this value draws the screen afresh (another message selected, say). */
  resetKey?: unknown;
  /** A dialog: the message floats above the page and offers to close it. */
  onClose?: () => void;
  /** A bar of the window: the message takes one line in its place. */
  strip?: boolean;
  children: ReactNode;
}

interface State {
  error: Error | null;
  resetKey: unknown;
}

export function faultText(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return String(error);
}

export default class ScreenBoundary extends Component<ScreenBoundaryProps, State> {
  state: State = { error: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(faultText(error)) };
  }

  static getDerivedStateFromProps(props: ScreenBoundaryProps, state: State): Partial<State> | null {
    if (Object.is(props.resetKey, state.resetKey)) return null;
    return { error: null, resetKey: props.resetKey };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    // Left in the page's console for whoever looks; the user sees the message.
    console.error(`${this.props.name} could not be drawn`, error, info.componentStack);
  }

  private retry = () => this.setState({ error: null });

  private close = () => {
    this.setState({ error: null });
    this.props.onClose?.();
  };

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    const { name, darkMode, onClose, strip } = this.props;
    const box = darkMode
      ? 'border-slate-700 bg-slate-900 text-slate-200'
      : 'border-slate-200 bg-white text-slate-700';
    if (strip)
      return (
        <div
          role="alert"
          data-testid="screen-fault"
          data-screen={name}
          className={`flex h-10 shrink-0 items-center gap-2 border-y px-4 text-xs ${box}`}
        >
          <TriangleAlert size={14} className="shrink-0 text-amber-500" />
          <span className="min-w-0 truncate">
            <b>{name} could not be drawn.</b> {faultText(error)}
          </span>
          <button
            type="button"
            onClick={this.retry}
            className="ml-auto flex shrink-0 items-center gap-1 rounded-md bg-blue-600 px-2 py-0.5 font-semibold text-white hover:bg-blue-500"
          >
            <RotateCcw size={12} /> Try again
          </button>
        </div>
      );
    const card = (
      <div
        role="alert"
        data-testid="screen-fault"
        data-screen={name}
        className={`flex max-w-md flex-col items-center gap-3 rounded-xl border p-5 text-center text-xs shadow-xl ${box}`}
      >
        <TriangleAlert size={20} className="text-amber-500" />
        <p className="text-sm font-semibold">{name} could not be drawn.</p>
        <p className="break-words opacity-80">{faultText(error)}</p>
        <p className="opacity-80">
          Your workspace is untouched and the rest of the window keeps working.
        </p>
        <button
          type="button"
          onClick={onClose ? this.close : this.retry}
          className="flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 font-semibold text-white hover:bg-blue-500"
        >
          {onClose ? (
            'Close'
          ) : (
            <>
              <RotateCcw size={12} /> Try again
            </>
          )}
        </button>
      </div>
    );
    if (onClose)
      return (
        <div className="fixed inset-0 z-[60] flex items-center justify-center bg-black/40 p-4">
          {card}
        </div>
      );
    return (
      <div className="flex min-h-0 min-w-0 flex-1 items-center justify-center overflow-auto p-4">
        {card}
      </div>
    );
  }
}
