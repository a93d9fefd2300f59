// How deep a parsed document nests objects and lists. Saving encodes a document by
// descending into it, and a field nested 100,000 deep (JSON.parse takes it) would
// make every save of the run fail; so the load refuses such a document. The scan
// keeps its own stack, since descending by recursion would fail the same way.

/** Deeper than this no document the page writes ever goes, nor any sane hand edit. */
export const maxDocumentDepth = 1000;

/** Whether `doc` holds objects or lists nested more than `limit` levels deep. */
export function nestsDeeperThan(doc: unknown, limit: number = maxDocumentDepth): boolean {
  const values: unknown[] = [doc];
  const depths: number[] = [1];
  while (values.length > 0) {
    const value = values.pop();
    const depth = depths.pop()!;
    if (typeof value !== 'object' || value === null) continue;
    if (depth > limit) return true;
    for (const child of Array.isArray(value) ? value : Object.values(value)) {
      if (typeof child !== 'object' || child === null) continue;
      values.push(child);
      depths.push(depth + 1);
    }
  }
  return false;
}
