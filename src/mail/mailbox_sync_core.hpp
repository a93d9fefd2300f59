// The decisions of a synchronisation, apart from its curl runs: the message
// limit, the UIDs a search answer lists and which of them to fetch, the
// configuration texts of the runs, the record built from one raw message,
// and the answer's form.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/curl/curl_config.hpp"
#include "mail/synced_email.hpp"
#include "text/json.hpp"

namespace pendrel::mail {

// 15 when not given; then at least 1 and at most 50.
size_t sync_limit(std::optional<uint64_t> max_messages);

// The UIDs on every line starting with "* SEARCH", in order (pieces that are
// not all digits are skipped). `output` is curl's standard output as text.
std::vector<std::string> search_uids(std::string_view output);

// The last `limit` UIDs, the last listed first.
std::vector<std::string> select_uids(const std::vector<std::string>& listed, size_t limit);

// Everything the runs of one synchronisation are built from.
struct ImapTarget {
  std::string host;  // as the call gave it; trimmed only inside the URL
  uint16_t port = 0;
  std::string security;
  std::string username;
  std::string scheme;
  std::optional<std::string> token;
  std::optional<std::string> password;
  bool allow_insecure = false;
};

// Every run of a synchronisation, and each fetch within its one fetch run,
// ends after this many seconds.
inline constexpr long long sync_max_time_seconds = 15;

// The IMAP work of one synchronisation, listing and fetches together, ends
// after this long with what it has: a server that lets every fetch run into
// its own limit would otherwise hold one sync for that limit times the
// number of messages.
inline constexpr std::chrono::seconds sync_deadline{60};
// The last part of that time, kept for taking the \Seen flag off the fetched
// messages again when the fetch run had to be stopped before it did so.
inline constexpr std::chrono::seconds sync_restore_reserve{5};

// How the runs reach the server, for the status text: "IMAPS", "IMAP
// with STARTTLS" (required, so a run that succeeded used it) or "IMAP without
// encryption".
std::string security_used(const ImapTarget& target);

// The status text of a synchronisation that fetched `fetched` of the
// selected messages and could not fetch `missing` more; `out_of_time` when
// the deadline (of `deadline`) cut the fetches short.
std::string sync_status(size_t fetched, size_t missing, bool out_of_time,
                        std::chrono::milliseconds deadline, const ImapTarget& target);

// A run against the inbox with an IMAP command of its own ("UID SEARCH ALL").
CurlConfig inbox_command_config(const ImapTarget& target, std::string_view request);

// The listing of the inbox's UIDs (its answer on standard output, followed by
// a "0 {exit status}" line) and, over the same connection, the listing of
// its unread UIDs into `unseen_output`. A failing listing ends the run.
CurlConfig inbox_listing_config(const ImapTarget& target, const std::string& unseen_output);
// Appends one more transfer to a run: an inbox command of its own whose
// answer goes to `output`.
void add_next_inbox_command(CurlConfig& config, const ImapTarget& target, std::string_view request,
                            const std::string& output);

// One message to fetch and the file its raw text goes to.
struct FetchTarget {
  std::string uid;
  std::string path;
};
// The fetches of a synchronisation in one run, in the order given, so that
// curl logs in once and fetches the messages one by one over that
// connection; curl's time limit holds for each fetch. Standard error gets
// one "{index} {exit status}" line per fetch as it ends: unbuffered, so the
// lines of the fetches that ended survive a run killed at the deadline.
CurlConfig message_fetch_config(const ImapTarget& target, const std::vector<FetchTarget>& fetches,
                                long long max_time = sync_max_time_seconds);
// Which of `transfers` fetches the run's write-out lines report as finished
// with status 0; a fetch they do not report has failed. Other lines (curl's
// error messages) are skipped.
std::vector<bool> fetch_successes(std::string_view write_out, size_t transfers);
// The fetch that one write-out line (without its line end) reports as
// finished with status 0; none for any other line.
std::optional<size_t> finished_fetch(std::string_view line, size_t transfers);

// Follows a fetch run's write-out while it arrives, in pieces of any size,
// and names each fetch as soon as its line reports it finished with status 0.
// curl closes a fetch's file before it writes the line, so the file is whole
// by then and can be read while the later fetches are still on their way.
class FetchProgress {
 public:
  FetchProgress(size_t transfers, std::function<void(size_t)> on_fetched)
      : transfers_(transfers), on_fetched_(std::move(on_fetched)) {}
  // Takes the next piece; `on_fetched` is called for every line it completes.
  void feed(std::string_view piece);

 private:
  size_t transfers_;
  std::function<void(size_t)> on_fetched_;
  std::string partial_;  // the start of a line whose end has not come yet
};

// The record of one fetched message, from its raw bytes.
SyncedEmail imap_record(const std::string& account_id, std::string_view uid,
                        std::string_view message);

// The sender given to a message without a From header.
inline constexpr std::string_view unknown_sender_name = "Unknown Sender";
inline constexpr std::string_view unknown_sender_address = "unknown-sender@invalid";

// `missing` counts the listed messages that could not be fetched, so that the page
// can tell a partial synchronisation from a whole one without reading the text.
// The records are taken by value and moved into the answer.
Json sync_result(const std::string& account_id, bool ok, std::string_view source,
                 const std::string& status_message, std::vector<SyncedEmail> emails,
                 size_t missing = 0);

}  // namespace pendrel::mail
