#include "mail/mail_composer.hpp"

namespace pendrel::mail {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kMailer = "Kestle Pendrel 1.0.0 (GTK WebKit shell; C++)";

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

// A double quote inside the name would end the quoted display name early and
// let the rest read as an address; everything else stays as typed.
std::string display_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name)
    if (c != '"') out += c;
  return out;
}

// A line break inside a value would end the header line early: a subject
// decoded from a received message could then add header lines, or the empty
// line and a body of its own, to our reply. Each CR or LF becomes a space.
void add_header(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
  out += kCrlf;
}

}  // namespace

std::string make_message_id(uint64_t send_time, std::string_view account_id,
                            std::string_view domain) {
  std::string id = "<";
  id += std::to_string(send_time);
  id += '.';
  id += account_id;
  id += '@';
  id += domain;
  id += '>';
  return id;
}

ComposedMail compose_mail(const SendArgs& args, uint64_t send_time,
                          std::string_view message_id_domain) {
  std::string text;
  text.reserve(args.body_html.size() + 512);
  add_header(text, "From", "\"" + display_name(args.from_name) + "\" <" + args.from_email + ">");
  add_header(text, "To", join(args.to));
  if (!args.cc.empty()) add_header(text, "Cc", join(args.cc));
  add_header(text, "Subject", args.subject);
  add_header(text, "Message-ID", make_message_id(send_time, args.account_id, message_id_domain));
  if (args.request_read_receipt)
    add_header(text, "Disposition-Notification-To", "<" + args.from_email + ">");
  add_header(text, "MIME-Version", "1.0");
  add_header(text, "Content-Type", "text/html; charset=utf-8");
  add_header(text, "X-Mailer", kMailer);
  text += kCrlf;
  text += args.body_html;
  text += kCrlf;

  std::vector<std::string> recipients;
  recipients.reserve(args.to.size() + args.cc.size());
  recipients.insert(recipients.end(), args.to.begin(), args.to.end());
  recipients.insert(recipients.end(), args.cc.begin(), args.cc.end());
  return {std::move(text), std::move(recipients)};
}

}  // namespace pendrel::mail
