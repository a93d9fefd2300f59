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

// The message is "key\ncommand-as-JSON\nargs-JSON": the shell reads the first
// two lines on the main loop and hands the argument text on undecoded.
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
  const reasonOf = (e) => (e && typeof e.message === "string" ? e.message : String(e));
  const invoke = (cmd, args, options) =>
    new Promise((resolve, reject) => {
      let message;
      try {
        const argText = stringify(args === undefined ? {} : args);
        message = key + "\n" + stringify(String(cmd)) + "\n" + (argText === undefined ? "null" : argText);
      } catch (e) {
        reject(reasonOf(e));
        return;
      }
      post(message).then((reply) => {
        let answer;
        try {
          answer = parse(reply);
        } catch (e) {
          reject(reasonOf(e));
          return;
        }
        if (answer.ok) resolve(answer.value);
        else reject(answer.error);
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
