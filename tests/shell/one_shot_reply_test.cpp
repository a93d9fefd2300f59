// A call's reply answers once and lets go of what it holds once, on the main
// loop, however many times and from whichever threads it is called; and a
// parked answer is collected once.
#include "shell/one_shot_reply.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shell/parked_answers.hpp"

namespace pendrel::shell {
namespace {

// Stands for the page's reply and its script context: notes where and how
// often it is answered and released.
struct Held {
  std::atomic<int>* answers;
  std::atomic<int>* releases;
  std::atomic<bool>* off_loop;
  std::thread::id loop;
  ~Held() {
    ++*releases;
    if (std::this_thread::get_id() != loop) *off_loop = true;
  }
};

void run_loop_until(const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

struct Counts {
  std::atomic<int> answers{0}, releases{0};
  std::atomic<bool> off_loop{false};
  std::unique_ptr<Held> held() {
    return std::unique_ptr<Held>(
        new Held{&answers, &releases, &off_loop, std::this_thread::get_id()});
  }
};

// A deadline and a run's end both finishing one call, from two threads at once
// and once more afterwards: one answer, one release, both on the loop.
TEST(OneShotReply, AnswersAndReleasesOnceOnTheLoopWhateverCallsIt) {
  Counts c;
  std::vector<Json> delivered;
  {
    auto reply = one_shot_reply<Held>(c.held(), [&](Held& h, CommandResult r) {
      ++*h.answers;
      EXPECT_EQ(std::this_thread::get_id(), h.loop);
      delivered.push_back(r ? *r : Json(r.error()));
    });
    std::thread a([reply] { reply(Json("from the run")); });
    std::thread b([reply] { reply(std::unexpected(std::string("from the deadline"))); });
    a.join();
    b.join();
    reply(Json("late"));
    EXPECT_EQ(c.answers, 0) << "answered off the loop";
  }
  run_loop_until([&] { return c.releases > 0; });
  EXPECT_EQ(c.answers, 1);
  EXPECT_EQ(c.releases, 1);
  EXPECT_FALSE(c.off_loop);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0] == "from the run" || delivered[0] == "from the deadline");
}

// A task dropped unanswered on a worker still lets go of its reply on the loop.
TEST(OneShotReply, NeverCalledIsReleasedOnTheLoopAndNeverAnswered) {
  Counts c;
  {
    auto reply = one_shot_reply<Held>(c.held(), [&](Held& h, CommandResult) { ++*h.answers; });
    std::thread worker([r = std::move(reply)]() mutable { r = nullptr; });
    worker.join();
  }
  EXPECT_EQ(c.releases, 0) << "released off the loop";
  run_loop_until([&] { return c.releases > 0; });
  EXPECT_EQ(c.releases, 1);
  EXPECT_EQ(c.answers, 0);
  EXPECT_FALSE(c.off_loop);
}

TEST(ParkedAnswers, EachIsCollectedOnceUnderItsOwnNumber) {
  ParkedAnswers parked;
  const uint64_t a = parked.put(ready_answer(Json("first"), 16));
  const uint64_t b = parked.put(ready_answer(std::unexpected(std::string("second failed")), 16));
  EXPECT_NE(a, b);
  auto got_b = parked.take(b);
  ASSERT_TRUE(got_b);
  EXPECT_FALSE(got_b->ok);
  EXPECT_EQ(got_b->text, "second failed");
  EXPECT_FALSE(parked.take(b));
  EXPECT_EQ(parked.take(a).value().text, "\"first\"");
  EXPECT_FALSE(parked.take(a));
  // Numbers are not given again after a fresh start of the page.
  const uint64_t c = parked.put(ready_answer(Json(1), 16));
  parked.clear();
  EXPECT_FALSE(parked.take(c));
  EXPECT_GT(parked.put(ready_answer(Json(2), 16)), c);
}

// The value goes as JSON with its keys in their order; each text longer than a
// slice goes apart with the path to it, null in its place.
TEST(ReadyAnswer, KeepsKeyOrderAndSetsLongTextsApartWithTheirPaths) {
  Json v = Json::object();
  v["status"] = "ok";
  v["emails"] = Json::array({Json::object({{"id", "m1"}, {"body", std::string(20, 'x')}}),
                             Json::object({{"id", "m2"}, {"body", "short"}})});
  v["account_id"] = "a";
  const ReadyAnswer r = ready_answer(v, 16);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text,
            R"({"status":"ok","emails":[{"id":"m1","body":null},{"id":"m2","body":"short"}],)"
            R"("account_id":"a"})");
  ASSERT_EQ(r.large.size(), 1u);
  EXPECT_EQ(r.large[0].first, Json::array({"emails", 0, "body"}));
  EXPECT_EQ(r.large[0].second, std::string(20, 'x'));
  EXPECT_EQ(r.bytes(), r.text.size() + 20);
  // A whole answer that is one long text goes apart under the empty path.
  const ReadyAnswer whole = ready_answer(Json(std::string(17, 'y')), 16);
  EXPECT_EQ(whole.text, "null");
  ASSERT_EQ(whole.large.size(), 1u);
  EXPECT_EQ(whole.large[0].first, Json::array());
}

}  // namespace
}  // namespace pendrel::shell
