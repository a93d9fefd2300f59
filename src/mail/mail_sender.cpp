#include "mail/mail_sender.hpp"

#include <chrono>
#include <exception>

#include "mail/curl/curl_failure.hpp"
#include "mail/envelope_address.hpp"
#include "mail/mail_composer.hpp"
#include "mail/mail_credentials.hpp"
#include "mail/message_file.hpp"
#include "mail/settings.hpp"
#include "process/process.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

constexpr std::string_view kSandboxUrl = "smtp://127.0.0.1:1025";
constexpr long long kSendMaxTime = 20;

// A NUL would cut the argument short: refused like a line break.
bool holds_line_break(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos;
}

uint64_t send_time_now() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  return secs < 0 ? 0 : static_cast<uint64_t>(secs);
}

Json send_result(std::string transport, std::string status_message) {
  Json j = Json::object();
  j["ok"] = true;
  j["transport"] = std::move(transport);
  j["status_message"] = std::move(status_message);
  return j;
}

// The envelope's addresses are the bare ones of the entries: the sender's,
// then those of `to` and `cc` in their order.
std::optional<std::string> first_envelope_refusal(const SendArgs& a, const ComposedMail& mail) {
  if (auto r = envelope_refusal(a.from_email, mail.sender)) return r;
  size_t i = 0;
  for (const auto* list : {&a.to, &a.cc})
    for (const auto& written : *list)
      if (auto r = envelope_refusal(written, mail.recipients.at(i++))) return r;
  return std::nullopt;
}

}  // namespace

CurlConfig send_curl_config(const SendArgs& a, const std::string& sender,
                            const std::vector<std::string>& recipients, const std::string& scheme,
                            const MailCredentials& creds) {
  CurlConfig config;
  // curl greets the server with the URL's path; without one it appends the
  // upload file's name and says EHLO with that. Our own domain is the name we
  // present.
  config.quoted("url", mail_url(scheme, a.smtp_host, a.smtp_port,
                                "/" + mail_module_settings().message_id_domain));
  config.quoted("mail-from", sender);
  add_auth_lines(config, a.smtp_username, creds.token, creds.password);
  for (const auto& r : recipients) config.quoted("mail-rcpt", r);
  add_tls_lines(config, MailProtocol::smtp, scheme, a.smtp_port, a.smtp_security,
                a.allow_insecure_ssl.value_or(false));
  config.number("max-time", kSendMaxTime);
  config.flag("silent");
  config.flag("show-error");
  return config;
}

bool send_to_local_mailpit(const std::string& from, const std::vector<std::string>& recipients,
                           const std::string& message) {
  // An address with a line break would put extra SMTP commands on the
  // sandbox's wire; such a message is simply not offered.
  if (holds_line_break(from)) return false;
  std::vector<std::string> argv =
      curl_argv({"-s", "-m", "4", "--url", std::string(kSandboxUrl), "--mail-from", from});
  for (const auto& r : recipients) {
    if (holds_line_break(r)) return false;
    argv.push_back("--mail-rcpt");
    argv.push_back(r);
  }
  argv.push_back("--upload-file");
  argv.push_back("-");
  process::RunOptions options;
  options.stdin_data = message;
  auto out = process::run_process(argv, options);
  return out && out->success();
}

ServerSendOutcome send_with_curl(const std::string& message, CurlConfig config) {
  ServerSendOutcome outcome;
  // The message goes to curl as a file it inherits, since its standard
  // input carries the configuration; a refused value makes none.
  config.quoted("upload-file", MessageFile::child_path);
  auto text = config.text();
  if (!text) {
    outcome.kind = ServerSendOutcome::Kind::refused;
    outcome.error = text.error();
    return outcome;
  }
  auto file = MessageFile::create(message);
  if (!file) {
    outcome.error = file.error();
    return outcome;
  }
  auto run = run_curl_config_blocking(*text, std::nullopt, file->fd());
  if (!run) {
    outcome.error = run.error();
    return outcome;
  }
  outcome.kind = ServerSendOutcome::Kind::finished;
  outcome.run = std::move(*run);
  return outcome;
}

asio::awaitable<CommandResult> smtp_send_email(SendArgs a) {
  if (a.to.empty()) co_return std::unexpected(std::string("At least one recipient is required."));
  const uint64_t send_time = send_time_now();
  const ComposedMail mail = compose_mail(a, send_time, mail_module_settings().message_id_domain);
  // Checked before anything goes out: the sandbox gets the same envelope.
  if (auto refused = first_envelope_refusal(a, mail)) co_return std::unexpected(*refused);

  // The command takes no password of its own: it is always the stored one.
  // Named: g++ 12 destroys temporaries of a co_await expression twice.
  std::string account_id = a.account_id;
  std::optional<std::string> no_password, token = a.oauth_token;
  const MailCredentials creds = co_await choose_mail_credentials(
      std::move(account_id), std::move(no_password), std::move(token));

  // The blocking jobs borrow from this frame, which outlives each await. They
  // are named rather than written inside the co_await: g++ 12 destroys a
  // lambda temporary of a co_await expression twice.
  auto offer = [&mail] { return send_to_local_mailpit(mail.sender, mail.recipients, mail.text); };
  bool in_sandbox = false;
  try {
    in_sandbox = co_await runtime::run_blocking(offer);
  } catch (...) {
    in_sandbox = false;
  }

  if (!creds.any()) {
    if (in_sandbox)
      co_return send_result(
          "smtp://127.0.0.1:1025 (Kestle Mailpit)",
          "Delivered to live Kestle Mailpit stream (127.0.0.1:8025). Add SMTP password for " +
              a.from_email + " in Accounts Settings to relay externally.");
    co_return std::unexpected("No SMTP password stored for " + a.from_email +
                              " and local Mailpit (127.0.0.1:1025) was unreachable.");
  }

  const std::string scheme = mail_scheme(MailProtocol::smtp, a.smtp_port, a.smtp_security);
  CurlConfig config = send_curl_config(a, mail.sender, mail.recipients, scheme, creds);
  auto send = [&mail, &config] { return send_with_curl(mail.text, std::move(config)); };
  ServerSendOutcome outcome;
  try {
    outcome = co_await runtime::run_blocking(send);
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  } catch (...) {
    co_return std::unexpected(std::string("The send task ended abnormally."));
  }

  const std::string port = std::to_string(a.smtp_port);
  std::string error;
  switch (outcome.kind) {
    case ServerSendOutcome::Kind::failed:
      co_return std::unexpected(outcome.error);
    case ServerSendOutcome::Kind::refused:
      error = outcome.error;
      break;
    case ServerSendOutcome::Kind::finished:
      if (outcome.run.succeeded())
        co_return send_result(
            scheme + "://" + a.smtp_host + ":" + port,
            "Dispatched via " + a.smtp_host + ":" + port + " (" +
                security_used(MailProtocol::smtp, scheme, a.smtp_port, a.smtp_security) + ")" +
                (in_sandbox ? " + captured in Mailpit" : ""));
      error = describe_curl_failure(outcome.run, kSendMaxTime).text();
      break;
  }
  if (in_sandbox)
    co_return send_result("smtp://127.0.0.1:1025 (Mailpit Fallback)",
                          "Delivered to local Mailpit (127.0.0.1:8025). Remote SMTP (" +
                              a.smtp_host + ") returned: " + error);
  co_return std::unexpected("SMTP error (" + a.smtp_host + "): " + error);
}

}  // namespace pendrel::mail
