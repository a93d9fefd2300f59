// Prints the wall time of synchronising 50 and 500 messages from a local
// Dovecot (STARTTLS) beside one plain curl run fetching the same messages,
// and the ratio; also the cost of one curl run per message, as the fetches
// were made before they shared one connection. The 500-message figure calls
// the IMAP work directly, since the command itself stops at 50. Figures only;
// it never passes or fails.
#include <cstdio>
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

constexpr int kMessages = 500;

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
  args.max_messages = 50;
  args.allow_insecure_ssl = true;
  args.oauth_token = "alice-pass";

  size_t answered = 0;
  const double command = median_ms(
      [&] {
        auto r = runtime::block_on(mail::imap_sync_account(args));
        answered = r ? r->at("emails").size() : 0;
      },
      5);
  std::printf("whole command, 50 messages (answered %zu): %8.1f ms\n\n", answered, command);

  mail::ImapTarget t;
  t.host = args.host;
  t.port = args.port;
  t.security = args.security;
  t.username = args.username;
  t.scheme = mail::mail_scheme(mail::MailProtocol::imap, t.port, t.security);
  t.token = args.oauth_token;
  t.allow_insecure = true;

  for (const int n : {50, 500}) {
    const int rounds = n == 50 ? 5 : 3;
    size_t fetched = 0;
    const double sync = median_ms(
        [&] {
          auto r = mail::fetch_imap_messages(t, "bench", static_cast<size_t>(n));
          fetched = r ? r->emails.size() : 0;
        },
        rounds);
    std::vector<mail::FetchTarget> all;
    for (int uid = kMessages; uid > kMessages - n; --uid)
      all.push_back({std::to_string(uid), "/dev/null"});
    const double plain = median_ms(
        [&] { (void)mail::run_curl_config_blocking(*mail::message_fetch_config(t, all).text()); },
        rounds);
    const double per_message = median_ms(
        [&] {
          for (const auto& one : all)
            (void)mail::run_curl_config_blocking(*mail::message_fetch_config(t, {one}).text());
        },
        1);
    std::printf("%d messages (fetched %zu)\n", n, fetched);
    std::printf("  sync (list, unread list, fetches, flag restore) %8.1f ms\n", sync);
    std::printf("  one plain curl run fetching them                %8.1f ms   ratio %.2f\n", plain,
                plain > 0 ? sync / plain : 0.0);
    std::printf("  one curl run per message                        %8.1f ms   ratio %.2f\n\n",
                per_message, plain > 0 ? per_message / plain : 0.0);
  }
  return 0;
}
