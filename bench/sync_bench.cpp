// Prints the wall time of one synchronisation of 50 messages from a local
// Dovecot and the share of it spent in the curl runs (the same runs timed on
// their own). Figures only; it never passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_home.hpp"
#include "bench/median_timing.hpp"
#include "mail/mailbox_sync.hpp"
#include "runtime/runtime.hpp"
#include "support/dovecot_server.hpp"

namespace {

using namespace pendrel;
using bench::median_ms;

constexpr int kRounds = 5;  // each round is a whole 50-message sync
constexpr int kMessages = 50;

std::string message(int i) {
  std::string body;
  for (int line = 0; line < 40; ++line)
    body += "Line " + std::to_string(line) + " of message " + std::to_string(i) + "\r\n";
  return "From: Sender <s@x.test>\r\nTo: alice@x.test\r\nSubject: message " + std::to_string(i) +
         "\r\nDate: Tue, 13 Oct 2026 08:00:00 +0000\r\n\r\n" + body;
}

}  // namespace

int main() {
  // The token travels in the call, as the test server takes it.
  bench::BenchHome home;
  testing::DovecotServer dovecot;
  if (!bench::server_started(dovecot)) return 1;
  for (int i = 1; i <= kMessages; ++i)
    (void)dovecot.doveadm({"save", "-u", "alice", "-m", "INBOX"}, message(i));

  mail::SyncArgs args;
  args.account_id = "bench";
  args.email = "alice@x.test";
  args.host = "127.0.0.1";
  args.port = dovecot.imap_port();
  args.security = "STARTTLS";
  args.username = "alice";
  args.max_messages = kMessages;
  args.allow_insecure_ssl = true;
  args.oauth_token = "alice-pass";

  size_t answered = 0;
  const double whole = median_ms(
      [&] {
        auto r = runtime::block_on(mail::imap_sync_account(args));
        answered = r ? r->at("emails").size() : 0;
      },
      kRounds);

  mail::ImapTarget t;
  t.host = args.host;
  t.port = args.port;
  t.security = args.security;
  t.username = args.username;
  t.scheme = mail::mail_scheme(mail::MailProtocol::imap, t.port, t.security);
  t.token = args.oauth_token;
  t.allow_insecure = true;
  const double curl_only = median_ms(
      [&] {
        (void)mail::run_curl_config_blocking(
            *mail::inbox_command_config(t, "UID SEARCH ALL").text());
        (void)mail::run_curl_config_blocking(
            *mail::inbox_command_config(t, "UID SEARCH UNSEEN").text());
        std::string set;
        for (int uid = kMessages; uid >= 1; --uid) {
          (void)mail::run_curl_config_blocking(
              *mail::message_fetch_config(t, std::to_string(uid)).text());
          set += (set.empty() ? "" : ",") + std::to_string(uid);
        }
        (void)mail::run_curl_config_blocking(
            *mail::inbox_command_config(t, "UID STORE " + set + " -FLAGS (\\Seen)").text());
      },
      kRounds);

  std::printf("sync of %d messages (answered %zu), median of %d rounds\n", kMessages, answered,
              kRounds);
  std::printf("  whole command      %8.1f ms\n", whole);
  std::printf("  its %d curl runs   %8.1f ms  (%.0f%% of the command)\n", kMessages + 3, curl_only,
              whole > 0 ? 100.0 * curl_only / whole : 0.0);
  std::printf("  everything else    %8.1f ms  (sandbox read, lookups, parsing)\n",
              whole - curl_only);
  return 0;
}
