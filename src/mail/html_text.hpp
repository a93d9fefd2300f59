// Conversions between message HTML and plain text: the tag-stripping text
// preview, HTML escaping and the wrapper that shows plain text as HTML.
#pragma once

#include <string>
#include <string_view>

namespace pendrel::mail {

// Tags become single spaces, white space collapses; entities stay as written.
std::string html_to_text(std::string_view html);

// '&', '<' and '>' escaped; quotes and everything else unchanged.
std::string escape_html_text(std::string_view text);

// The escaped text inside a div whose style keeps its line breaks.
std::string plain_text_to_html(std::string_view text);

}  // namespace pendrel::mail
