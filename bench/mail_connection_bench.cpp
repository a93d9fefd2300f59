// Prints the median wall time of one IMAP and one SMTP connection test against
// local servers, beside a bare `curl` run with the same settings, so that the
// overhead of our own code (probe, configuration, process handling) shows.
// Figures only; it never passes or fails.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_home.hpp"
#include "bench/median_timing.hpp"
#include "mail/connection_test.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "support/dovecot_server.hpp"
#include "support/smtp_server.hpp"

namespace {

using namespace pendrel;
using bench::median_ms;

void report(const char* name, double ours, double bare) {
  std::printf("%-5s connection test  median %7.2f ms   bare curl %7.2f ms   overhead %6.2f ms\n",
              name, ours, bare, ours - bare);
}

void bare_curl(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"curl"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto out = process::run_process(argv);
  if (!out || !out->success()) std::fprintf(stderr, "bare curl run failed\n");
}

}  // namespace

int main() {
  bench::BenchHome home;
  testing::DovecotServer dovecot;
  if (!bench::server_started(dovecot)) return 1;
  mail::ConnectionTestArgs imap{.account_id = "bench",
                                .host = "127.0.0.1",
                                .port = dovecot.imap_port(),
                                .security = "STARTTLS",
                                .username = "alice",
                                .password = "alice-pass",
                                .allow_insecure_ssl = true,
                                .oauth_token = std::nullopt};
  std::string imap_url = "imap://127.0.0.1:" + std::to_string(dovecot.imap_port()) + "/";
  double imap_ours = median_ms([&] {
    auto r = runtime::block_on(mail::imap_test_connection(imap));
    if (!r || !r->at("ok").get<bool>()) std::fprintf(stderr, "IMAP test did not verify\n");
  });
  double imap_bare = median_ms([&] {
    bare_curl({"-s", "-S", "-m", "12", "--url", imap_url, "-X", "STATUS INBOX (MESSAGES UNSEEN)",
               "-u", "alice:alice-pass", "--ssl-reqd", "-k"});
  });
  report("IMAP", imap_ours, imap_bare);

  testing::SmtpServer smtp_server;
  if (!bench::server_started(smtp_server)) return 1;
  auto smtp = imap;
  smtp.port = smtp_server.port();
  std::string smtp_url = "smtp://127.0.0.1:" + std::to_string(smtp_server.port());
  double smtp_ours = median_ms([&] {
    auto r = runtime::block_on(mail::smtp_test_connection(smtp));
    if (!r || !r->at("ok").get<bool>()) std::fprintf(stderr, "SMTP test did not verify\n");
  });
  double smtp_bare = median_ms([&] {
    bare_curl(
        {"-s", "-S", "-m", "12", "--url", smtp_url, "-u", "alice:alice-pass", "--ssl-reqd", "-k"});
  });
  report("SMTP", smtp_ours, smtp_bare);
  return 0;
}
