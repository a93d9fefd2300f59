// The pieces of the message parser that one part of a message needs on its
// own: its header block, its content type and boundary, and the bodies of a
// single part or of a finished multipart walk.
#pragma once

#include <string>
#include <string_view>

#include "mail/message_parser.hpp"

namespace pendrel::mail {

// Reads the header lines of `block` into `map`.
void parse_header_block(std::string_view block, HeaderMap& map);

// The length of the line end (CR LF or LF) that `s` begins with, or 0.
inline size_t line_end_length(std::string_view s) {
  if (s.starts_with("\r\n")) return 2;
  return s.starts_with('\n') ? 1 : 0;
}

// The "content-type" value, "text/plain" when there is none.
std::string_view content_type_of(const HeaderMap& headers);

// The boundary of a multipart body, empty for a single part. Only a
// multipart type has one, whatever parameters other types carry. Case is
// kept: only the search for the parameter name ignores it. A quoted value
// ends at its closing quote. A boundary longer than `max_boundary_length`
// makes a single part.
inline constexpr size_t max_boundary_length = 70;
// A boundary written in the RFC 2231 forms counts only when there is no
// plain "boundary=".
std::string boundary_of(std::string_view content_type);

// The "charset" parameter, in any of its forms; empty when there is none.
std::string charset_of(std::string_view content_type);

// The bodies of a single part, read in its declared charset. Only a text or
// message part has any: an image, a document or any other leaf gives
// nothing and is not decoded. With `want_text` false the caller already
// holds its text, so a part that is not HTML cannot change the outcome and is
// not decoded at all, and an HTML part's text is not derived.
MessageBodies single_part(std::string_view content_type, const HeaderMap& headers,
                          std::string_view body, bool want_text = true);

// What the parts of one multipart body gave so far: the first non-empty text
// and the last non-empty HTML.
struct FoundBodies {
  MessageBodies bodies;
  // The text of `bodies.html` is known to be empty, so a walk of many levels
  // around one such HTML part does not derive it again at every level.
  bool html_has_no_text = false;

  void take(FoundBodies part);
  // Completes the walk: text from the HTML, or HTML from the text, when one
  // of them is missing.
  FoundBodies finish();
};

FoundBodies found_single_part(std::string_view content_type, const HeaderMap& headers,
                              std::string_view body, bool want_text);

}  // namespace pendrel::mail
