// The quick-reply box at the bottom of the reader: the reply text, AI drafting in five
// tones and polishing, the template menu, and the send controls. In a short window,
// until the user turns to it (focus inside it, a text, an open menu, a draft under way),
// it is one line high, so the message above keeps the room; its menus open above it.

import { Bot, FileText, Maximize2, Send, X } from 'lucide-react';
import { useState, type ReactNode, type RefObject } from 'react';
import type { ReplyTone, RewriteMode } from '../../ai/types';
import type { Template } from '../../workspace/types';
import { shortModelName } from './readerRules';
import { insertBelowLabel } from './replyNotices';

export const replyTones: { tone: ReplyTone; label: string }[] = [
  { tone: 'professional', label: 'Professional & Courteous' },
  { tone: 'concise', label: 'Concise (2-3 sentences)' },
  { tone: 'friendly', label: 'Friendly & Appreciative' },
  { tone: 'assertive', label: 'Assertive / Direct Deadlines' },
  { tone: 'technical', label: 'Technical / Engineering' },
];

export const polishModes: { mode: RewriteMode; label: string }[] = [
  { mode: 'improve', label: '✨ Enhance Phrasing & Clarity' },
  { mode: 'concise', label: '✂️ Make 50% More Concise' },
  { mode: 'proofread', label: '✓ Fix Grammar & Typos' },
];

export interface QuickReplyBoxProps {
  dark: boolean;
  text: string;
  onText: (text: string) => void;
  textareaRef: RefObject<HTMLTextAreaElement | null>;
  modelName: string;
  drafting: boolean;
  toneMenuOpen: boolean;
  onToggleToneMenu: () => void;
  onTone: (tone: ReplyTone) => void;
  onPolish: (mode: RewriteMode) => void;
  templateMenuOpen: boolean;
  onToggleTemplateMenu: () => void;
  templates: Template[];
  onTemplate: (template: Template) => void;
  onClear: () => void;
  onFullComposer: () => void;
  onSend: () => void;
  /** A short note under the box, such as that no model answered. */
  notice: string | null;
  /** With the notice: an answer kept out of the reply, to insert below it or dismiss. */
  offer?: { onInsert: () => void; onDismiss: () => void } | null;
  /** The window is short: the box folds to one line while the user is elsewhere. */
  foldable: boolean;
}

function Menu(props: { dark: boolean; label: string; children: ReactNode }) {
  return (
    <div
      role="menu"
      aria-label={props.label}
      className={`absolute bottom-full left-4 z-40 mb-1 max-h-80 w-72 max-w-[calc(100%-2rem)] overflow-y-auto rounded-xl border py-1 text-xs shadow-xl ${
        props.dark ? 'border-slate-700 bg-slate-900' : 'border-slate-200 bg-white'
      }`}
    >
      {props.children}
    </div>
  );
}

function MenuHeading({ children }: { children: ReactNode }) {
  return (
    <div className="px-3 pt-1.5 pb-1 text-[10px] font-semibold tracking-wider uppercase opacity-60">
      {children}
    </div>
  );
}

function MenuItem(props: { dark: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitem"
      onClick={props.onClick}
      className={`block w-full px-3 py-1.5 text-left ${props.dark ? 'hover:bg-slate-800' : 'hover:bg-slate-100'}`}
    >
      {props.children}
    </button>
  );
}

export default function QuickReplyBox(p: QuickReplyBoxProps) {
  const { dark } = p;
  const [focused, setFocused] = useState(false);
  const open =
    !p.foldable ||
    focused ||
    p.text !== '' ||
    p.toneMenuOpen ||
    p.templateMenuOpen ||
    p.drafting ||
    p.notice !== null;
  const button = `flex shrink-0 items-center gap-1 rounded-lg border px-2 py-1 text-[11px] font-medium whitespace-nowrap disabled:opacity-60 ${
    dark
      ? 'border-slate-700 text-slate-200 hover:bg-slate-800'
      : 'border-slate-200 text-slate-700 hover:bg-slate-100'
  }`;
  return (
    <div
      data-testid="quick-reply"
      data-open={open}
      onFocus={() => setFocused(true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
      className={`relative shrink-0 border-t px-4 ${open ? 'py-3' : 'py-2'} ${dark ? 'border-slate-800 bg-slate-950' : 'border-slate-200 bg-slate-50'}`}
    >
      <textarea
        ref={p.textareaRef}
        rows={open ? 3 : 1}
        value={p.text}
        aria-label="Quick reply"
        placeholder="Type your reply, choose a template, or ask Ollama to draft..."
        onChange={(event) => p.onText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
            event.preventDefault();
            p.onSend();
          }
        }}
        // Folded to one line: no lower padding, so the placeholder's second line stays hidden.
        className={`w-full resize-none rounded-lg border px-3 text-[13px] outline-none focus:border-blue-500 ${
          open ? 'py-2' : 'h-[30px] overflow-hidden pt-1.5 pb-0 leading-5'
        } ${
          dark
            ? 'border-slate-700 bg-slate-900 text-slate-100 placeholder:text-slate-500'
            : 'border-slate-200 bg-white text-slate-900 placeholder:text-slate-400'
        }`}
      />
      {p.notice && (
        <div className="mt-1 flex flex-wrap items-center gap-x-2 gap-y-1 text-[11px]">
          <p role="status" className={dark ? 'text-amber-400' : 'text-amber-700'}>
            {p.notice}
          </p>
          {p.offer && (
            <>
              <button
                type="button"
                onClick={p.offer.onInsert}
                className="rounded-md bg-blue-600 px-2 py-0.5 font-semibold text-white hover:bg-blue-500"
              >
                {insertBelowLabel}
              </button>
              <button
                type="button"
                onClick={p.offer.onDismiss}
                className={`rounded-md px-2 py-0.5 font-medium ${dark ? 'hover:bg-slate-800' : 'hover:bg-slate-200'}`}
              >
                Dismiss
              </button>
            </>
          )}
        </div>
      )}
      {open && (
        <div className="mt-2 flex flex-wrap items-center gap-1.5">
          <div>
            <button
              type="button"
              title="Draft response using local Ollama model"
              disabled={p.drafting}
              aria-expanded={p.toneMenuOpen}
              onClick={p.onToggleToneMenu}
              className="flex shrink-0 items-center gap-1 rounded-lg bg-violet-600 px-2 py-1 text-[11px] font-semibold whitespace-nowrap text-white hover:bg-violet-500 disabled:opacity-60"
            >
              <Bot size={12} className={p.drafting ? 'animate-pulse' : ''} />
              {p.drafting ? 'Ollama Thinking...' : 'Draft with Ollama'}
            </button>
            {p.toneMenuOpen && (
              <Menu dark={dark} label="Reply tones">
                <MenuHeading>Choose Reply Tone · {shortModelName(p.modelName)}</MenuHeading>
                {replyTones.map((t) => (
                  <MenuItem key={t.tone} dark={dark} onClick={() => p.onTone(t.tone)}>
                    {t.label}
                  </MenuItem>
                ))}
                {p.text !== '' && (
                  <>
                    <div
                      className={`my-1 border-t ${dark ? 'border-slate-800' : 'border-slate-100'}`}
                    />
                    <MenuHeading>Polish Current Draft</MenuHeading>
                    {polishModes.map((m) => (
                      <MenuItem key={m.mode} dark={dark} onClick={() => p.onPolish(m.mode)}>
                        {m.label}
                      </MenuItem>
                    ))}
                  </>
                )}
              </Menu>
            )}
          </div>
          <div>
            <button
              type="button"
              aria-expanded={p.templateMenuOpen}
              onClick={p.onToggleTemplateMenu}
              className={button}
            >
              <FileText size={12} /> Template
            </button>
            {p.templateMenuOpen && (
              <Menu dark={dark} label="Quick templates">
                <MenuHeading>Quick Templates</MenuHeading>
                {p.templates.map((t) => (
                  <MenuItem key={t.id} dark={dark} onClick={() => p.onTemplate(t)}>
                    <span className="block truncate font-medium">{t.title}</span>
                    <span className="block truncate text-[10px] opacity-60">{t.subject}</span>
                  </MenuItem>
                ))}
              </Menu>
            )}
          </div>
          <span className="text-[10px] whitespace-nowrap opacity-50">Ctrl+Enter to send</span>
          <div className="ml-auto flex flex-wrap items-center gap-1.5">
            {p.text !== '' && (
              <button type="button" onClick={p.onClear} className={button}>
                <X size={12} /> Clear
              </button>
            )}
            <button type="button" onClick={p.onFullComposer} className={button}>
              <Maximize2 size={12} /> Full Composer
            </button>
            <button
              type="button"
              disabled={p.text.trim() === ''}
              onClick={p.onSend}
              className="flex shrink-0 items-center gap-1 rounded-lg bg-blue-600 px-2.5 py-1 text-[11px] font-semibold whitespace-nowrap text-white hover:bg-blue-500 disabled:opacity-50"
            >
              <Send size={12} /> Send Quick Reply
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
