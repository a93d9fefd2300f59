// Looking for a word in a message without regard to letter case, as
// `text.toLowerCase().includes(word)` does, but without the lower-cased copy: over a
// body of 50 MB that copy alone holds the page for half a second, where a pattern
// that ignores case scans it in a few milliseconds.

import { testInParts } from './longText';

const ascii = /^[\0-\x7f]*$/;

// Only two characters outside ASCII lower-case to ASCII letters: the Kelvin sign to
// "k", and the capital I with a dot to "i" followed by a combining dot, which can
// therefore match only a word's last letter. A pattern that ignores case matches no
// other character outside ASCII to an ASCII letter.
function patternSource(word: string): string {
  let source = '';
  for (let at = 0; at < word.length; at++) {
    const c = word[at];
    if (c === 'k') source += '[k\\u212a]';
    else if (c === 'i' && at === word.length - 1) source += '(?:i|\\u0130)';
    else source += c.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
  }
  return source;
}

const patterns = new Map<string, RegExp>();

/** Whether `text.toLowerCase()` contains `word`, itself in lower case. */
export function includesLowered(text: string, word: string): boolean {
  if (!ascii.test(word) || word !== word.toLowerCase()) return text.toLowerCase().includes(word);
  let pattern = patterns.get(word);
  if (!pattern) {
    // Words typed into the search box come and go: keep the cache small.
    if (patterns.size > 256) patterns.clear();
    pattern = new RegExp(patternSource(word), 'i');
    patterns.set(word, pattern);
  }
  // A match is exactly as long as the word.
  return testInParts(text, pattern, word.length);
}
