#include "mail/mailbox_sync.hpp"

#include <stdlib.h>

#include <algorithm>
#include <asio/experimental/awaitable_operators.hpp>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_set>

#include "mail/curl/curl_failure.hpp"
#include "mail/mail_credentials.hpp"
#include "mail/sandbox_reader.hpp"
#include "runtime/runtime.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

// A directory of our own under the temporary directory (created owner-only
// by mkdtemp), removed with everything in it when done.
class FetchDir {
 public:
  static std::optional<FetchDir> create() {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "pendrel-fetch-XXXXXX").string();
    if (ec || !mkdtemp(pattern.data())) return std::nullopt;
    return FetchDir(pattern);
  }
  FetchDir(FetchDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  FetchDir(const FetchDir&) = delete;
  FetchDir& operator=(const FetchDir&) = delete;
  FetchDir& operator=(FetchDir&&) = delete;
  ~FetchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // The file's bytes, read in one go at the size it has; empty when it is
  // missing (curl makes no file for a fetch that received nothing).
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string out;
    if (!in) return out;
    const std::streamoff size = in.tellg();
    if (size <= 0) return out;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(out.data(), size);
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
  }
  // A file done with goes at once, so that a long run does not leave all its
  // removals to the end.
  static void remove(const std::string& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }

 private:
  explicit FetchDir(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Fetching a message's body sets \Seen on the server, which every other
// client of the mailbox would then show as read. The UIDs that were unseen
// before the fetches get the flag taken off again afterwards, as the last
// transfer of the fetch run; its outcome is of no consequence to the answer.
std::string restore_unseen_request(const std::vector<std::string>& fetched,
                                   const std::vector<std::string>& unseen) {
  std::unordered_set<std::string> was_unseen(unseen.begin(), unseen.end());
  std::string set;
  for (const auto& uid : fetched) {
    if (!was_unseen.count(uid)) continue;
    if (!set.empty()) set += ',';
    set += uid;
  }
  return set.empty() ? std::string() : "UID STORE " + set + " -FLAGS (\\Seen)";
}

using Clock = std::chrono::steady_clock;

// The time from now until `until`, rounded up, and never below zero.
std::chrono::milliseconds time_left(Clock::time_point until) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()));
}

std::string seconds_text(std::chrono::milliseconds d) {
  return std::to_string(std::chrono::ceil<std::chrono::seconds>(d).count());
}

// The listing run: the UIDs, then the unread UIDs into a file of `dir` over
// the same login. It is judged by the listing's own transfer, so a failing
// unread listing changes nothing; without a directory the listing runs alone.
// A run still going at `until` is stopped, and the sync with it.
std::expected<std::string, std::string> list_inbox(StartedCurl& curl, const ImapTarget& target,
                                                   const FetchDir* dir, Clock::time_point until,
                                                   std::chrono::milliseconds deadline) {
  const auto config = dir ? inbox_listing_config(target, (dir->path() / "unseen").string()).text()
                          : inbox_command_config(target, "UID SEARCH ALL").text();
  if (!config) return std::unexpected(config.error());
  CurlOutcome outcome = curl.run(*config, time_left(until));
  if (!outcome) return std::unexpected(outcome.error());
  if (!outcome->exited && Clock::now() >= until)
    return std::unexpected("The server did not answer the inbox listing within " +
                           seconds_text(deadline) + " seconds.");
  const bool listed = dir ? outcome->succeeded() || fetch_successes(outcome->stdout_bytes, 1)[0]
                          : outcome->succeeded();
  if (!listed)
    return std::unexpected(describe_curl_failure(*outcome, sync_max_time_seconds).text());
  return text::lossy_utf8(outcome->stdout_bytes);
}

// The records of the fetches that ended well, and whether the run was
// stopped at its limit.
struct FetchRun {
  std::vector<SyncedEmail> records;
  bool stopped = false;
};

FetchRun fetch_in_one_run(StartedCurl& curl, const ImapTarget& target,
                          const std::string& account_id, const std::vector<std::string>& uids,
                          long long max_time, const FetchDir& dir, const std::string& then_request,
                          std::optional<std::chrono::milliseconds> limit) {
  FetchRun run;
  std::vector<FetchTarget> fetches;
  fetches.reserve(uids.size());
  for (size_t i = 0; i < uids.size(); ++i)
    fetches.push_back({uids[i], (dir.path() / std::to_string(i)).string()});
  // UIDs of digits meet no refusal once the list run's values passed.
  CurlConfig config = message_fetch_config(target, fetches, max_time);
  if (!then_request.empty())
    add_next_inbox_command(config, target, then_request, (dir.path() / "then").string());
  auto text = config.text();
  if (!text) return run;
  // Each message is parsed as soon as its fetch has ended, while curl goes on
  // with the next ones, so that little parsing is left once the run ends.
  std::vector<std::optional<SyncedEmail>> parsed(fetches.size());
  std::vector<bool> taken(fetches.size(), false);
  const auto take = [&](size_t i) {
    if (taken[i]) return;
    taken[i] = true;
    const std::string raw = FetchDir::read(fetches[i].path);
    if (!raw.empty()) parsed[i] = imap_record(account_id, uids[i], raw);
    FetchDir::remove(fetches[i].path);
  };
  FetchProgress progress(fetches.size(), [&](size_t i) {
    try {
      take(i);
    } catch (const std::exception&) {
      taken[i] = false;  // tried again once curl has been reaped
    }
  });
  CurlOutcome outcome =
      curl.run(*text, limit, [&](std::string_view piece) { progress.feed(piece); });
  if (!outcome) return run;
  run.stopped = !outcome->exited;
  // The run's own status is the last transfer's; each fetch is judged by its
  // own line, and a failed or empty one leaves only its message out. The
  // file of a fetch cut off by the limit has no line. The lines seen as the
  // run went are the same lines, so this only picks up what they missed.
  const std::vector<bool> ok = fetch_successes(outcome->stderr_bytes, fetches.size());
  run.records.reserve(uids.size());
  for (size_t i = 0; i < fetches.size(); ++i) {
    if (!ok[i]) continue;
    take(i);
    if (parsed[i]) run.records.push_back(std::move(*parsed[i]));
  }
  return run;
}

// The two curl runs of a sync, started before they are needed: the listing's
// while the credentials are looked up, the fetches' while the listing runs.
struct SyncRuns {
  StartedCurl listing, fetches;
};

std::expected<ImapFetch, std::string> fetch_with(SyncRuns& runs, const ImapTarget& target,
                                                 const std::string& account_id, size_t limit,
                                                 std::chrono::milliseconds deadline) {
  StartedCurl& fetcher = runs.fetches;
  const Clock::time_point until = Clock::now() + deadline;
  // The raw messages and the unread listing go to files of a private
  // directory, so that each run can carry several transfers over one login.
  const std::optional<FetchDir> dir = FetchDir::create();
  auto listed = list_inbox(runs.listing, target, dir ? &*dir : nullptr, until, deadline);
  if (!listed) return std::unexpected(listed.error());
  const std::vector<std::string> selected = select_uids(search_uids(*listed), limit);
  ImapFetch out;
  if (selected.empty()) return out;
  out.missing = selected.size();
  // A directory that cannot be made leaves every message out, as a fetch
  // run that cannot start would.
  if (!dir) return out;
  // The fetch run ends early enough to leave time for the flag restore.
  const Clock::time_point fetch_until = until - sync_restore_reserve;
  if (Clock::now() >= fetch_until) {
    out.out_of_time = true;
    return out;
  }
  const std::vector<std::string> unseen =
      search_uids(text::lossy_utf8(FetchDir::read((dir->path() / "unseen").string())));
  const std::string restore = restore_unseen_request(selected, unseen);
  FetchRun run = fetch_in_one_run(fetcher, target, account_id, selected, sync_max_time_seconds,
                                  *dir, restore, time_left(fetch_until));
  if (run.stopped && !restore.empty()) {
    // Stopped before its last transfer, the run left the fetched messages
    // marked as read: the restore gets a short run of its own.
    if (auto config = inbox_command_config(target, restore).text())
      (void)run_curl_config_blocking(*config, time_left(until));
  }
  out.out_of_time = run.stopped && Clock::now() >= fetch_until;
  out.missing = selected.size() - run.records.size();
  out.emails = std::move(run.records);
  return out;
}

}  // namespace

std::expected<ImapFetch, std::string> fetch_imap_messages(const ImapTarget& target,
                                                          const std::string& account_id,
                                                          size_t limit,
                                                          std::chrono::milliseconds deadline) {
  SyncRuns runs;
  return fetch_with(runs, target, account_id, limit, deadline);
}

std::vector<SyncedEmail> fetch_imap_uids(const ImapTarget& target, const std::string& account_id,
                                         const std::vector<std::string>& uids, long long max_time) {
  if (uids.empty()) return {};
  const std::optional<FetchDir> dir = FetchDir::create();
  if (!dir) return {};
  StartedCurl curl;
  return fetch_in_one_run(curl, target, account_id, uids, max_time, *dir, {}, std::nullopt).records;
}

namespace {

// The sandbox's messages for the account; none when it cannot be read.
asio::awaitable<std::vector<SyncedEmail>> read_sandbox(std::string account_id, std::string email) {
  try {
    auto read = [id = std::move(account_id), email = std::move(email)] {
      return fetch_mailpit_messages(id, email);
    };
    co_return co_await runtime::run_blocking(read);
  } catch (const std::exception&) {
    co_return std::vector<SyncedEmail>{};  // a sandbox that cannot be read holds nothing for us
  }
}

// The IMAP side of a sync: the credentials, then, when there are any, the
// IMAP work. A task of the work that cannot complete throws.
struct ImapSide {
  bool has_credentials = false;
  ImapTarget target;
  std::expected<ImapFetch, std::string> fetched;
};

asio::awaitable<ImapSide> imap_side(SyncArgs args, size_t limit) {
  using namespace asio::experimental::awaitable_operators;
  ImapSide side;
  // Named: g++ 12 destroys temporaries of a co_await expression twice.
  std::string account_id = args.account_id;
  std::optional<std::string> no_password, token = args.oauth_token;
  // The two curl runs are started (curl loading itself and its libraries) on
  // the blocking pool while the lookups wait on the secret service; killed
  // unused when there are no credentials.
  auto start_runs = [] { return std::make_shared<SyncRuns>(); };
  auto lookups =
      choose_mail_credentials(std::move(account_id), std::move(no_password), std::move(token));
  auto starting = runtime::run_blocking(start_runs);
  MailCredentials creds;
  std::shared_ptr<SyncRuns> runs;
  std::tie(creds, runs) = co_await (std::move(lookups) && std::move(starting));
  if (!creds.any()) co_return side;
  side.has_credentials = true;
  ImapTarget& target = side.target;
  target.host = args.host;
  target.port = args.port;
  target.security = args.security;
  target.username = args.username;
  target.scheme = mail_scheme(MailProtocol::imap, args.port, args.security);
  target.token = std::move(creds.token);
  target.password = std::move(creds.password);
  target.allow_insecure = args.allow_insecure_ssl.value_or(false);
  auto work = [runs, target, id = args.account_id, limit, deadline = args.deadline] {
    return fetch_with(*runs, target, id, limit, deadline);
  };
  side.fetched = co_await runtime::run_blocking(work);
  co_return side;
}

}  // namespace

asio::awaitable<CommandResult> run_imap_sync(SyncArgs args) {
  using namespace asio::experimental::awaitable_operators;
  const size_t limit = sync_limit(args.max_messages);

  // The sandbox read needs nothing of the IMAP side, so the two run at the
  // same time: the credential lookups and the IMAP runs do not wait for it.
  std::vector<SyncedEmail> sandbox;
  ImapSide imap;
  try {
    auto sandbox_task = read_sandbox(args.account_id, args.email);
    auto imap_task = imap_side(args, limit);
    std::tie(sandbox, imap) = co_await (std::move(sandbox_task) && std::move(imap_task));
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }

  if (!imap.has_credentials) {
    const bool ok = !sandbox.empty();
    const std::string status =
        ok ? "Synced " + std::to_string(sandbox.size()) +
                 " message(s) from local Kestle Mailpit stream (set IMAP password or App "
                 "Password in Accounts Settings for remote " +
                 args.host + ")."
           : "Awaiting IMAP password / Google App Password for " + args.email + " (" + args.host +
                 ":" + std::to_string(args.port) + "). Click Accounts Settings to authenticate.";
    co_return sync_result(args.account_id, ok, "mailpit", status, std::move(sandbox));
  }
  if (!imap.fetched) {
    const bool ok = !sandbox.empty();
    co_return sync_result(args.account_id, ok, "error", "IMAP sync error: " + imap.fetched.error(),
                          std::move(sandbox));
  }
  std::vector<SyncedEmail> emails = std::move(imap.fetched->emails);
  const size_t missing = imap.fetched->missing;
  const std::string status =
      sync_status(emails.size(), missing, imap.fetched->out_of_time, args.deadline, imap.target);
  emails.insert(emails.end(), std::make_move_iterator(sandbox.begin()),
                std::make_move_iterator(sandbox.end()));
  co_return sync_result(args.account_id, true, "imap", status, std::move(emails), missing);
}

asio::awaitable<CommandResult> imap_sync_account(SyncArgs args) {
  try {
    co_return co_await run_imap_sync(std::move(args));
  } catch (const std::exception& e) {
    co_return std::unexpected(std::string(e.what()));
  }
}

}  // namespace pendrel::mail
