// Keeps the author's text readable on what the frame actually draws behind it. Mail
// written for a background image (which the frame blocks, so nothing is drawn) or for
// a dark reader may set a text colour that all but vanishes on the sheet; such a block
// gets a plain background that reads. Run by the page on the frame's document: the
// frame itself runs no script.

export type Rgba = [number, number, number, number];

/** The least contrast ratio for body text (WCAG AA). */
export const minContrast = 4.5;

/** A computed colour ("rgb(…)", "rgba(…)", "transparent") as 0–255 channels and 0–1 alpha. */
export function parseColor(text: string): Rgba | null {
  if (text === 'transparent') return [0, 0, 0, 0];
  const m = /^rgba?\(([^)]*)\)$/.exec(text.trim());
  if (!m) return null;
  const parts = m[1]
    .split(/[\s,/]+/)
    .filter(Boolean)
    .map(Number);
  if (parts.length < 3 || parts.some((n) => Number.isNaN(n))) return null;
  return [parts[0], parts[1], parts[2], parts.length > 3 ? parts[3] : 1];
}

function luminance([r, g, b]: Rgba): number {
  const lin = (v: number) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrastRatio(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

/** `top` drawn over the opaque `bottom`. */
export function over(top: Rgba, bottom: Rgba): Rgba {
  const a = top[3];
  const mix = (i: number) => top[i] * a + bottom[i] * (1 - a);
  return [mix(0), mix(1), mix(2), 1];
}

const white: Rgba = [255, 255, 255, 1];
const black: Rgba = [0, 0, 0, 1];
const ink: Rgba = [15, 23, 42, 1];

/** A background for `text` that reads at least at minContrast: white, else dark ink, else black. */
export function readableBackground(text: Rgba): string {
  const solid = over(text, white);
  for (const c of [white, ink, black]) {
    if (contrastRatio(solid, c) >= minContrast) return `rgb(${c[0]}, ${c[1]}, ${c[2]})`;
  }
  return 'rgb(0, 0, 0)';
}

/**
 * What an element's own background draws: its colour, with an image that the frame
 * loads (an inline `data:` one, a gradient) counted as unknown. Images from anywhere
 * else are blocked by the frame's policy and draw nothing.
 */
function ownLayer(style: CSSStyleDeclaration): { color: Rgba; unknown: boolean } {
  const color = parseColor(style.backgroundColor) ?? [0, 0, 0, 0];
  const image = style.backgroundImage;
  const drawn = image !== 'none' && image.split(/,(?![^(]*\))/).some((layer) => !isBlocked(layer));
  return { color, unknown: drawn };
}

function isBlocked(layer: string): boolean {
  const url = /^\s*url\(\s*(["']?)(.*?)\1\s*\)\s*$/.exec(layer);
  return url !== null && !/^data:/i.test(url[2]);
}

interface Behind {
  color: Rgba;
  /** The element whose own background decides, or null when it is the page's. */
  from: Element | null;
  /** The nearest element on the way that has a blocked image. */
  blocked: Element | null;
  unknown: boolean;
}

/** The opaque colour drawn behind `el`, composed up to the first opaque layer. */
function behind(el: Element, base: Rgba, view: Window): Behind {
  const layers: Rgba[] = [];
  let blocked: Element | null = null;
  let from: Element | null = null;
  let color = base;
  for (let e: Element | null = el; e; e = e.parentElement) {
    const style = view.getComputedStyle(e);
    const layer = ownLayer(style);
    if (layer.unknown) return { color: base, from: e, blocked, unknown: true };
    if (!blocked && style.backgroundImage !== 'none' && layer.color[3] < 1) blocked = e;
    if (layer.color[3] > 0) layers.push(layer.color);
    if (layer.color[3] >= 1) {
      from = e;
      color = layer.color;
      layers.pop();
      break;
    }
  }
  for (let i = layers.length - 1; i >= 0; i--) color = over(layers[i], color);
  return { color, from, blocked, unknown: false };
}

/** The opaque colour the page draws behind `el` (its own document), white when none. */
export function pageBackground(el: Element): Rgba {
  const view = el.ownerDocument.defaultView;
  if (!view) return white;
  return behind(el, white, view).color;
}

/**
 * Gives each block of `doc` whose text reads below minContrast on what is drawn behind
 * it a background that reads, on the element that carried the blocked image, or else
 * on the highest element that still has that text colour. `base` is the opaque colour
 * behind the frame's document. A background given can leave other text below it
 * unreadable, so the text is looked at again until nothing changes. Answers the
 * elements it changed.
 */
export function keepTextReadable(doc: Document, base: Rgba): Element[] {
  const changed: Element[] = [];
  for (let pass = 0; pass < 3; pass++) {
    const found = readablePass(doc, base);
    changed.push(...found);
    if (found.length === 0) break;
  }
  return changed;
}

function readablePass(doc: Document, base: Rgba): Element[] {
  const view = doc.defaultView;
  if (!view || !doc.body) return [];
  const changed: Element[] = [];
  const checked = new Set<Element>();
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!el || checked.has(el) || !node.textContent?.trim()) continue;
    checked.add(el);
    const style = view.getComputedStyle(el);
    if (style.visibility === 'hidden' || el.getClientRects().length === 0) continue;
    const text = parseColor(style.color);
    if (!text) continue;
    const under = behind(el, base, view);
    if (under.unknown) continue;
    if (contrastRatio(over(text, under.color), under.color) >= minContrast) continue;
    let target: Element = el;
    if (under.blocked) {
      target = under.blocked;
    } else {
      const stop = under.from?.parentElement ?? null;
      for (let p = el.parentElement; p && p !== stop; p = p.parentElement) {
        if (view.getComputedStyle(p).color !== style.color) break;
        target = p;
      }
    }
    (target as HTMLElement).style?.setProperty(
      'background-color',
      readableBackground(text),
      'important',
    );
    changed.push(target);
  }
  return changed;
}
