#include "mail/reference_parser.hpp"

#include <vector>

#include "mail/encoded_words.hpp"
#include "mail/message_parts.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail::reference {
namespace {

// One multipart body being walked: its delimiter, where the next piece
// starts, and what its parts gave so far.
struct MultipartWalk {
  std::string delimiter;
  std::string_view body;
  size_t next = std::string_view::npos;  // npos: no more pieces
  MessageBodies found;

  MultipartWalk(std::string boundary, std::string_view b)
      : delimiter("--" + std::move(boundary)), body(b) {
    const size_t first = body.find(delimiter);
    if (first != std::string_view::npos) next = first + delimiter.size();
  }

  bool next_piece(std::string_view& piece) {
    if (next == std::string_view::npos) return false;
    const size_t end = body.find(delimiter, next);
    piece = body.substr(next, end == std::string_view::npos ? std::string_view::npos : end - next);
    next = end == std::string_view::npos ? std::string_view::npos : end + delimiter.size();
    if (piece.starts_with("--")) {
      next = std::string_view::npos;
      return false;
    }
    return true;
  }

  void take(MessageBodies part) {
    if (found.text.empty() && !part.text.empty()) found.text = std::move(part.text);
    if (!part.html.empty()) found.html = std::move(part.html);
  }

  MessageBodies finish() {
    if (!found.html.empty() && found.text.empty())
      found.text = html_to_text(found.html);
    else if (found.html.empty() && !found.text.empty())
      found.html = plain_text_to_html(found.text);
    return std::move(found);
  }
};

}  // namespace

MessageBodies extract_message_bodies(const HeaderMap& headers, std::string_view body) {
  const std::string_view content_type = content_type_of(headers);
  std::string boundary = boundary_of(content_type);
  if (boundary.empty()) return single_part(content_type, headers, body);

  std::vector<MultipartWalk> walks;
  walks.emplace_back(std::move(boundary), body);
  while (true) {
    MultipartWalk& top = walks.back();
    std::string_view piece;
    if (!top.next_piece(piece)) {
      MessageBodies done = top.finish();
      walks.pop_back();
      if (walks.empty()) return done;
      walks.back().take(std::move(done));
      continue;
    }
    // The delimiter line's own line end is dropped; an empty line after it
    // leaves the part without header fields.
    piece.remove_prefix(line_end_length(piece));
    ParsedHeaders part;
    if (const size_t blank = line_end_length(piece))
      part.body = piece.substr(blank);
    else
      part = parse_message_headers(piece);
    const std::string_view part_type = content_type_of(part.headers);
    std::string part_boundary = boundary_of(part_type);
    if (part_boundary.empty()) {
      top.take(single_part(part_type, part.headers, part.body, top.found.text.empty()));
    } else {
      walks.emplace_back(std::move(part_boundary), part.body);
    }
  }
}

// Each search reads from its start to the first hit or the end.
struct SearchEveryTime {
  std::string_view in, needle;
  size_t find(size_t from) const { return in.find(needle, from); }
};

std::string decode_encoded_words(std::string_view in) {
  SearchEveryTime mark{in, "?"}, close{in, "?="};
  return decode_encoded_words_with(in, mark, close);
}

}  // namespace pendrel::mail::reference
