#include "mail/settings.hpp"

namespace pendrel::mail {

const MailModuleSettings& mail_module_settings() {
  static const MailModuleSettings settings;
  return settings;
}

}  // namespace pendrel::mail
