#include "mail/synced_email.hpp"

namespace pendrel::mail {

Json to_json(const SyncedEmail& e) {
  Json j = Json::object();
  j["id"] = e.id;
  j["account_id"] = e.account_id;
  j["from_name"] = e.from_name;
  j["from_email"] = e.from_email;
  j["to"] = e.to;
  j["cc"] = e.cc;
  j["subject"] = e.subject;
  j["preview"] = e.preview;
  j["body_html"] = e.body_html;
  j["body_text"] = e.body_text;
  j["date"] = e.date;
  j["is_read"] = e.is_read;
  j["folder"] = e.folder;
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
