// The independent reader our sent messages are held against: Python's own
// email package (Debian's /usr/bin/python3, policy=default) run on the
// message bytes by tests/support/read_mail.py.
#pragma once

#include <expected>
#include <string>

#include "text/json.hpp"

namespace pendrel::testing {

// The reader's view of the message: subject, from/to/cc as lists of
// {name, address} (null when absent), date_epoch and date_offset_minutes,
// message_id, content_type, charset, transfer_encoding, the decoded body and
// every defect it noted. The error is python's error output.
std::expected<Json, std::string> read_with_python_email(const std::string& message);

}  // namespace pendrel::testing
