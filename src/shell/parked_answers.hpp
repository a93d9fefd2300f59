// Answers of calls that finished after their message was handled, each kept
// under a number until the page collects it with a message of its own. The
// answer's value is made only then, in that message's script context: the
// context a call came in may have been replaced by the time it is answered
// (the UI process drops its shared one when idle), and a value of one
// context read in another corrupts both engines' heaps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "text/json.hpp"

namespace pendrel::shell {

// A finished call's answer made ready off the main loop: the value as one JSON
// text, which the page parses, less the texts longer than a slice, which go
// apart for the page to fetch in slices, each with the keys and indices that
// lead to it (null stands in its place). Building the value there as a tree of
// script values, and WebKit copying that tree three times more, held the main
// loop for most of the time between a sync's last fetch and its answer.
struct ReadyAnswer {
  bool ok = false;
  std::string text;                                 // the value as JSON, or the error text
  std::vector<std::pair<Json, std::string>> large;  // [path, text]

  size_t bytes() const {
    size_t n = text.size();
    for (const auto& [path, t] : large) n += t.size();
    return n;
  }
};

ReadyAnswer ready_answer(CommandResult outcome, size_t slice_bytes);

// Main thread only.
class ParkedAnswers {
 public:
  uint64_t put(ReadyAnswer answer) {
    const uint64_t id = ++last_id_;
    answers_.emplace(id, std::move(answer));
    return id;
  }
  // Each answer is handed out once.
  std::optional<ReadyAnswer> take(uint64_t id) {
    auto it = answers_.find(id);
    if (it == answers_.end()) return std::nullopt;
    ReadyAnswer answer = std::move(it->second);
    answers_.erase(it);
    return answer;
  }
  // A page that starts afresh collects nothing from before.
  void clear() { answers_.clear(); }

 private:
  uint64_t last_id_ = 0;
  std::map<uint64_t, ReadyAnswer> answers_;
};

}  // namespace pendrel::shell
