// Hosts the page may reach for fonts and sender pictures, and the
// content-security policy built from them.
#pragma once

#include <string>

namespace pendrel::app {

struct PagePolicySettings {
  std::string font_style_host = "https://fonts.googleapis.com";
  std::string font_file_host = "https://fonts.gstatic.com";
  // The favicon service answers from its own host and redirects to its image
  // host; a redirect must match the policy too.
  std::string favicon_host = "https://www.google.com https://*.gstatic.com";
};

// Scripts only from the embedded page (no inline script, no eval); styles
// from the page and the font service; fonts from the font host; images from
// the page, data: and the favicon service; requests to any http(s) address;
// isolated frames for message HTML.
std::string content_security_policy(const PagePolicySettings& s = {});

}  // namespace pendrel::app
