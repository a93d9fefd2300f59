// The standard forms the message we send is written in, so that servers take
// it and every recipient's program reads back what was typed: quoted-printable
// bodies, folded header lines, encoded words for text a header cannot carry
// as it is, quoted display names and the origination date. Pure: no clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pendrel::mail {

// Lines of a quoted-printable body hold at most this many characters, the
// soft break's "=" included.
inline constexpr size_t kMaxBodyLine = 76;
// Header lines are folded to at most this many characters where a blank
// allows; text that could not be folded so is sent as encoded words.
inline constexpr size_t kMaxHeaderLine = 76;
// 39 bytes are 52 base64 characters: with "=?UTF-8?B?" and "?=" a word of 64,
// which leaves room for "Subject: " within the 76 characters allowed a line
// that holds encoded words.
inline constexpr size_t kWordBytes = 39;

// Quoted-printable: every line break of the text (CR LF, LF or CR alone)
// becomes CR LF, longer lines get soft breaks, and "=", control characters,
// bytes above 127 and blanks before a line end are written as =XX. No line
// end is added after the last line.
std::string encode_quoted_printable(std::string_view text);

// The text as UTF-8 "B" encoded words of at most `word_bytes` bytes each (45
// at most, which makes a word of 72 characters), never cutting a character in
// two, separated by single blanks (which readers drop between encoded words).
std::string encode_words(std::string_view text, size_t word_bytes = kWordBytes);

// An unstructured value such as a subject: as it stands when a reader shows
// it unchanged after unfolding; otherwise (non-ASCII or control characters,
// text a reader would take for an encoded word, blanks at either end, a word
// too long to fold) as encoded words.
std::string unstructured_value(std::string_view text);

// One mailbox as the page wrote it: "addr", "<addr>", "Name <addr>" or
// "\"Name\" <addr>". A text that does not end in an angle address, or that
// holds a line break, is all address.
struct Mailbox {
  std::string name;
  std::string address;
};
Mailbox parse_mailbox(std::string_view written);

// A display name for a header: a quoted string with '"' and '\' escaped, or
// encoded words when the name is not plain ASCII (or holds a word too long
// for a line). A name of up to 45 bytes is one encoded word; in a longer one
// the plain words stay quoted strings between the encoded runs, since readers
// disagree on the blank between two encoded words of a name.
std::string display_name_phrase(std::string_view name);

// "phrase <address>", or the bare address when the name is empty.
std::string mailbox_text(const Mailbox& mailbox);

// "Name: value" ended by CR LF, folded before blanks so that each line holds
// at most kMaxHeaderLine characters where the value's blanks allow. A CR or
// LF inside the value becomes a blank first, so no value can start a header
// line of its own.
std::string header_line(std::string_view name, std::string_view value);

// A CR or LF becomes a blank: what a header value may hold before encoding.
std::string without_line_breaks(std::string_view value);

// The date-time of RFC 5322 for a time in seconds since 1970 UTC, in the
// local time zone with its offset: "Wed, 16 Dec 2026 11:35:01 +0100".
std::string rfc5322_date(uint64_t seconds);

}  // namespace pendrel::mail
