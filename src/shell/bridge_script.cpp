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
// are, so a document the page has encoded is not encoded a second time. The
// answer is [true, value] or [false, error text], as structured values.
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
  const entries = Object.entries;
  const protoOf = Object.getPrototypeOf;
  const plainProto = Object.prototype;
  const isArray = Array.isArray;
  // Only well-formed text travels apart: the native side reads it as UTF-8, which a
  // lone surrogate would cut short; such text stays inside the JSON, as before.
  const wellFormed = String.prototype.isWellFormed;
  const travelsApart = (v) => typeof v === "string" && wellFormed !== undefined && wellFormed.call(v);
  const reasonOf = (e) => (e && typeof e.message === "string" ? e.message : String(e));
  const isPlain = (v) => v !== null && typeof v === "object" && protoOf(v) === plainProto && typeof v.toJSON !== "function";
  const message = (cmd, args) => {
    let rest = args === undefined ? {} : args;
    const texts = [];
    if (isPlain(rest)) {
      const others = {};
      for (const [name, value] of entries(rest)) {
        if (travelsApart(value)) texts.push(name, value);
        else others[name] = value;
      }
      rest = others;
    }
    const argText = stringify(rest);
    return [key, String(cmd), argText === undefined ? "null" : argText, texts];
  };
  const invoke = (cmd, args, options) =>
    new Promise((resolve, reject) => {
      let m;
      try {
        m = message(cmd, args);
      } catch (e) {
        reject(reasonOf(e));
        return;
      }
      post(m).then((reply) => {
        if (!isArray(reply) || reply.length !== 2) reject("Malformed answer from the shell");
        else if (reply[0] === true) resolve(reply[1]);
        else reject(reply[1]);
      }, (e) => reject(reasonOf(e)));
    });
  const bridge = Object.freeze({ invoke });
  for (const name of ["__PENDREL_IPC__", "__PENDREL_BRIDGE__"]) {
    Object.defineProperty(window, name, { value: bridge, writable: false, configurable: false, enumerable: false });
  }
})();
)JS";
}

}  // namespace pendrel::shell
