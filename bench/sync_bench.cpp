// Prints the wall time of synchronising 50 and 500 messages from a local
// Dovecot (STARTTLS) beside one plain curl run fetching the same messages,
// and the ratio. The messages have the
// sizes of a real inbox: mostly a few kilobytes of text or HTML, some with
// attachments of tens to hundreds of kilobytes, one in twenty of 0.8 to
// 1.5 MB. The sync and the plain run take turns, round by round, so that a
// change in the machine's load falls on both; the figures are medians and
// minima, the ratio the median of the rounds' ratios and the ratio of the
// minima (the least disturbed runs). The 500-message figure calls the
// IMAP work directly, since the command itself stops at 50. The listing run
// alone beside the plain run shows the part of a sync that no fetch can
// overlap. Figures only; it never passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_home.hpp"
#include "mail/mailbox_sync.hpp"
#include "runtime/runtime.hpp"
#include "support/dovecot_server.hpp"
#include "text/base64.hpp"

namespace {

using namespace pendrel;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 500;

std::string wrap76(const std::string& b64) {
  std::string out;
  for (size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

std::string text_of(std::mt19937& rng, size_t size) {
  static const char* words[] = {"quarterly", "report", "figures", "meeting", "attached",
                                "please",    "review", "the",     "and",     "numbers"};
  std::string out;
  while (out.size() < size) {
    out += words[rng() % 10];
    out += out.size() % 70 < 10 ? "\r\n" : " ";
  }
  return out;
}

// Message i: the size mix of an inbox (see the top of the file).
std::string message(int i, std::mt19937& rng) {
  const std::string head = "From: Sender <s@x.test>\r\nTo: alice@x.test\r\nSubject: message " +
                           std::to_string(i) +
                           "\r\nDate: Tue, 13 Oct 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n";
  size_t attachment = 0;
  if (i % 20 == 0)
    attachment = 600000 + rng() % 500000;  // 0.8 to 1.5 MB once in base64
  else if (i % 5 == 0)
    attachment = 30000 + rng() % 200000;
  const std::string text = text_of(rng, i % 2 ? 2000 + rng() % 6000 : 8000 + rng() % 30000);
  if (!attachment) {
    if (i % 2) return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text;
    return head + "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body><p>" + text +
           "</p></body></html>\r\n";
  }
  std::string blob(attachment, '\0');
  for (auto& c : blob) c = static_cast<char>(rng());
  return head + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n" +
         "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text +
         "\r\n--b\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"a.pdf\"\r\n\r\n" +
         wrap76(text::encode_base64(blob)) + "--b--\r\n";
}

double ms_of(const std::function<void()>& f) {
  const auto start = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One warm-up of each, then `rounds` rounds of the two in turn.
void pairs(const char* label, int rounds, const std::function<void()>& sync,
           const std::function<void()>& plain) {
  sync();
  plain();
  std::vector<double> a, b, ratio;
  for (int r = 0; r < rounds; ++r) {
    a.push_back(ms_of(sync));
    b.push_back(ms_of(plain));
    ratio.push_back(a.back() / b.back());
  }
  std::printf("%s\n", label);
  const double min_a = *std::min_element(a.begin(), a.end());
  const double min_b = *std::min_element(b.begin(), b.end());
  std::printf("  sync                              median %8.1f ms, least %8.1f ms\n", median(a),
              min_a);
  std::printf("  one plain curl run of the fetches median %8.1f ms, least %8.1f ms\n", median(b),
              min_b);
  std::printf("  ratio: median of rounds %.2f (from %.2f to %.2f), of the least %.2f\n",
              median(ratio), *std::min_element(ratio.begin(), ratio.end()),
              *std::max_element(ratio.begin(), ratio.end()), min_a / min_b);
}

}  // namespace

int main() {
  // The token travels in the call, as the test server takes it.
  bench::BenchHome home;
  testing::DovecotServer dovecot;
  if (!bench::server_started(dovecot)) return 1;
  std::mt19937 rng(7);
  size_t total = 0, newest = 0;
  for (int i = 1; i <= kMessages; ++i) {
    const std::string m = message(i, rng);
    total += m.size();
    if (i > kMessages - 50) newest += m.size();
    (void)dovecot.doveadm({"save", "-u", "alice", "-m", "INBOX"}, m);
  }
  std::printf("mailbox: %d messages, %.1f MB; the newest 50: %.1f MB\n\n", kMessages, total / 1e6,
              newest / 1e6);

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

  mail::ImapTarget t;
  t.host = args.host;
  t.port = args.port;
  t.security = args.security;
  t.username = args.username;
  t.scheme = mail::mail_scheme(mail::MailProtocol::imap, t.port, t.security);
  t.token = args.oauth_token;
  t.allow_insecure = true;

  const auto newest_fetches = [](int n) {
    std::vector<mail::FetchTarget> all;
    for (int uid = kMessages; uid > kMessages - n; --uid)
      all.push_back({std::to_string(uid), "/dev/null"});
    return all;
  };
  const auto plain_run = [&](int n) {
    const std::string config = *mail::message_fetch_config(t, newest_fetches(n)).text();
    return [config] { (void)mail::run_curl_config_blocking(config); };
  };

  size_t answered = 0;
  pairs("whole command (sandbox read, lookups, list, fetches, parse, flag restore), 50 messages",
        15,
        [&] {
          auto r = runtime::block_on(mail::imap_sync_account(args));
          answered = r ? r->at("emails").size() : 0;
        },
        plain_run(50));
  std::printf("  (answered %zu)\n\n", answered);

  // The fetch run's configuration needs the listed UIDs, and curl reads the
  // whole configuration before it connects, so the listing's own connection
  // comes before every fetch: a 50-message sync cannot cost less than the
  // plain run plus about this.
  const std::string listing = *mail::inbox_listing_config(t, "/dev/null").text();
  pairs("the listing run alone (start, STARTTLS, login, both searches), 50-message plain run", 15,
        [&] { (void)mail::run_curl_config_blocking(listing); }, plain_run(50));
  std::printf("\n");

  size_t fetched = 0;
  pairs("IMAP work (list, fetches, parse, flag restore), 500 messages", 7,
        [&] {
          auto r = mail::fetch_imap_messages(t, "bench", kMessages);
          fetched = r ? r->emails.size() : 0;
        },
        plain_run(kMessages));
  std::printf("  (fetched %zu)\n\n", fetched);

  return 0;
}
