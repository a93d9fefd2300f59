// The linear-time multipart walk and encoded-word decoding give exactly what
// the earlier quadratic ones gave: on every fixture message and on many
// small generated messages built to make delimiters collide, nest, overlap,
// start mid-line and go missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mail/message_parser.hpp"
#include "mail/reference_parser.hpp"

namespace pendrel::mail {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Returns an empty string when both agree, else a description.
std::string disagreement(std::string_view raw) {
  const auto parsed = parse_message_headers(raw);
  const auto got = extract_message_bodies(parsed.headers, parsed.body);
  const auto want = reference::extract_message_bodies(parsed.headers, parsed.body);
  if (got.text != want.text) return "text: got [" + got.text + "] want [" + want.text + "]";
  if (got.html != want.html) return "html: got [" + got.html + "] want [" + want.html + "]";
  for (const auto& [name, value] : parsed.headers) {
    const auto a = decode_encoded_words(value), b = reference::decode_encoded_words(value);
    if (a != b) return "header " + name + ": got [" + a + "] want [" + b + "]";
  }
  return {};
}

TEST(ParserReference, AgreesOnEveryFixtureMessage) {
  size_t seen = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(PENDREL_SOURCE_DIR "/tests/fixtures/messages")) {
    if (entry.path().extension() != ".eml") continue;
    ++seen;
    EXPECT_EQ(disagreement(read_file(entry.path())), "") << entry.path();
  }
  EXPECT_GT(seen, 0u);
}

// Small random messages. Boundaries come from a three-letter alphabet with
// dashes, so they are often prefixes, suffixes or substrings of each other;
// delimiters are also dropped into text mid-line, closing delimiters go
// missing, line ends mix, and a few random edits break whatever structure
// was left.
class MessageMaker {
 public:
  explicit MessageMaker(uint32_t seed) : rng_(seed) {}

  std::string message() {
    boundaries_.clear();
    std::string out = "Subject: " + encoded_soup() + eol() + "From: " + encoded_soup() + eol();
    out += part(0);
    const int edits = pick(4);
    for (int i = 0; i < edits && !out.empty(); ++i) edit(out);
    return out;
  }

  std::string encoded_soup() {
    static const char* tokens[] = {"=?", "?",   "?=", "utf-8", "B", "b",   "Q",   "q",  "SGk=",
                                   "YQ", "=41", "_",  " ",     "a", "=?x", "?B?", "==", "\t"};
    std::string out;
    const int n = pick(12);
    for (int i = 0; i < n; ++i) out += tokens[pick(sizeof tokens / sizeof *tokens)];
    return out;
  }

 private:
  int pick(size_t n) { return static_cast<int>(rng_() % n); }
  bool chance(int percent) { return pick(100) < percent; }

  std::string eol() {
    switch (pick(6)) {
      case 0:
        return "\n";
      case 1:
        return "\r";
      default:
        return "\r\n";
    }
  }

  std::string new_boundary() {
    if (!boundaries_.empty() && chance(25)) {
      // Reuse or extend a boundary already open.
      std::string b = boundaries_[pick(boundaries_.size())];
      if (chance(50)) b += "ab"[pick(2)];
      return b;
    }
    static const char alphabet[] = "ab-x";
    std::string b;
    const int len = 1 + pick(3);
    for (int i = 0; i < len; ++i) b += alphabet[pick(4)];
    return b;
  }

  std::string filler() {
    static const char* tokens[] = {"hi",  " ",     "--",      "-",        "<p>",      "</p>",
                                   "=41", "SGk=",  "\r\n",    "\n",       "\r\n\r\n", "\n\n",
                                   "x",   "&amp;", "caf\xe9", "\x93\xfa", "=E9"};
    std::string out;
    const int n = pick(8);
    for (int i = 0; i < n; ++i) {
      if (!boundaries_.empty() && chance(10))
        out += "--" + boundaries_[pick(boundaries_.size())];
      else
        out += tokens[pick(sizeof tokens / sizeof *tokens)];
    }
    return out;
  }

  std::string part(int depth) {
    std::string out;
    const std::string e = eol();
    if (depth < 4 && chance(depth == 0 ? 90 : 45)) {
      const std::string b = new_boundary();
      boundaries_.push_back(b);
      const std::string quoted = chance(30) ? "\"" + b + "\"" : b;
      // The parameter name's case is ignored, the boundary's is kept.
      static const char* params[] = {
          "boundary=", "boundary=", "boundary=", "BOUNDARY=", "Boundary="};
      std::string param = params[pick(5)] + quoted;
      if (chance(15)) {
        // The RFC 2231 forms: percent escapes, or sections.
        std::string escaped;
        for (const char c : b)
          escaped += c == '-' && chance(50) ? std::string("%2D") : std::string(1, c);
        const size_t cut = static_cast<size_t>(pick(b.size() + 1));
        param = chance(50)
                    ? "boundary*=us-ascii''" + escaped
                    : "boundary*0=\"" + b.substr(0, cut) + "\"; boundary*1*=" + b.substr(cut);
      }
      if (chance(10))
        // Only a multipart type has parts: this one is text, delimiters and all.
        out += "Content-Type: text/plain; " + param + e;
      else if (chance(20))
        out += "Content-Type: multipart/mixed;" + e + " " + param + e;
      else
        out += "Content-Type: multipart/alternative; " + param + (chance(20) ? "; x=1" : "") + e;
      out += e + filler();
      const int parts = pick(4);
      for (int i = 0; i < parts; ++i) {
        out += (chance(85) ? e : std::string()) + "--" + b + (chance(15) ? filler() : "") + e;
        out += part(depth + 1);
      }
      if (chance(75)) out += e + "--" + b + "--" + e;
      out += filler();
      boundaries_.pop_back();
      return out;
    }
    // An empty line right after the delimiter line: a part without headers,
    // whose first paragraph may look like headers.
    if (chance(10)) out += e + (chance(50) ? "Content-Type: text/html" + e + e : std::string());
    static const char* types[] = {"text/plain", "text/html", "image/png", "TEXT/HTML"};
    static const char* charsets[] = {"", "; charset=iso-8859-1", "; charset*=''koi8-r",
                                     "; charset=shift_jis"};
    if (chance(85)) out += std::string("Content-Type: ") + types[pick(4)] + charsets[pick(4)] + e;
    if (chance(25))
      out += std::string("Content-Transfer-Encoding: ") +
             (chance(50) ? "base64" : "quoted-printable") + e;
    if (chance(90)) out += e;
    out += filler();
    return out;
  }

  void edit(std::string& s) {
    const size_t at = rng_() % (s.size() + 1);
    switch (pick(3)) {
      case 0:
        s.insert(at, filler());
        break;
      case 1:
        s.erase(at, rng_() % 6);
        break;
      default:
        s.insert(at, s.substr(at, rng_() % 12));
        break;
    }
  }

  std::mt19937 rng_;
  std::vector<std::string> boundaries_;
};

TEST(ParserReference, AgreesOnGeneratedMessages) {
  MessageMaker maker(20261215);
  for (int i = 0; i < 60000; ++i) {
    const std::string raw = maker.message();
    const std::string why = disagreement(raw);
    ASSERT_EQ(why, "") << "message " << i << ":\n" << raw;
  }
}

// Deep chains of multiparts whose boundaries each grow, shrink or change the
// one before them, so that they share beginnings of every length, with the
// bottom part, the closing delimiters and text between them varied.
TEST(ParserReference, AgreesOnDeepNestingsOfRelatedBoundaries) {
  std::mt19937 rng(424242);
  const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  for (int message = 0; message < 300; ++message) {
    const size_t depth = 1 + pick(120);
    std::vector<std::string> boundaries;
    std::string b = "q";
    for (size_t i = 0; i < depth; ++i) {
      switch (pick(4)) {
        case 0:
          b += "qr-"[pick(3)];
          break;
        case 1:
          if (b.size() > 1) b.pop_back();
          break;
        case 2:
          b.back() = "qr-"[pick(3)];
          break;
        default:
          b = b.substr(0, 1 + pick(b.size())) + "qr"[pick(2)];
      }
      boundaries.push_back(b);
    }
    std::string body;
    for (const std::string& boundary : boundaries)
      body += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" +
              (pick(8) == 0 ? "--" + boundaries[pick(boundaries.size())] + " " : "") + "--" +
              boundary + "\r\n";
    body += pick(2) ? "Content-Type: text/html\r\n\r\n<p>deep</p>" : "\r\nbottom";
    for (size_t i = boundaries.size(); i-- > 0;) {
      if (pick(6) == 0) continue;  // a closing delimiter goes missing
      body += "\r\n--" + boundaries[i] + (pick(5) ? "--" : "") + "\r\n";
      if (pick(5) == 0) body += "Content-Type: text/plain\r\n\r\nafter " + boundaries[i];
    }
    const std::string raw = "Subject: deep\r\n" + body;
    const std::string why = disagreement(raw);
    ASSERT_EQ(why, "") << "message " << message << ":\n" << raw;
  }
}

TEST(ParserReference, AgreesOnGeneratedHeaderValues) {
  MessageMaker maker(7);
  for (int i = 0; i < 100000; ++i) {
    const std::string value = maker.encoded_soup() + maker.encoded_soup();
    ASSERT_EQ(decode_encoded_words(value), reference::decode_encoded_words(value)) << value;
  }
}

}  // namespace
}  // namespace pendrel::mail
