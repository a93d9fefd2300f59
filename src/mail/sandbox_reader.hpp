// Reads the messages that the local mail sandbox holds for one account from
// its HTTP API (through curl) and turns them into message records. Never
// fails: whatever goes wrong gives a shorter or empty list.
#pragma once

#include <string>
#include <vector>

#include "mail/synced_email.hpp"

namespace pendrel::mail {

// Blocking; runs one curl for the list and one per kept message.
std::vector<SyncedEmail> fetch_mailpit_messages(const std::string& account_id,
                                                const std::string& email);

}  // namespace pendrel::mail
