#include "mail/message_parser.hpp"

#include <vector>

#include "mail/white_space_scan.hpp"
#include "text/base64.hpp"
#include "text/text.hpp"

namespace pendrel::mail {
namespace {

void store_header(HeaderMap& map, std::string& name, std::string& value) {
  if (!name.empty()) map.insert_or_assign(std::move(name), std::move(value));
  name.clear();
  value.clear();
}

void parse_header_block(std::string_view block, HeaderMap& map) {
  std::string name, value;
  size_t pos = 0;
  while (pos < block.size()) {
    size_t lf = block.find('\n', pos);
    std::string_view line;
    if (lf == std::string_view::npos) {
      // A last piece without LF keeps a trailing CR.
      line = block.substr(pos);
      pos = block.size();
    } else {
      line = block.substr(pos, lf - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = lf + 1;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (!name.empty()) {
        value += ' ';
        value.append(text::trim(line));
      }
      continue;
    }
    const size_t colon = line.find(':');
    // Lines without a colon are skipped; the open header stays open so that
    // its later continuation lines still join it.
    if (colon == std::string_view::npos) continue;
    store_header(map, name, value);
    name = text::ascii_lower(text::trim(line.substr(0, colon)));
    value.assign(text::trim(line.substr(colon + 1)));
  }
  store_header(map, name, value);
}

std::string remove_white_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (const size_t ws = white_space_length(s, i)) {
      i += ws;
      continue;
    }
    out += s[i++];
  }
  return out;
}

std::string header_or(const HeaderMap& headers, const std::string& name,
                      std::string_view fallback) {
  const std::string* v = find_header(headers, name);
  return v ? *v : std::string(fallback);
}

// The boundary of a multipart body, empty for a single part. Case is kept:
// only the search for the parameter name ignores it.
std::string boundary_of(const std::string& content_type) {
  const std::string lower = text::ascii_lower(content_type);
  const size_t at = lower.find("boundary=");
  if (at == std::string::npos) return {};
  const size_t from = at + 9;
  const size_t semi = content_type.find(';', from);
  std::string_view raw =
      std::string_view(content_type)
          .substr(from, semi == std::string::npos ? std::string::npos : semi - from);
  return std::string(trim_quotes(text::trim(raw)));
}

// With `want_text` false the caller already holds its text, so a part that
// is not HTML cannot change the outcome and is not decoded at all, and an
// HTML part's text is not derived.
MessageBodies single_part(const std::string& content_type, const HeaderMap& headers,
                          std::string_view body, bool want_text = true) {
  const bool html = text::ascii_lower(content_type).find("text/html") != std::string::npos;
  if (!want_text && !html) return {};
  const std::string encoding =
      text::ascii_lower(header_or(headers, "content-transfer-encoding", ""));
  std::string decoded;
  if (encoding.find("base64") != std::string::npos) {
    if (auto bytes = text::decode_base64(remove_white_space(body)))
      decoded = std::move(*bytes);
    else
      decoded.assign(body);
  } else if (encoding.find("quoted-printable") != std::string::npos) {
    decoded = decode_quoted_printable(body, false);
  } else {
    decoded.assign(body);
  }
  std::string x(text::trim(text::lossy_utf8(decoded)));
  if (html) {
    std::string t = want_text ? html_to_text(x) : std::string();
    return {std::move(t), std::move(x)};
  }
  return {std::move(x), {}};
}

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

  // The next piece after the preamble, or false at the end of the walk.
  bool next_piece(std::string_view& piece) {
    if (next == std::string_view::npos) return false;
    const size_t end = body.find(delimiter, next);
    piece = body.substr(next, end == std::string_view::npos ? std::string_view::npos : end - next);
    next = end == std::string_view::npos ? std::string_view::npos : end + delimiter.size();
    if (piece.starts_with("--")) {
      next = std::string_view::npos;  // the closing delimiter ends the walk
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

std::string_view trim_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  return s;
}

ParsedHeaders parse_message_headers(std::string_view raw) {
  ParsedHeaders out;
  std::string_view block = raw;
  if (const size_t crlf = raw.find("\r\n\r\n"); crlf != std::string_view::npos) {
    block = raw.substr(0, crlf);
    out.body = raw.substr(crlf + 4);
  } else if (const size_t lf = raw.find("\n\n"); lf != std::string_view::npos) {
    block = raw.substr(0, lf);
    out.body = raw.substr(lf + 2);
  } else {
    out.body = raw.substr(raw.size());
  }
  parse_header_block(block, out.headers);
  return out;
}

MessageBodies extract_message_bodies(const HeaderMap& headers, std::string_view body) {
  std::string content_type = header_or(headers, "content-type", "text/plain");
  std::string boundary = boundary_of(content_type);
  if (boundary.empty()) return single_part(content_type, headers, body);

  // Parts nest to any depth; an explicit stack keeps a hostile message from
  // exhausting the thread's stack.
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
    const size_t start = piece.find_first_not_of("\r\n");
    piece.remove_prefix(start == std::string_view::npos ? piece.size() : start);
    ParsedHeaders part = parse_message_headers(piece);
    const std::string part_type = header_or(part.headers, "content-type", "text/plain");
    std::string part_boundary = boundary_of(part_type);
    if (part_boundary.empty()) {
      top.take(single_part(part_type, part.headers, part.body, top.found.text.empty()));
    } else {
      walks.emplace_back(std::move(part_boundary), part.body);
    }
  }
}

ParsedAddress parse_address(std::string_view input) {
  const std::string d = decode_encoded_words(input);
  const size_t lt = d.rfind('<');
  const size_t gt = d.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && lt < gt) {
    std::string_view view(d);
    ParsedAddress out;
    out.address.assign(text::trim(view.substr(lt + 1, gt - lt - 1)));
    out.name.assign(text::trim(trim_quotes(text::trim(view.substr(0, lt)))));
    if (out.name.empty()) out.name = out.address;
    return out;
  }
  std::string both(trim_quotes(text::trim(d)));
  return {both, both};
}

}  // namespace pendrel::mail
