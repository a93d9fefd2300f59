// The per-start key and the script the shell gives its own page: it defines
// the call function under the two global names and keeps the key in its
// closure, where no other script and no other frame can read it.
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

std::string make_invocation_key() {
  unsigned char raw[32];
  size_t got = 0;
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < sizeof raw) {
    // getrandom is missing only on very old kernels; the device is the same source.
    std::ifstream dev("/dev/urandom", std::ios::binary);
    dev.read(reinterpret_cast<char*>(raw), sizeof raw);
    if (dev.gcount() != static_cast<std::streamsize>(sizeof raw)) std::abort();
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char b : raw) {
    key.push_back(digits[b >> 4]);
    key.push_back(digits[b & 15]);
  }
  return key;
}

// The message is [key, command, the other arguments as JSON, [name, text, ...]]:
// the top-level text arguments of a plain argument object travel as they
// are, so a document the page has encoded is not encoded a second time. A text
// longer than one slice, or one the page gives as an iterator of pieces (built
// while it is sent), goes first in slices of its own, [key, null, id, index,
// [text, ...]] (a slice is the list of the pieces it is made of), each sent
// once the one before it is acknowledged, so that neither side's main thread
// ever moves more than a slice at a time; the call then names it in a fifth
// element, [name, id, slice count, ...]. The call is answered with a number,
// and [key, null, number] then collects its answer: [true, the value as JSON
// text] or [false, error text].
// Everything the script uses is taken before any page script runs, and the
// key only ever sits in an array literal, where no page setter can see it.
std::string bridge_user_script(const std::string& key, const std::string& handler_name) {
  return R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers[")JS" +
         handler_name + R"JS("];
  if (!handler) return;
  const key = ")JS" +
         key + R"JS(";
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const entries = Object.entries;
  const protoOf = Object.getPrototypeOf;
  const plainProto = Object.prototype;
  const isArray = Array.isArray;
  const push = Array.prototype.push;
  const slice = String.prototype.slice;
  const charCodeAt = String.prototype.charCodeAt;
  // Characters per slice: at most 1 MiB of text in one message. The page reads its
  // large texts on the same grid (ui/src/mail/longText.ts, textPieceLength).
  const sliceLength = 1 << 19;
  let lastTextId = 0;
  // Only well-formed text travels apart: the native side reads it as UTF-8, which a
  // lone surrogate would cut short; such text stays inside the JSON, as before.
  const wellFormed = String.prototype.isWellFormed;
  const travelsApart = (v) => typeof v === "string" && wellFormed !== undefined && wellFormed.call(v);
  const isPieces = (v) => v !== null && typeof v === "object" && !isArray(v) && typeof v.next === "function";
  const reasonOf = (e) => (e && typeof e.message === "string" ? e.message : String(e));
  const isPlain = (v) => v !== null && typeof v === "object" && protoOf(v) === plainProto && typeof v.toJSON !== "function";
  const split = (cmd, args) => {
    let rest = args === undefined ? {} : args;
    const texts = [];
    const sliced = [];
    if (isPlain(rest)) {
      const others = {};
      for (const [name, value] of entries(rest)) {
        if (isPieces(value) || (travelsApart(value) && value.length > sliceLength)) push.call(sliced, name, value);
        else if (travelsApart(value)) push.call(texts, name, value);
        else others[name] = value;
      }
      rest = others;
    }
    const argText = stringify(rest);
    return { cmd: String(cmd), argText: argText === undefined ? "null" : argText, texts, sliced };
  };
  const isHigh = (c) => c >= 0xd800 && c <= 0xdbff;
  // The slices of a text or of the pieces of one, each a list of at most
  // sliceLength characters in all. The pieces go as they are, never joined: a
  // document the page keeps in pieces is not copied whole once more for each
  // save. Only a piece that does not fit is cut, and never between the two
  // halves of a surrogate pair, which also stay together across pieces.
  function* slices(source) {
    let group = [];
    let length = 0;
    let carried = "";
    const pieces = typeof source === "string" ? [source] : { [Symbol.iterator]: () => source };
    for (let piece of pieces) {
      if (typeof piece !== "string") throw new TypeError("A piece of a text argument is not a string");
      if (carried !== "") {
        piece = carried + piece;
        carried = "";
      }
      if (piece.length > 0 && isHigh(charCodeAt.call(piece, piece.length - 1))) {
        carried = slice.call(piece, -1);
        piece = slice.call(piece, 0, -1);
      }
      let at = 0;
      while (piece.length - at > sliceLength - length) {
        let end = at + sliceLength - length;
        if (isHigh(charCodeAt.call(piece, end - 1))) end -= 1;
        if (end > at) push.call(group, slice.call(piece, at, end));
        at = end;
        yield group;
        group = [];
        length = 0;
      }
      if (at < piece.length) {
        push.call(group, at === 0 ? piece : slice.call(piece, at));
        length += piece.length - at;
      }
    }
    if (carried !== "") {
      push.call(group, carried);
      length += 1;
    }
    if (length > 0) yield group;
  }
  const refusal = (e) => {
    throw reasonOf(e);
  };
  // Posts every message `messages` yields, two on their way at a time (one is read
  // while the next is made); `take` gets the answers in order, each as it comes.
  const inPairs = async (messages, take) => {
    let waiting = null;
    for (const m of messages) {
      const sent = post(m).then(undefined, refusal);
      // Told through an await below; never left unhandled meanwhile.
      sent.catch(() => {});
      if (waiting !== null) take(await waiting);
      waiting = sent;
    }
    if (waiting !== null) take(await waiting);
  };
  function* fetches(id, count) {
    for (let index = 0; index < count; index++) yield [key, null, id, index];
  }
  // A large text is handed on unjoined: its slices put end to end, which the engine
  // keeps as a rope and makes one string only when something reads across it.
  // Joining 50 MB here held the window for a fifth of a second. The slices come in
  // bytes; they are cut again into pieces of exactly sliceLength characters, each
  // one string (a piece that spans two slices is copied as it is made, one slice's
  // worth a task), so the page can read any part within one piece for nothing.
  const flat = (text) => {
    charCodeAt.call(text, 0);
    return text;
  };
  const ropeOf = (pieces, from, to) => {
    if (to - from === 1) return pieces[from];
    const middle = (from + to) >>> 1;
    return ropeOf(pieces, from, middle) + ropeOf(pieces, middle, to);
  };
  const fetchText = async (id, count) => {
    const pieces = [];
    let rest = "";
    await inPairs(fetches(id, count), (text) => {
      if (typeof text !== "string") throw "Malformed answer from the shell";
      let at = 0;
      if (rest !== "") {
        at = sliceLength - rest.length;
        if (at > text.length) {
          rest = flat(rest + text);
          return;
        }
        push.call(pieces, flat(rest + slice.call(text, 0, at)));
        rest = "";
      }
      for (; text.length - at >= sliceLength; at += sliceLength) push.call(pieces, slice.call(text, at, at + sliceLength));
      if (at < text.length) rest = slice.call(text, at);
    });
    if (rest !== "") push.call(pieces, rest);
    return pieces.length === 0 ? "" : ropeOf(pieces, 0, pieces.length);
  };
  // [true, value as JSON], [true, value as JSON, [path, id, slice count, ...]] (the
  // large texts, fetched in slices and put in their places) or [false, error text].
  const answerOf = async (reply) => {
    if (!isArray(reply) || (reply.length !== 2 && reply.length !== 3)) throw "Malformed answer from the shell";
    if (reply[0] !== true) throw reply[1];
    if (typeof reply[1] !== "string") throw "Malformed answer from the shell";
    let value = parse(reply[1]);
    const holes = reply.length === 3 ? reply[2] : [];
    for (let i = 0; i < holes.length; i += 3) {
      const path = holes[i];
      const text = await fetchText(holes[i + 1], holes[i + 2]);
      if (path.length === 0) {
        value = text;
        continue;
      }
      let at = value;
      for (let j = 0; j < path.length - 1; j++) at = at[path[j]];
      at[path[path.length - 1]] = text;
    }
    return value;
  };
  const call = async (cmd, args) => {
    const m = split(cmd, args);
    const named = [];
    for (let i = 0; i < m.sliced.length; i += 2) {
      const id = ++lastTextId;
      let index = 0;
      const sends = function* (source) {
        for (const group of slices(source)) {
          for (let i = 0; i < group.length; i++)
            if (wellFormed !== undefined && !wellFormed.call(group[i])) throw "A text argument is not well-formed Unicode";
          yield [key, null, id, index++, group];
        }
      };
      await inPairs(sends(m.sliced[i + 1]), () => {});
      push.call(named, m.sliced[i], id, index);
    }
    const sent = named.length === 0 ? [key, m.cmd, m.argText, m.texts] : [key, m.cmd, m.argText, m.texts, named];
    // The call is answered with the number its answer waits under, which is then
    // collected with a message of its own.
    const ticket = await post(sent).then(undefined, refusal);
    if (typeof ticket !== "number") throw "Malformed answer from the shell";
    return answerOf(await post([key, null, ticket]).then(undefined, refusal));
  };
  const invoke = (cmd, args, options) =>
    new Promise((resolve, reject) => {
      call(cmd, args).then(resolve, (e) => reject(typeof e === "string" ? e : reasonOf(e)));
    });
  // Work the page hands over for a quit (its last change saved): the shell asks
  // `quitting` when a quit begins and ends the process once it settles.
  const quitWork = [];
  const whenQuitting = (work) => {
    if (typeof work === "function") push.call(quitWork, work);
  };
  const quitting = async () => {
    for (let i = 0; i < quitWork.length; i++) {
      try {
        await quitWork[i]();
      } catch {
        /* the rest still runs; the shell quits either way */
      }
    }
    return true;
  };
  // A page that starts afresh is owed nothing from before.
  post([key, null]).then(undefined, () => {});
  const bridge = Object.freeze({ invoke, whenQuitting, quitting });
  for (const name of ["__PENDREL_IPC__", "__PENDREL_BRIDGE__"]) {
    Object.defineProperty(window, name, { value: bridge, writable: false, configurable: false, enumerable: false });
  }
})();
)JS";
}

}  // namespace pendrel::shell
