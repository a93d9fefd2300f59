// Prints the median wall time of one send through a local SMTP server, split
// into the sandbox offer and the server run (message file and curl), beside
// the whole command. Figures only; it never passes or fails.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_home.hpp"
#include "bench/median_timing.hpp"
#include "credentials/secrets_file.hpp"
#include "mail/mail_composer.hpp"
#include "mail/mail_sender.hpp"
#include "mail/settings.hpp"
#include "runtime/runtime.hpp"
#include "support/sandbox_server.hpp"
#include "support/smtp_server.hpp"
#include "support/temp_home.hpp"

using namespace pendrel;
using bench::median_ms;

int main() {
  bench::BenchHome home;
  testing::SmtpServer server;  // STARTTLS by default
  if (!bench::server_started(server)) return 1;
  testing::SandboxServer sandbox;
  if (!sandbox.running())
    std::fprintf(stderr, "sandbox stand-in not running (%s); the offer is measured failing\n",
                 sandbox.error().c_str());
  testing::write_file(credentials::secrets_file_path(), R"({"acc-b":"alice-pass"})", 0600);

  mail::SendArgs a;
  a.account_id = "acc-b";
  a.from_name = "Bench";
  a.from_email = "bench@example.org";
  a.to = {"one@example.org", "two@example.org"};
  a.subject = "Benchmark";
  a.body_html = std::string(20000, 'x');
  a.smtp_host = "127.0.0.1";
  a.smtp_port = server.port();
  a.smtp_security = "STARTTLS";
  a.smtp_username = "alice";
  a.allow_insecure_ssl = true;

  const auto mail = mail::compose_mail(a, 1, mail::mail_module_settings().message_id_domain);
  const std::string scheme = mail::mail_scheme(mail::MailProtocol::smtp, a.smtp_port, "STARTTLS");
  auto config = [&] {
    mail::CurlConfig c;
    c.quoted("url", mail::mail_url(scheme, a.smtp_host, a.smtp_port, ""));
    c.quoted("mail-from", a.from_email);
    mail::add_auth_lines(c, a.smtp_username, std::nullopt, std::string("alice-pass"));
    for (auto& r : mail.recipients) c.quoted("mail-rcpt", r);
    mail::add_tls_lines(c, mail::MailProtocol::smtp, scheme, a.smtp_port, a.smtp_security, true);
    c.number("max-time", 20).flag("silent").flag("show-error");
    return c;
  };

  double offer =
      median_ms([&] { mail::send_to_local_mailpit(a.from_email, mail.recipients, mail.text); });
  double run = median_ms([&] {
    auto out = mail::send_with_curl(mail.text, config());
    if (out.kind != mail::ServerSendOutcome::Kind::finished || !out.run.succeeded())
      std::fprintf(stderr, "server run failed: %s\n", out.error.c_str());
  });
  double whole = median_ms([&] {
    auto r = runtime::block_on(mail::smtp_send_email(a));
    if (!r) std::fprintf(stderr, "send failed: %s\n", r.error().c_str());
  });
  std::printf("send (20 kB body, 2 recipients, STARTTLS), median of 15:\n");
  std::printf("  sandbox offer   %7.2f ms\n", offer);
  std::printf("  server run      %7.2f ms\n", run);
  std::printf("  whole command   %7.2f ms   (other work %6.2f ms)\n", whole, whole - offer - run);
  return 0;
}
