// Hosts the page may reach for sender pictures, and the content-security
// policy built from them.
#pragma once

#include <string>

namespace pendrel::app {

struct PagePolicySettings {
  // The favicon service answers from its own host and redirects to its image
  // host; a redirect must match the policy too.
  std::string favicon_host = "https://www.google.com https://*.gstatic.com";
};

// Scripts, styles and fonts only from the embedded page (no inline script, no
// eval); images from the page, data: and the favicon service; requests to any http(s) address;
// isolated frames for message HTML.
std::string content_security_policy(const PagePolicySettings& s = {});

}  // namespace pendrel::app
