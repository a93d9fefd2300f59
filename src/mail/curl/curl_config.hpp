// Curl configuration text (handed to `curl -K -` on standard input) and the
// runs that read it.
#pragma once

namespace pendrel::mail {}
