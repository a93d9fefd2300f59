#include "mail/mail_composer.hpp"

#include "mail/mime_encoding.hpp"

namespace pendrel::mail {
namespace {

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kMailer = "Kestle Pendrel 1.0.0 (GTK WebKit shell; C++)";

std::string mailbox_list(const std::vector<std::string>& written) {
  std::string out;
  for (size_t i = 0; i < written.size(); ++i) {
    if (i) out += ", ";
    out += mailbox_text(parse_mailbox(written[i]));
  }
  return out;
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
  const std::string from = parse_mailbox(args.from_email).address;
  const std::string body = encode_quoted_printable(args.body_html);
  std::string text;
  text.reserve(body.size() + 1024);
  // The display name is always there, quoted even when empty.
  text += header_line("From", display_name_phrase(args.from_name) + " <" + from + ">");
  text += header_line("To", mailbox_list(args.to));
  if (!args.cc.empty()) text += header_line("Cc", mailbox_list(args.cc));
  text += header_line("Subject", unstructured_value(args.subject));
  // The same send time names the message and dates it.
  text += header_line("Date", rfc5322_date(send_time));
  text += header_line("Message-ID", make_message_id(send_time, args.account_id, message_id_domain));
  if (args.request_read_receipt)
    text += header_line("Disposition-Notification-To", "<" + from + ">");
  text += header_line("MIME-Version", "1.0");
  text += header_line("Content-Type", "text/html; charset=utf-8");
  text += header_line("Content-Transfer-Encoding", "quoted-printable");
  text += header_line("X-Mailer", kMailer);
  text += kCrlf;
  text += body;
  text += kCrlf;

  // The envelope takes bare addresses: a display name inside RCPT TO or MAIL
  // FROM is a syntax error to the server.
  std::vector<std::string> recipients;
  recipients.reserve(args.to.size() + args.cc.size());
  for (const auto* list : {&args.to, &args.cc})
    for (const auto& r : *list) recipients.push_back(parse_mailbox(r).address);
  return {std::move(text), from, std::move(recipients)};
}

}  // namespace pendrel::mail
