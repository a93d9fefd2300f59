// Takes one raw message apart: the header map, the decoded text and HTML
// bodies (walking nested multipart bodies), addresses and encoded header
// words. Forgiving by design: nothing here fails, every malformed input has
// a fixed result. Text is read in the charset declared for it, and as lossy
// UTF-8 where none is declared or the declared one does not fit.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mail/html_text.hpp"
#include "mail/mime_decoding.hpp"

namespace pendrel::mail {

// Header names trimmed and ASCII-lowercased, values trimmed with their
// continuation lines joined; a later header of a name replaces an earlier one.
using HeaderMap = std::unordered_map<std::string, std::string>;

struct ParsedHeaders {
  HeaderMap headers;
  std::string_view body;  // a slice of the parsed text
};

struct MessageBodies {
  std::string text;
  std::string html;
};

struct ParsedAddress {
  std::string name;
  std::string address;
};

ParsedHeaders parse_message_headers(std::string_view raw);

MessageBodies extract_message_bodies(const HeaderMap& headers, std::string_view body);

// One address: "Name <addr>", "addr (Name)" or a bare address. Encoded
// words are decoded in the name and in comments, never in the address; a
// comment inside the name is white space; an obsolete source route before
// the address ("<@relay:jo@x>") is dropped.
ParsedAddress parse_address(std::string_view input);

// The entries of an address list (To, Cc) whose address is not empty, in
// order. Entries end at commas outside quoted strings, comments and angle
// addresses; a group ("name: a, b;")
// gives its members, and an empty group none.
std::vector<ParsedAddress> parse_address_list(std::string_view value);

// A display name without its quotes: each double quote goes, and inside a
// quoted string a backslash gives the character after it.
std::string unquote(std::string_view text);

// Removes every double quote at the start and at the end.
std::string_view trim_quotes(std::string_view text);

// The value stored under a lowercase name, or nullptr.
inline const std::string* find_header(const HeaderMap& headers, const std::string& name) {
  auto it = headers.find(name);
  return it == headers.end() ? nullptr : &it->second;
}

}  // namespace pendrel::mail
