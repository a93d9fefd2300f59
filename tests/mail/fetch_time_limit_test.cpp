// The fetches of a synchronisation share one curl run, and each keeps its own
// time limit: a message whose fetch stalls past it is left out alone, and
// the fetches after it still arrive (real curl, real Dovecot, with a relay
// that falls silent once one message is asked for).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mail/mailbox_sync.hpp"
#include "support/dovecot_server.hpp"
#include "support/stalling_relay.hpp"

namespace pendrel::mail {
namespace {

using ::testing::ElementsAre;

TEST(FetchTimeLimit, AFetchPastItsLimitDropsOnlyItsMessage) {
  // Without TLS, so that the relay sees which message is asked for.
  testing::DovecotServer dovecot(testing::DovecotOptions{.tls = false});
  ASSERT_EQ(dovecot.error(), "");
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(dovecot.save_message("alice",
                                     "Subject: message " + std::to_string(i) + "\r\n\r\nbody\r\n"));
  testing::StallingRelay relay(dovecot.imap_port(), "UID FETCH 2 ");
  ASSERT_NE(relay.port(), 0);

  ImapTarget t;
  t.host = "127.0.0.1";
  t.port = relay.port();
  t.security = "None";
  t.username = "alice";
  t.scheme = mail_scheme(MailProtocol::imap, t.port, t.security);
  t.password = "alice-pass";

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> got;
  for (const auto& e : fetch_imap_uids(t, "acc", {"3", "2", "1"}, 2)) got.push_back(e.subject);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(got, ElementsAre("message 3", "message 1"));
  // The stalled fetch waited out its own limit, and the one after it needed
  // a connection of its own.
  EXPECT_GE(took, std::chrono::seconds(2));
  EXPECT_EQ(relay.connections(), 2);
}

}  // namespace
}  // namespace pendrel::mail
