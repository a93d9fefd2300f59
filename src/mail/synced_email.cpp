#include "mail/synced_email.hpp"

namespace pendrel::mail {

Json to_json(SyncedEmail e) {
  Json j = Json::object();
  j["id"] = std::move(e.id);
  j["account_id"] = std::move(e.account_id);
  j["from_name"] = std::move(e.from_name);
  j["from_email"] = std::move(e.from_email);
  j["to"] = std::move(e.to);
  j["cc"] = std::move(e.cc);
  j["subject"] = std::move(e.subject);
  j["preview"] = std::move(e.preview);
  j["body_html"] = std::move(e.body_html);
  j["body_text"] = std::move(e.body_text);
  j["date"] = std::move(e.date);
  j["is_read"] = e.is_read;
  j["folder"] = std::move(e.folder);
  return j;
}

std::string first_code_points(std::string_view text, size_t count) {
  size_t i = 0;
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    // Continuation bytes belong to the code point before them.
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

}  // namespace pendrel::mail
