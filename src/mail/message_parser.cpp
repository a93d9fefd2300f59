#include "mail/message_parser.hpp"

#include <vector>

#include "mail/charset_decoding.hpp"
#include "mail/delimiter_scan.hpp"
#include "mail/forward_finder.hpp"
#include "mail/message_parts.hpp"
#include "mail/mime_parameters.hpp"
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

constexpr size_t npos = std::string_view::npos;

// Where `lower`, in lowercase, first occurs in `s` with ASCII case ignored;
// no lowercase copy of `s` is made for it.
size_t find_ignoring_case(std::string_view s, std::string_view lower) {
  const auto fold = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (size_t i = 0; i + lower.size() <= s.size(); ++i) {
    size_t j = 0;
    while (j < lower.size() && fold(s[i + j]) == lower[j]) ++j;
    if (j == lower.size()) return i;
  }
  return npos;
}

bool starts_with_ignoring_case(std::string_view s, std::string_view lower) {
  return s.size() >= lower.size() && find_ignoring_case(s.substr(0, lower.size()), lower) == 0;
}

// Splits `d` into the text outside parenthesised comments and the text of
// the comments (nested ones kept with their parentheses, several joined by a
// space, a backslash escaping the next character). Quoted strings hold no
// comments. A comment counts as white space between the words around it.
// False when there is no comment.
bool split_comments(std::string_view d, std::string& outside, std::string& comments) {
  size_t depth = 0;
  bool quoted = false, found = false;
  // Just past a comment, with white space already written before it.
  bool spaced = false;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  for (size_t i = 0; i < d.size(); ++i) {
    const char c = d[i];
    if (depth == 0) {
      if (c == '(' && !quoted) {
        depth = 1;
        found = true;
        if (!comments.empty()) comments += ' ';
        if (!outside.empty() && !blank(outside.back())) outside += ' ';
        continue;
      }
      if (spaced && blank(c)) continue;
      spaced = false;
      outside += c;
      if (c == '"') quoted = !quoted;
      if (c == '\\' && quoted && i + 1 < d.size()) outside += d[++i];
      continue;
    }
    if (c == '\\' && i + 1 < d.size()) {
      comments += d[++i];
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) {
      spaced = true;
      continue;
    }
    comments += c;
  }
  return found;
}

// An address without the obsolete source route before it
// ("@relay.example,@b.example:jo@example" is "jo@example"): a reply goes to
// the mailbox, not to the relays.
std::string_view without_route(std::string_view address) {
  if (!address.starts_with('@')) return address;
  const size_t colon = address.find(':');
  return colon == std::string_view::npos ? address : text::trim(address.substr(colon + 1));
}

}  // namespace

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

std::string charset_of(std::string_view content_type) {
  return find_mime_parameter(content_type, "charset").value().value_or(std::string());
}

std::string_view content_type_of(const HeaderMap& headers) {
  const std::string* v = find_header(headers, "content-type");
  return v ? std::string_view(*v) : std::string_view("text/plain");
}

namespace {

// "type/subtype", without the parameters.
std::string_view media_type_of(std::string_view content_type) {
  return text::trim(content_type.substr(0, content_type.find(';')));
}

bool is_multipart(std::string_view content_type) {
  return starts_with_ignoring_case(media_type_of(content_type), "multipart/");
}

// A value that is not "type/subtype" stands for text/plain. A multipart
// body without a boundary to split it at is read as text, so that nothing
// of it is lost.
bool is_text_leaf(std::string_view content_type) {
  const std::string_view type = media_type_of(content_type);
  if (type.find('/') == npos) return true;
  return starts_with_ignoring_case(type, "text/") || starts_with_ignoring_case(type, "message/") ||
         starts_with_ignoring_case(type, "multipart/");
}

}  // namespace

std::string boundary_of(std::string_view content_type) {
  if (!is_multipart(content_type)) return {};
  std::string extended;
  std::string_view boundary;
  if (const size_t at = find_ignoring_case(content_type, "boundary="); at != npos) {
    const size_t from = at + 9;
    const size_t semi = content_type.find(';', from);
    std::string_view raw = text::trim(content_type.substr(from, semi == npos ? npos : semi - from));
    // A quoted value ends at its closing quote, ';' or not; what follows it
    // up to the next ';' (a comment, stray text) is not part of it.
    if (!raw.empty() && raw.front() == '"') {
      const size_t open = static_cast<size_t>(raw.data() - content_type.data()) + 1;
      const size_t closing = content_type.find('"', open);
      if (closing != npos && closing > open) raw = content_type.substr(open, closing - open);
    }
    boundary = trim_quotes(text::trim(raw));
  } else if (auto value = find_mime_parameter(content_type, "boundary").extended) {
    // Written as "boundary*=" or in numbered sections.
    extended = std::move(*value);
    boundary = extended;
  } else {
    return {};
  }
  // RFC 2046 allows at most 70 characters. A longer boundary is none: each
  // place a delimiter might start is matched against the open boundaries,
  // and a long one that repeats "--" inside would make that cost grow with
  // its length at every such place.
  if (boundary.size() > max_boundary_length) return {};
  return std::string(boundary);
}

MessageBodies single_part(std::string_view content_type, const HeaderMap& headers,
                          std::string_view body, bool want_text) {
  // Images, documents and other attachments are never the message's text.
  if (!is_text_leaf(content_type)) return {};
  const bool html = text::ascii_iequals(media_type_of(content_type), "text/html");
  if (!want_text && !html) return {};
  const std::string* cte = find_header(headers, "content-transfer-encoding");
  const std::string encoding = cte ? text::ascii_lower(*cte) : std::string();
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
  std::string x(text::trim(decode_charset(decoded, charset_of(content_type))));
  if (html) {
    std::string t = want_text ? html_to_text(x) : std::string();
    return {std::move(t), std::move(x)};
  }
  return {std::move(x), {}};
}

FoundBodies found_single_part(std::string_view content_type, const HeaderMap& headers,
                              std::string_view body, bool want_text) {
  FoundBodies out{single_part(content_type, headers, body, want_text)};
  out.html_has_no_text = want_text && out.bodies.text.empty() && !out.bodies.html.empty();
  return out;
}

void FoundBodies::take(FoundBodies part) {
  if (bodies.text.empty() && !part.bodies.text.empty()) bodies.text = std::move(part.bodies.text);
  if (!part.bodies.html.empty()) {
    bodies.html = std::move(part.bodies.html);
    html_has_no_text = part.html_has_no_text;
  }
}

FoundBodies FoundBodies::finish() {
  if (!bodies.html.empty() && bodies.text.empty()) {
    if (!html_has_no_text) bodies.text = html_to_text(bodies.html);
    html_has_no_text = bodies.text.empty();
  } else if (bodies.html.empty() && !bodies.text.empty()) {
    bodies.html = plain_text_to_html(bodies.text);
    html_has_no_text = false;
  }
  return std::move(*this);
}

std::string unquote(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\\' && quoted && i + 1 < s.size()) {
      out += s[++i];
    } else {
      out += c;
    }
  }
  return out;
}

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

// The walk goes through the body once, front to back: each level of nesting
// stays open while its parts are read, and the scan tells where each piece
// ends, so a part's end is only looked for once its headers have been read.
MessageBodies extract_message_bodies(const HeaderMap& headers, std::string_view body) {
  const std::string_view content_type = content_type_of(headers);
  std::string boundary = boundary_of(content_type);
  if (boundary.empty()) return single_part(content_type, headers, body);

  using Hit = DelimiterScan::Hit;
  const size_t n = body.size();
  DelimiterScan scan(body);
  ForwardFinder crlf(body, "\r\n\r\n"), lflf(body, "\n\n");
  // Whether the deepest open level's walk is over; the levels above it are
  // still reading their parts.
  bool over = false;
  // What the parts of open levels gave so far, deepest last, kept only for
  // the levels that got something: in a deep nesting most levels hold
  // nothing until the level below them ends. An explicit stack keeps a
  // hostile message from exhausting the thread's stack.
  struct Found {
    size_t level;
    FoundBodies found;
  };
  std::vector<Found> found;
  const auto found_at = [&](size_t level) -> FoundBodies* {
    return !found.empty() && found.back().level == level ? &found.back().found : nullptr;
  };
  const auto take = [&](size_t level, FoundBodies part) {
    // A part that gave nothing changes nothing.
    if (part.bodies.text.empty() && part.bodies.html.empty()) return;
    if (FoundBodies* f = found_at(level)) {
      f->take(std::move(part));
    } else {
      found.push_back({level, {}});
      found.back().found.take(std::move(part));
    }
  };

  // After a piece of the deepest level ending at `end`: the level goes on
  // past its own delimiter, or its body has ended.
  const auto piece_ended = [&](size_t level, const Hit& end) {
    if (end && end.level == level)
      scan.consume(end);
    else
      over = true;
  };
  const auto open = [&](const std::string& part_boundary, size_t start) {
    scan.open(part_boundary, start);
    over = false;
    const size_t level = scan.depth() - 1;
    // The preamble runs up to the first delimiter.
    piece_ended(level, scan.first(level, n));
  };

  open(boundary, 0);
  while (true) {
    const size_t level = scan.depth() - 1;
    if (over) {
      FoundBodies done;
      if (FoundBodies* f = found_at(level)) {
        done = std::move(*f);
        found.pop_back();
      }
      done = done.finish();
      scan.close();
      if (level == 0) return std::move(done.bodies);
      take(level - 1, std::move(done));
      over = false;
      piece_ended(level - 1, scan.first(level - 1, n));
      continue;
    }
    const size_t start = scan.search_start(level);
    // A piece that begins with "--" is the closing delimiter: the walk ends.
    if (start + 2 <= n && body[start] == '-' && body[start + 1] == '-' &&
        !scan.first(level, start + 2)) {
      over = true;
      continue;
    }
    // The line end of the delimiter line is not the part's; neither it nor
    // an empty line after it can hold the start of a delimiter.
    const size_t from = start + line_end_length(body.substr(start));
    Hit end;
    bool end_known = false;
    const auto ends_before = [&](size_t limit) {
      end = scan.first(level, limit);
      end_known = static_cast<bool>(end);
      return end_known;
    };
    // An empty line right after the delimiter line means no header fields.
    // Otherwise the header block ends at the piece's first CR LF CR LF, else
    // at its first LF LF, else with the piece; whether a blank line lies
    // inside the piece is asked of the scan only up to that blank line.
    size_t block_end, body_start;
    if (const size_t blank = line_end_length(body.substr(from))) {
      block_end = from;
      body_start = from + blank;
    } else if (const size_t r1 = crlf.find(from); r1 != npos && !ends_before(r1 + 4)) {
      block_end = r1;
      body_start = r1 + 4;
    } else {
      const size_t r2 = lflf.find(from);
      if (r2 != npos && !end_known && !ends_before(r2 + 2)) {
        block_end = r2;
        body_start = r2 + 2;
      } else {
        if (!end_known) {
          ends_before(n);
          end_known = true;
        }
        const size_t e = end ? end.pos : n;
        if (r2 != npos && r2 + 2 <= e) {
          block_end = r2;
          body_start = r2 + 2;
        } else {
          block_end = body_start = e;
        }
      }
    }
    HeaderMap part_headers;
    parse_header_block(body.substr(from, block_end - from), part_headers);
    const std::string_view part_type = content_type_of(part_headers);
    std::string part_boundary = boundary_of(part_type);
    if (!part_boundary.empty()) {
      // Nested parts: the level's piece ends where the nested walk's body
      // does, found once the nested level is done.
      open(part_boundary, body_start);
      continue;
    }
    if (!end_known) end = scan.first(level, n);
    const size_t e = end ? end.pos : n;
    const FoundBodies* so_far = found_at(level);
    take(level, found_single_part(part_type, part_headers, body.substr(body_start, e - body_start),
                                  !so_far || so_far->bodies.text.empty()));
    piece_ended(level, end);
  }
}

// Encoded words are decoded in display names and comments only: an
// address stays as written, as RFC 2047 allows none inside one, so that a
// word cannot make an address look like another or put a line break in it.
ParsedAddress parse_address(std::string_view input) {
  const size_t lt = input.rfind('<');
  const size_t gt = input.rfind('>');
  if (lt != std::string::npos && gt != std::string::npos && lt < gt) {
    ParsedAddress out;
    out.address.assign(without_route(text::trim(input.substr(lt + 1, gt - lt - 1))));
    std::string phrase, comments;
    split_comments(text::trim(input.substr(0, lt)), phrase, comments);
    // Quotes come off before encoded words are decoded, so that a quote or
    // backslash a word decodes to stays in the name.
    out.name.assign(text::trim(decode_encoded_words(unquote(text::trim(phrase)))));
    // A name given only as a comment ("(Jo Doe) <jo@x.test>").
    if (out.name.empty()) out.name.assign(text::trim(decode_encoded_words(comments)));
    if (out.name.empty()) out.name = out.address;
    return out;
  }
  // Without an angle address, parenthesised comments are not part of the
  // address ("jo@x.test (Jo Doe)"): their text is the name.
  std::string outside, comments;
  if (split_comments(input, outside, comments)) {
    ParsedAddress out;
    out.address.assign(text::trim(trim_quotes(text::trim(outside))));
    out.name.assign(text::trim(decode_encoded_words(comments)));
    if (out.name.empty()) out.name = out.address;
    return out;
  }
  std::string both(trim_quotes(text::trim(input)));
  return {both, both};
}

std::vector<ParsedAddress> parse_address_list(std::string_view value) {
  std::vector<ParsedAddress> out;
  const auto add = [&](std::string_view piece) {
    ParsedAddress a = parse_address(piece);
    if (!a.address.empty()) out.push_back(std::move(a));
  };
  const size_t n = value.size();
  size_t piece = 0;  // where the current entry starts
  size_t depth = 0;  // of nested comments
  bool quoted = false, angle = false, in_group = false;
  // A ':' opens a group only before anything of an address in the entry.
  bool address_seen = false;
  // Where the last quoted string or angle address opened; once one is found
  // unclosed, both are read as plain text.
  size_t opened = 0;
  bool plain = false;
  size_t i = 0;
  while (true) {
    for (; i < n; ++i) {
      const char c = value[i];
      if (depth > 0) {
        if (c == '\\')
          ++i;
        else if (c == '(')
          ++depth;
        else if (c == ')')
          --depth;
        continue;
      }
      if (quoted) {
        if (c == '\\')
          ++i;
        else if (c == '"')
          quoted = false;
        continue;
      }
      if (c == '"') {
        if (!plain) {
          quoted = true;
          opened = i;
        }
      } else if (c == '(') {
        depth = 1;
      } else if (angle) {
        // A route ("<@a,@b:jo@x.test>") holds commas and a colon.
        if (c == '>') angle = false;
      } else if (c == ',') {
        add(value.substr(piece, i - piece));
        piece = i + 1;
        address_seen = false;
      } else if (c == '<') {
        address_seen = true;
        if (!plain) {
          angle = true;
          opened = i;
        }
      } else if (c == '@') {
        address_seen = true;
      } else if (c == ':' && !in_group && !address_seen) {
        // "name: member, member;" stands for its members; the name is none.
        in_group = true;
        piece = i + 1;
      } else if (c == ';' && in_group) {
        add(value.substr(piece, i - piece));
        in_group = address_seen = false;
        piece = i + 1;
      }
    }
    if (plain || !(quoted || angle)) break;
    // An unclosed quote or '<' would swallow every later entry: the rest is
    // read once more from just after it, with quotes and angles as text.
    // Nothing before it changed the entry's start or group, so the second
    // reading picks up where it left off, and the whole stays linear.
    quoted = angle = false;
    depth = 0;
    plain = true;
    i = opened + 1;
  }
  add(value.substr(std::min(piece, n)));
  return out;
}

}  // namespace pendrel::mail
