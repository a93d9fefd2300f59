#include "mail/html_text.hpp"

#include "mail/white_space_scan.hpp"

namespace pendrel::mail {

std::string html_to_text(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  bool in_tag = false;
  // A separator is owed whenever a tag end or white space was passed; it is
  // written only before the next kept character, so runs collapse and the
  // ends come out trimmed.
  bool separator = false;
  size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '>') {
      in_tag = false;
      separator = true;
      ++i;
      continue;
    }
    if (in_tag) {
      ++i;
      continue;
    }
    if (c == '<') {
      in_tag = true;
      ++i;
      continue;
    }
    if (const size_t ws = white_space_length(html, i)) {
      separator = true;
      i += ws;
      continue;
    }
    if (separator && !out.empty()) out += ' ';
    separator = false;
    out += c;
    ++i;
  }
  return out;
}

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string plain_text_to_html(std::string_view text) {
  static constexpr std::string_view open =
      "<div style=\"font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, "
      "Arial, sans-serif; white-space: pre-wrap; line-height: 1.6;\">";
  static constexpr std::string_view close = "</div>";
  std::string out;
  out.reserve(open.size() + text.size() + close.size() + 16);
  out += open;
  out += escape_html_text(text);
  out += close;
  return out;
}

}  // namespace pendrel::mail
