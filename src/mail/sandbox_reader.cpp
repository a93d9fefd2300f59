#include "mail/sandbox_reader.hpp"

#include <optional>

#include "mail/curl/curl_config.hpp"
#include "mail/html_text.hpp"
#include "process/process.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

constexpr std::string_view api_base = "http://127.0.0.1:8025/api/v1/";

// The JSON the sandbox answered, or nullopt when curl could not run or the
// answer is not JSON. Exit status is left to the caller.
std::optional<Json> fetch_json(const std::string& url, bool require_success) {
  auto run = process::run_process(curl_argv({"-s", "-m", "3", url}));
  if (!run) return std::nullopt;
  if (require_success && !run->success()) return std::nullopt;
  Json parsed = Json::parse(text::lossy_utf8(run->stdout_bytes), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// A key counts as absent when it is missing or of another JSON type.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const Json& object, const char* key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

struct Detail {
  std::string text;
  std::string html;
};

Detail fetch_detail(const std::string& id) {
  Detail d;
  // The detail's exit status is not judged: a body that parses is used.
  if (auto detail = fetch_json(std::string(api_base) + "message/" + id, false)) {
    d.text = string_member(*detail, "Text").value_or("");
    d.html = string_member(*detail, "HTML").value_or("");
    if (d.html.empty())
      d.html = "<div style=\"white-space: pre-wrap;\">" + escape_html_text(d.text) + "</div>";
  }
  return d;
}

}  // namespace

std::vector<SyncedEmail> fetch_mailpit_messages(const std::string& account_id,
                                                const std::string& email) {
  std::vector<SyncedEmail> out;
  auto list = fetch_json(std::string(api_base) + "messages?limit=25", true);
  if (!list) return out;
  const Json* messages = member(*list, "messages");
  if (!messages || !messages->is_array()) return out;

  const std::string acct = text::ascii_lower(email);
  for (const Json& m : *messages) {
    const std::string id = string_member(m, "ID").value_or("");
    if (id.empty()) continue;

    std::string sender_name, sender_address;
    if (const Json* from = member(m, "From")) {
      sender_name = string_member(*from, "Name").value_or("");
      sender_address = string_member(*from, "Address").value_or("");
    }
    std::vector<std::string> to;
    if (const Json* list_to = member(m, "To"); list_to && list_to->is_array()) {
      for (const Json& r : *list_to) {
        if (auto a = string_member(r, "Address")) to.push_back(std::move(*a));
      }
    }
    bool to_account = false;
    for (const auto& a : to) to_account = to_account || text::ascii_lower(a) == acct;
    const bool from_account = text::ascii_lower(sender_address) == acct;
    if (!to_account && !from_account) continue;

    Detail detail = fetch_detail(id);
    SyncedEmail e;
    e.id = "mailpit-" + account_id + "-" + id;
    e.account_id = account_id;
    e.from_name = sender_name.empty() ? sender_address : sender_name;
    e.from_email = sender_address;
    e.to = std::move(to);
    e.subject = string_member(m, "Subject").value_or("(No Subject)");
    e.preview = first_code_points(string_member(m, "Snippet").value_or(detail.text), 140);
    e.body_html = std::move(detail.html);
    e.body_text = std::move(detail.text);
    e.date = string_member(m, "Created").value_or(std::string(fallback_message_date));
    const Json* read = member(m, "Read");
    e.is_read = read && read->is_boolean() && read->get<bool>();
    e.folder = (from_account && !to_account) ? "sent" : "inbox";
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace pendrel::mail
