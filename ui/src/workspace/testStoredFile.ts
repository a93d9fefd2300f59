// The shell's side of a save, for tests: the file a save writes, built from the text
// the page sent with each kept run of the file before copied into the place of a NUL.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** The bytes a save with `kept` runs makes of `file`; throws when they do not fit. */
export function splicedFile(file: Uint8Array, text: string, kept: readonly number[]): Uint8Array {
  const parts = text.split('\0');
  if (parts.length - 1 !== kept.length / 2) throw new Error('marks and kept runs differ in number');
  const out: Uint8Array[] = [];
  parts.forEach((part, i) => {
    out.push(encoder.encode(part));
    if (i === parts.length - 1) return;
    const [at, length] = [kept[2 * i], kept[2 * i + 1]];
    if (at + length > file.length) throw new Error('a kept run lies outside the file');
    out.push(file.slice(at, at + length));
  });
  const whole = new Uint8Array(out.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of out) {
    whole.set(p, at);
    at += p.length;
  }
  return whole;
}

/** The stored file as a text, and the whole text a save writes into it. */
export function storedFileModel() {
  let file = new Uint8Array();
  return {
    get text() {
      return decoder.decode(file);
    },
    /** The whole document a save's text and kept runs stand for. */
    wholeText(text: string, kept: readonly number[] | undefined): string {
      return kept ? decoder.decode(splicedFile(file, text, kept)) : text;
    },
    /** The save answered: its document is the file now. */
    written(text: string) {
      file = encoder.encode(text);
    },
  };
}
