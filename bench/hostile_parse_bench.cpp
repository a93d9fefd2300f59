// Prints how long the message parser takes on messages built to make it slow
// (a 1 MB Subject of unterminated encoded words, a multipart nested 20,000
// levels deep, a body of almost-delimiters for a boundary that repeats "--")
// beside a benign message of the same size, and the ratio, in processor time
// of the parsing thread (median of five). Figures only; it never passes or
// fails.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/median_timing.hpp"
#include "mail/message_parser.hpp"

namespace {

using namespace pendrel;

// The whole parse a sync does: headers, bodies, subject and sender.
void parse(const std::string& raw) {
  auto parsed = mail::parse_message_headers(raw);
  auto bodies = mail::extract_message_bodies(parsed.headers, parsed.body);
  auto subject = mail::decode_encoded_words(parsed.headers["subject"]);
  auto from = mail::parse_address(parsed.headers["from"]);
  if (bodies.text.size() + subject.size() + from.name.size() == 1) std::puts("");
}

const std::string kHead = "From: Sender <s@x.test>\r\nTo: alice@x.test\r\n";

std::string subject_message(const std::string& subject) {
  return kHead + "Subject: " + subject + "\r\n\r\nHello.\r\n";
}

// "=?a?b " repeated: every word opens, none closes.
std::string encoded_flood(size_t size) {
  std::string s;
  while (s.size() < size) s += "=?a?b ";
  return subject_message(s);
}

// Closed encoded words of the same total size.
std::string encoded_benign(size_t size) {
  std::string s;
  while (s.size() < size) s += "=?UTF-8?Q?caf=C3=A9?= ";
  return subject_message(s);
}

std::string boundary(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "b%06d", i);
  return b;
}

// Each level one multipart inside the last, one text part at the bottom.
std::string deep_nesting(int levels) {
  std::string open, close;
  std::vector<std::string> close_parts;
  for (int i = 0; i < levels; ++i) {
    open += "Content-Type: multipart/mixed; boundary=\"" + boundary(i) + "\"\r\n\r\n--" +
            boundary(i) + "\r\n";
    close_parts.push_back("\r\n--" + boundary(i) + "--\r\n");
  }
  for (auto it = close_parts.rbegin(); it != close_parts.rend(); ++it) close += *it;
  return kHead + "Subject: deep\r\n" + open + "Content-Type: text/plain\r\n\r\nbottom" + close;
}

// A flat multipart of text parts with the same size.
std::string flat_parts(size_t size) {
  std::string body = "Content-Type: multipart/mixed; boundary=\"flat\"\r\n\r\n";
  int i = 0;
  while (body.size() < size)
    body += "--flat\r\nContent-Type: text/plain\r\n\r\nPart " + std::to_string(i++) +
            " of a long message with many parts.\r\n";
  return kHead + "Subject: flat\r\n" + body + "--flat--\r\n";
}

// A boundary of the longest length allowed, "a--" repeated and ending in
// "b", over a body of "--a" repeated: a delimiter might start every three
// bytes and matches for 69 bytes before it fails.
std::string repeating_boundary(size_t size) {
  std::string b;
  while (b.size() < 69) b += "a--";
  b.resize(69);
  b += 'b';
  std::string body;
  while (body.size() < size) body += "--a";
  return kHead + "Subject: dashes\r\nContent-Type: multipart/mixed; boundary=\"" + b +
         "\"\r\n\r\n" + body + "\r\n";
}

void compare(const char* name, const std::string& hostile, const std::string& benign) {
  const double h = bench::median_ms<bench::ThreadCpuClock>([&] { parse(hostile); }, 5);
  const double b = bench::median_ms<bench::ThreadCpuClock>([&] { parse(benign); }, 5);
  std::printf("%-28s hostile %9.2f ms (%7.2f MB)  benign %9.2f ms (%7.2f MB)  ratio %6.2f\n", name,
              h, hostile.size() / 1e6, b, benign.size() / 1e6, h / b);
}

}  // namespace

// With --small only the 256 KiB flood and the 20,000 levels run (a parser
// that takes quadratic time needs minutes for the larger ones).
int main(int argc, char** argv) {
  const bool small = argc > 1 && std::string(argv[1]) == "--small";
  compare("encoded-word flood 256 KiB", encoded_flood(256 << 10), encoded_benign(256 << 10));
  if (!small) compare("encoded-word flood 1 MiB", encoded_flood(1 << 20), encoded_benign(1 << 20));
  const std::string deep = deep_nesting(20000);
  compare("nesting 20,000 levels", deep, flat_parts(deep.size()));
  if (!small) {
    const std::string deeper = deep_nesting(160000);
    compare("nesting 160,000 levels", deeper, flat_parts(deeper.size()));
  }
  const std::string dashes = repeating_boundary(small ? 256 << 10 : 1 << 20);
  compare(small ? "repeating boundary 256 KiB" : "repeating boundary 1 MiB", dashes,
          flat_parts(dashes.size()));
  return 0;
}
