// Settings of the mail module that name outside domains, with their built-in
// defaults gathered in one place.
#pragma once

#include <string>

namespace pendrel::mail {

struct MailModuleSettings {
  // The part after the at sign of every Message-ID we generate.
  std::string message_id_domain = "pendrel.kestlesoft.com";
};

const MailModuleSettings& mail_module_settings();

}  // namespace pendrel::mail
