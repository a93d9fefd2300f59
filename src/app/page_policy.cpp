#include "app/page_policy.hpp"

namespace pendrel::app {

std::string content_security_policy(const PagePolicySettings& s) {
  // 'unsafe-inline' for styles only: the page's own style attributes and the
  // style blocks of message HTML, which is shown in frames that inherit this
  // policy and run no script.
  return "default-src 'self'; "
         "script-src 'self'; "
         "style-src 'self' 'unsafe-inline'; "
         // The page ships its font faces; nothing is fetched for them.
         "font-src 'self'; "
         "img-src 'self' data: " + s.favicon_host + "; " +
         "connect-src 'self' http: https:; "
         // Web and mail links may be followed by a frame as far as this policy
         // goes, so that a click on one inside a message frame reaches the
         // native navigation policy, which keeps every frame on the page and
         // opens the link outside instead.
         "frame-src 'self' about: data: blob: http: https: mailto:";
}

}  // namespace pendrel::app
