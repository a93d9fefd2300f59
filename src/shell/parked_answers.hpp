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
#include <utility>

#include "text/json.hpp"

namespace pendrel::shell {

// Main thread only.
class ParkedAnswers {
 public:
  uint64_t put(CommandResult answer) {
    const uint64_t id = ++last_id_;
    answers_.emplace(id, std::move(answer));
    return id;
  }
  // Each answer is handed out once.
  std::optional<CommandResult> take(uint64_t id) {
    auto it = answers_.find(id);
    if (it == answers_.end()) return std::nullopt;
    CommandResult answer = std::move(it->second);
    answers_.erase(it);
    return answer;
  }
  // A page that starts afresh collects nothing from before.
  void clear() { answers_.clear(); }
  size_t size() const { return answers_.size(); }

 private:
  uint64_t last_id_ = 0;
  std::map<uint64_t, CommandResult> answers_;
};

}  // namespace pendrel::shell
