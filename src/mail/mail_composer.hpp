// Turns the composer's fields into the single-part HTML message we send, and
// the envelope recipient list that goes with it. Pure: no clock, no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mail_sender.hpp"

namespace pendrel::mail {

struct ComposedMail {
  // Header lines, an empty line, the body and one final CR LF.
  std::string text;
  // The envelope: the sender's bare address, and the bare addresses of `to`
  // then `cc` in their order (duplicates kept).
  std::string sender;
  std::vector<std::string> recipients;
};

// "<{send_time}.{account_id}@{domain}>"
std::string make_message_id(uint64_t send_time, std::string_view account_id,
                            std::string_view domain);

ComposedMail compose_mail(const SendArgs& args, uint64_t send_time,
                          std::string_view message_id_domain);

}  // namespace pendrel::mail
