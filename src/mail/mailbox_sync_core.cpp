/*
 * Holds the parts of an IMAP inbox synchronisation that do not run curl. It clamps the message
 * count, pulls UIDs from a search answer and picks the newest ones. It builds the curl
 * configuration texts for the listing run and the fetch run, and reads the fetch run's write-out
 * lines, either all at once or piece by piece as they stream. It also turns one raw message into a
 * record and shapes the JSON answer. The listing and fetch configurations share the auth and TLS
 * lines, and finished_fetch is the one line test behind both fetch_successes and FetchProgress.
 */
#include "mail/mailbox_sync_core.hpp"

#include <algorithm>

#include "mail/message_parser.hpp"
#include "mail/white_space_scan.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

// An empty piece is not all digits, so an empty index or search word is always rejected.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Splits at Unicode white space, calling f for each non-empty piece.
template <class F>
void for_each_word(std::string_view s, F f) {
  // start marks the first byte of the current word; white_space_length gives the length of the
  // white space at i, or zero when there is none.
  size_t i = 0, start = 0;
  while (i < s.size()) {
    if (const size_t ws = white_space_length(s, i)) {
      if (i > start) f(s.substr(start, i - start));
      i += ws;
      start = i;
    } else {
      ++i;
    }
  }
  // The last word has no white space after it, so it is emitted here; trailing white space leaves
  // i equal to start, and nothing is emitted.
  if (i > start) f(s.substr(start, i - start));
}

// Keeps only the addresses, not the display names; parse_address_list already drops entries whose
// address is empty, and a missing header gives an empty list.
std::vector<std::string> recipient_addresses(const HeaderMap& h, const std::string& name) {
  std::vector<std::string> out;
  const std::string* value = find_header(h, name);
  if (!value) return out;
  for (ParsedAddress& a : parse_address_list(*value)) out.push_back(std::move(a.address));
  return out;
}

// One line per transfer: its place in the run and its own exit status.
constexpr std::string_view listing_write_out = "%{urlnum} %{exitcode}\\n";
// The leading %{stderr} sends each status line to curl's standard error instead of standard
// output.
constexpr std::string_view fetch_write_out = "%{stderr}%{urlnum} %{exitcode}\\n";

void add_run_lines(CurlConfig& c, const ImapTarget& t) {
  // silent together with show-error hides curl's progress output but keeps its error messages;
  // every transfer given these lines gets the same sync_max_time_seconds limit.
  c.number("max-time", sync_max_time_seconds).flag("silent").flag("show-error");
  add_auth_lines(c, t.username, t.token, t.password);
  add_tls_lines(c, MailProtocol::imap, t.scheme, t.port, t.security, t.allow_insecure);
}

}  // namespace

size_t sync_limit(std::optional<uint64_t> max_messages) {
  // With no value the limit is 15, 0 becomes 1 and 200 becomes 50; the clamp is done in uint64_t
  // before narrowing, so a huge value cannot wrap a 32-bit size_t.
  const uint64_t n = max_messages.value_or(15);
  return static_cast<size_t>(std::clamp<uint64_t>(n, 1, 50));
}

std::vector<std::string> search_uids(std::string_view output) {
  std::vector<std::string> uids;
  size_t pos = 0;
  // The test is <= so that a final piece without LF is still examined; the break below ends the
  // loop after it.
  while (pos <= output.size()) {
    const size_t lf = output.find('\n', pos);
    std::string_view line =
        output.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    // The CR of a CR LF comes off only lines that had an LF; a final unterminated piece keeps it.
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) line.remove_suffix(1);
    if (line.starts_with("* SEARCH")) {
      // Skips the eight characters of "* SEARCH"; the line "* SEARCH 4 9 12" gives "4", "9", "12".
      for_each_word(line.substr(8), [&](std::string_view w) {
        if (all_digits(w)) uids.emplace_back(w);
      });
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  return uids;
}

std::vector<std::string> select_uids(const std::vector<std::string>& listed, size_t limit) {
  const size_t keep = std::min(limit, listed.size());
  // Reverse iterators take from the end: {3,5,8,10} with limit 2 gives {10,8}. keep never exceeds
  // the list size, so the range stays inside the vector.
  return std::vector<std::string>(listed.rbegin(), listed.rbegin() + static_cast<long>(keep));
}

std::string security_used(const ImapTarget& t) {
  return security_used(MailProtocol::imap, t.scheme, t.port, t.security);
}

// Example: 12 fetched, 3 missing, out of time with a 60000 ms deadline gives "12 of 15 messages
// synchronized; 3 could not be fetched: the server did not send them within 60 seconds (via …)";
// ceil turns 1500 ms into 2 seconds.
std::string sync_status(size_t fetched, size_t missing, bool out_of_time,
                        std::chrono::milliseconds deadline, const ImapTarget& target) {
  const std::string via = security_used(target);
  if (missing == 0)
    return "Synchronized " + std::to_string(fetched) + " message(s) via " + via + ".";
  const std::string reason =
      out_of_time ? "the server did not send them within " +
                        std::to_string(std::chrono::ceil<std::chrono::seconds>(deadline).count()) +
                        " seconds"
                  : "the server did not send them";
  return std::to_string(fetched) + " of " + std::to_string(fetched + missing) +
         " messages synchronized; " + std::to_string(missing) + " could not be fetched: " + reason +
         " (via " + via + ").";
}

CurlConfig inbox_command_config(const ImapTarget& t, std::string_view request) {
  CurlConfig c;
  c.quoted("url", mail_url(t.scheme, t.host, t.port, "/INBOX"));
  c.quoted("request", request);
  add_run_lines(c, t);
  return c;
}

void add_next_inbox_command(CurlConfig& c, const ImapTarget& t, std::string_view request,
                            const std::string& output) {
  // --next resets curl's per-transfer options, so the URL, the request, the output and the run
  // lines are all given again for this transfer.
  c.flag("next");
  c.quoted("url", mail_url(t.scheme, t.host, t.port, "/INBOX"));
  c.quoted("request", request);
  c.quoted("output", output);
  add_run_lines(c, t);
}

CurlConfig inbox_listing_config(const ImapTarget& t, const std::string& unseen_output) {
  CurlConfig c = inbox_command_config(t, "UID SEARCH ALL");
  // Given before --next, so this write-out belongs only to the SEARCH ALL transfer, whose line
  // carries urlnum 0.
  c.quoted("write-out", listing_write_out);
  // A failing listing ends the run with its own status and error text.
  c.flag("fail-early");
  add_next_inbox_command(c, t, "UID SEARCH UNSEEN", unseen_output);
  return c;
}

CurlConfig message_fetch_config(const ImapTarget& t, const std::vector<FetchTarget>& fetches,
                                long long max_time) {
  CurlConfig c;
  // Each url is followed by its own output, so curl pairs them by order and urlnum i refers to
  // fetches[i].
  for (const auto& f : fetches) {
    c.quoted("url", mail_url(t.scheme, t.host, t.port, "/INBOX;UID=" + f.uid));
    c.quoted("output", f.path);
  }
  // Given once, with no --next, so these options apply to every URL of the single operation.
  c.number("max-time", max_time).flag("silent").flag("show-error");
  c.quoted("write-out", fetch_write_out);
  add_auth_lines(c, t.username, t.token, t.password);
  add_tls_lines(c, MailProtocol::imap, t.scheme, t.port, t.security, t.allow_insecure);
  return c;
}

// With 5 transfers, "3 0" gives 3, while "3 28", "7 0" and curl's error text give none. The
// six-digit cap keeps stoul within range.
std::optional<size_t> finished_fetch(std::string_view line, size_t transfers) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view index = line.substr(0, space), status = line.substr(space + 1);
  if (!all_digits(index) || index.size() > 6 || status != "0") return std::nullopt;
  const size_t i = static_cast<size_t>(std::stoul(std::string(index)));
  if (i >= transfers) return std::nullopt;
  return i;
}

// Lines are read up to each LF, and a final line without one is still read; a fetch reported twice
// stays true, and an unreported one stays false.
std::vector<bool> fetch_successes(std::string_view write_out, size_t transfers) {
  std::vector<bool> ok(transfers, false);
  size_t pos = 0;
  while (pos < write_out.size()) {
    size_t lf = write_out.find('\n', pos);
    if (lf == std::string_view::npos) lf = write_out.size();
    if (const auto i = finished_fetch(write_out.substr(pos, lf - pos), transfers)) ok[*i] = true;
    pos = lf + 1;
  }
  return ok;
}

// A line split across pieces collects in partial_ until its LF arrives and is then tested whole.
// The pieces "2 " and "0\n" call on_fetched(2) once, during the second feed.
void FetchProgress::feed(std::string_view piece) {
  size_t lf;
  while ((lf = piece.find('\n')) != std::string_view::npos) {
    std::string_view line = piece.substr(0, lf);
    if (!partial_.empty()) {
      partial_.append(line);
      line = partial_;
    }
    const auto i = finished_fetch(line, transfers_);
    // Cleared only after the test, because line may point into partial_.
    partial_.clear();
    if (i) on_fetched_(*i);
    piece.remove_prefix(lf + 1);
  }
  // The tail after the last LF waits for the next piece; a last line that never gets an LF is
  // never reported.
  partial_.append(piece);
}

SyncedEmail imap_record(const std::string& account_id, std::string_view uid,
                        std::string_view message) {
  ParsedHeaders parsed = parse_message_headers(message);
  // The bodies are read in their declared charsets from the raw bytes; 8-bit
  // header text declares none and is read as UTF-8.
  for (auto& [name, value] : parsed.headers)
    if (!text::is_valid_utf8(value)) value = text::lossy_utf8(value);
  const HeaderMap& h = parsed.headers;
  MessageBodies bodies = extract_message_bodies(h, parsed.body);

  SyncedEmail e;
  // The account is part of the id, so the same UID in two accounts gives two different ids.
  e.id = "imap-" + account_id + "-" + std::string(uid);
  e.account_id = account_id;
  if (const std::string* from = find_header(h, "from")) {
    // A From of several authors names the first; one that gives no address
    // at all still gives its name.
    std::vector<ParsedAddress> authors = parse_address_list(*from);
    ParsedAddress a = authors.empty() ? parse_address(*from) : std::move(authors.front());
    e.from_name = std::move(a.name);
    e.from_email = std::move(a.address);
  } else {
    e.from_name = unknown_sender_name;
    e.from_email = unknown_sender_address;
  }
  e.to = recipient_addresses(h, "to");
  e.cc = recipient_addresses(h, "cc");
  const std::string* subject = find_header(h, "subject");
  e.subject = subject ? decode_encoded_words(*subject) : std::string();
  // An absent subject, or one that is empty after decoding, becomes "(No Subject)".
  if (e.subject.empty()) e.subject = "(No Subject)";
  e.preview = first_code_points(bodies.text, 140);
  // When there is only a text body, HTML is built from it; when both bodies are empty, body_html
  // stays empty.
  e.body_html = (bodies.html.empty() && !bodies.text.empty()) ? plain_text_to_html(bodies.text)
                                                              : std::move(bodies.html);
  e.body_text = std::move(bodies.text);
  const std::string* date = find_header(h, "date");
  e.date = date ? *date : std::string(fallback_message_date);
  // Every record built here starts unread and in the inbox folder.
  e.is_read = false;
  e.folder = "inbox";
  return e;
}

Json sync_result(const std::string& account_id, bool ok, std::string_view source,
                 const std::string& status_message, std::vector<SyncedEmail> emails,
                 size_t missing) {
  Json j = Json::object();
  j["account_id"] = account_id;
  j["ok"] = ok;
  j["source"] = source;
  j["status_message"] = status_message;
  Json list = Json::array();
  // Each record is moved into its JSON form, which empties the vector's elements.
  for (auto& e : emails) list.push_back(to_json(std::move(e)));
  j["emails"] = std::move(list);
  // Last, after the keys in their long-standing order.
  j["missing"] = missing;
  return j;
}

}  // namespace pendrel::mail
