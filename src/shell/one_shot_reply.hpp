// A call's reply that acts once and releases what it holds once, on the main
// loop: the page's reply and its script context may be touched and let go
// only there, and a second answer (a deadline and a run's end both finishing
// one call) must not answer or release them again.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "shell/shell_impl.hpp"

namespace pendrel::shell {

// Callable from any thread, any number of times: the first call moves `owner`
// and the result to the main loop, where `deliver` answers with them and the
// owner is then destroyed; later calls do nothing. Never called, the owner is
// still destroyed on the main loop (its destructor says what an unanswered
// call gets).
template <class Owner, class T = CommandResult>
std::function<void(T)> one_shot_reply(
    std::unique_ptr<Owner> owner, std::type_identity_t<std::function<void(Owner&, T)>> deliver) {
  struct Slot {
    std::atomic<bool> answered{false};
    std::unique_ptr<Owner> owner;
    std::function<void(Owner&, T)> deliver;
    ~Slot() {
      if (owner) post_to_main([held = std::shared_ptr<Owner>(std::move(owner))] {});
    }
  };
  auto slot = std::make_shared<Slot>();
  slot->owner = std::move(owner);
  slot->deliver = std::move(deliver);
  return [slot](T result) {
    if (slot->answered.exchange(true)) return;
    // Only the first call gets here, so nothing else touches the slot's owner.
    post_to_main([held = std::shared_ptr<Owner>(std::move(slot->owner)),
                  deliver = std::move(slot->deliver),
                  outcome = std::make_shared<T>(std::move(result))] {
      deliver(*held, std::move(*outcome));
    });
  };
}

}  // namespace pendrel::shell
