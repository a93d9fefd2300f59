// A number with its noun, singular for one: "1 model", "2 models".

export function counted(n: number, singular: string, plural: string = singular + 's'): string {
  return n + ' ' + (n === 1 ? singular : plural);
}
