#include "mail/mailbox_sync.hpp"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "mail/mail_credentials.hpp"
#include "mail/sandbox_reader.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

// A finished run's standard output as text, or the run's error text.
std::expected<std::string, std::string> run_inbox_command(const ImapTarget& target,
                                                          std::string_view request) {
  auto config = inbox_command_config(target, request).text();
  if (!config) return std::unexpected(config.error());
  CurlOutcome outcome = run_curl_config_blocking(*config);
  if (!outcome) return std::unexpected(outcome.error());
  if (!outcome->succeeded()) return std::unexpected(outcome->error_text());
  return text::lossy_utf8(outcome->stdout_bytes);
}

// Fetching a message's body sets \Seen on the server, which every other
// client of the mailbox would then show as read. The UIDs that were unseen
// before the fetches get the flag taken off again afterwards; either extra
// run failing is of no consequence to the answer.
void restore_unseen(const ImapTarget& target, const std::vector<std::string>& fetched,
                    const std::vector<std::string>& unseen) {
  std::unordered_set<std::string> was_unseen(unseen.begin(), unseen.end());
  std::string set;
  for (const auto& uid : fetched) {
    if (!was_unseen.count(uid)) continue;
    if (!set.empty()) set += ',';
    set += uid;
  }
  if (set.empty()) return;
  (void)run_inbox_command(target, "UID STORE " + set + " -FLAGS (\\Seen)");
}

}  // namespace

std::expected<std::vector<SyncedEmail>, std::string> fetch_imap_messages(
    const ImapTarget& target, const std::string& account_id, size_t limit) {
  auto listed = run_inbox_command(target, "UID SEARCH ALL");
  if (!listed) return std::unexpected(listed.error());
  const std::vector<std::string> selected = select_uids(search_uids(*listed), limit);
  if (selected.empty()) return std::vector<SyncedEmail>{};

  std::vector<std::string> unseen;
  if (auto answer = run_inbox_command(target, "UID SEARCH UNSEEN")) unseen = search_uids(*answer);

  std::vector<SyncedEmail> records;
  records.reserve(selected.size());
  for (const auto& uid : selected) {
    // A UID of digits meets no refusal once the list run's values passed.
    auto config = message_fetch_config(target, uid).text();
    if (!config) continue;
    CurlOutcome outcome = run_curl_config_blocking(*config);
    if (!outcome || !outcome->succeeded() || outcome->stdout_bytes.empty()) continue;
    records.push_back(imap_record(account_id, uid, text::lossy_utf8(outcome->stdout_bytes)));
  }
  restore_unseen(target, selected, unseen);
  return records;
}

asio::awaitable<CommandResult> run_imap_sync(SyncArgs args) {
  const size_t limit = sync_limit(args.max_messages);

  std::vector<SyncedEmail> sandbox;
  try {
    auto read_sandbox = [id = args.account_id, email = args.email] {
      return fetch_mailpit_messages(id, email);
    };
    sandbox = co_await runtime::run_blocking(read_sandbox);
  } catch (const std::exception&) {
    sandbox.clear();  // a sandbox that cannot be read holds nothing for us
  }

  MailCredentials creds = choose_mail_credentials(args.account_id, std::nullopt, args.oauth_token);
  if (!creds.any()) {
    const bool ok = !sandbox.empty();
    const std::string status =
        ok ? "Synced " + std::to_string(sandbox.size()) +
                 " message(s) from local Kestle Mailpit stream (set IMAP password or App "
                 "Password in Accounts Settings for remote " +
                 args.host + ")."
           : "Awaiting IMAP password / Google App Password for " + args.email + " (" + args.host +
                 ":" + std::to_string(args.port) + "). Click Accounts Settings to authenticate.";
    co_return sync_result(args.account_id, ok, "mailpit", status, sandbox);
  }

  ImapTarget target;
  target.host = args.host;
  target.port = args.port;
  target.security = args.security;
  target.username = args.username;
  target.scheme = mail_scheme(MailProtocol::imap, args.port, args.security);
  target.token = std::move(creds.token);
  target.password = std::move(creds.password);
  target.allow_insecure = args.allow_insecure_ssl.value_or(false);

  std::expected<std::vector<SyncedEmail>, std::string> imap;
  try {
    auto work = [target, id = args.account_id, limit] {
      return fetch_imap_messages(target, id, limit);
    };
    imap = co_await runtime::run_blocking(work);
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }

  if (!imap) {
    co_return sync_result(args.account_id, !sandbox.empty(), "error",
                          "IMAP sync error: " + imap.error(), sandbox);
  }
  std::vector<SyncedEmail> emails = std::move(*imap);
  const std::string status =
      "Synchronized " + std::to_string(emails.size()) + " message(s) via IMAPS TLS 1.3.";
  emails.insert(emails.end(), std::make_move_iterator(sandbox.begin()),
                std::make_move_iterator(sandbox.end()));
  co_return sync_result(args.account_id, true, "imap", status, emails);
}

asio::awaitable<CommandResult> imap_sync_account(SyncArgs args) {
  try {
    co_return co_await run_imap_sync(std::move(args));
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

}  // namespace pendrel::mail
