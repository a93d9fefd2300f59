// The message's markup as the isolated frame gets it: without any <link> element.
// A link asks the engine to act before anything is shown: preconnect and dns-prefetch
// resolve a host and open a connection to it, prefetch, preload, modulepreload and
// prerender fetch, and no content-security policy stands in their way. Any of them
// tells the sender the message was opened, and from where. Nothing else a link can
// bring (a style sheet, an icon) is allowed in the frame anyway, so every one goes.

/** How often the markup is parsed again to be sure no removal brought a link back. */
const rounds = 4;

function linkFree(doc: Document): boolean {
  const links = doc.querySelectorAll('link');
  links.forEach((link) => link.remove());
  return links.length === 0;
}

/**
 * The frame's document from the message HTML: parsed inertly (a parsed document has no
 * window, so it loads and resolves nothing), every <link> removed, and `head` put
 * first into its head so the frame's own rules come before anything of the mail.
 * The markup is written out and parsed again until a parse finds no link: a crafted
 * nesting that the writing out turns into a fresh link element is caught that way,
 * and mail that never settles is shown as text.
 */
export function frameMarkup(html: string, head: string, bodyClass: string): string {
  const parser = new DOMParser();
  let doc = parser.parseFromString(html, 'text/html');
  let clean = false;
  for (let round = 0; round < rounds && !clean; round++) {
    if (round > 0) doc = parser.parseFromString(doc.documentElement.outerHTML, 'text/html');
    clean = linkFree(doc);
  }
  if (!clean) {
    doc = parser.parseFromString('', 'text/html');
    doc.body.textContent = html;
  }
  doc.head.insertAdjacentHTML('afterbegin', head);
  doc.body.classList.add(bodyClass);
  return '<!DOCTYPE html>' + doc.documentElement.outerHTML;
}
