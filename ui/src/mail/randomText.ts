// Random texts for the tests that check a search a part at a time against the whole.

// A small seeded generator, so that a failure can be run again.
export function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

export function randomText(next: () => number, tokens: readonly string[], count: number): string {
  let text = '';
  for (let i = 0; i < count; i++) text += tokens[Math.floor(next() * tokens.length)];
  return text;
}
