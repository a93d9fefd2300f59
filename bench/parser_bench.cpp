// Prints the message parser's throughput (MB/s and messages/s) on a generated
// corpus (plain, HTML, multipart with base64 attachments, quoted-printable),
// beside GMime 3 parsing the same corpus to the same text and HTML bodies in
// the same run. Figures only; it never passes or fails.
#include <gmime/gmime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mail/message_parser.hpp"
#include "text/base64.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string paragraph(std::mt19937& rng, size_t words) {
  static const char* vocab[] = {"quarterly", "report", "figures", "meeting", "Grüße", "café",
                                "attached",  "please", "review",  "the",     "and",   "numbers"};
  std::string out;
  for (size_t i = 0; i < words; ++i) {
    if (i) out += (i % 14 == 0) ? "\r\n" : " ";
    out += vocab[rng() % (sizeof vocab / sizeof *vocab)];
  }
  return out;
}

std::string wrap76(const std::string& b64) {
  std::string out;
  for (size_t i = 0; i < b64.size(); i += 76) out += b64.substr(i, 76) + "\r\n";
  return out;
}

std::string qp_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  size_t line = 0;
  for (unsigned char c : text) {
    std::string piece;
    if (c == '\r' || c == '\n') {
      out += static_cast<char>(c);
      line = 0;
      continue;
    }
    if (c == '=' || c >= 0x80)
      piece = std::string("=") + hex[c >> 4] + hex[c & 15];
    else
      piece = std::string(1, static_cast<char>(c));
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  }
  return out;
}

std::string headers(int i, const std::string& type) {
  return "From: =?UTF-8?Q?J=C3=B6rg?= <joerg" + std::to_string(i) +
         "@x.test>\r\nTo: a@x.test, b@x.test\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?= number " +
         std::to_string(i) + "\r\nDate: Tue, 13 Oct 2026 08:00:00 +0000\r\nMIME-Version: 1.0\r\n" +
         type;
}

std::vector<std::string> make_corpus() {
  std::mt19937 rng(42);
  std::vector<std::string> corpus;
  for (int i = 0; i < 400; ++i) {
    const std::string text = paragraph(rng, 150 + rng() % 400);
    switch (i % 4) {
      case 0:
        corpus.push_back(headers(i, "Content-Type: text/plain; charset=utf-8\r\n\r\n") + text);
        break;
      case 1:
        corpus.push_back(headers(i, "Content-Type: text/html; charset=utf-8\r\n\r\n") +
                         "<html><body><p>" + text +
                         "</p><table><tr><td>x</td></tr></table></body>"
                         "</html>\r\n");
        break;
      case 2: {
        std::string blob(20000 + rng() % 40000, '\0');
        for (auto& c : blob) c = static_cast<char>(rng());
        corpus.push_back(
            headers(i, "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n") +
            "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
            "--inner\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" +
            text +
            "\r\n--inner\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" +
            wrap76(pendrel::text::encode_base64("<p>" + text + "</p>")) +
            "--inner--\r\n--outer\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"a.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" +
            wrap76(pendrel::text::encode_base64(blob)) + "--outer--\r\n");
        break;
      }
      default:
        corpus.push_back(headers(i,
                                 "Content-Type: text/plain; charset=utf-8\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n\r\n") +
                         qp_encode(text));
    }
  }
  return corpus;
}

size_t ours(const std::string& raw) {
  auto parsed = pendrel::mail::parse_message_headers(raw);
  auto bodies = pendrel::mail::extract_message_bodies(parsed.headers, parsed.body);
  const std::string* subject = pendrel::mail::find_header(parsed.headers, "subject");
  std::string s = subject ? pendrel::mail::decode_encoded_words(*subject) : "";
  return bodies.text.size() + bodies.html.size() + s.size();
}

struct GmimeBodies {
  std::string text, html;
};

void collect(GMimeObject*, GMimeObject* part, gpointer data) {
  auto* out = static_cast<GmimeBodies*>(data);
  if (!GMIME_IS_TEXT_PART(part)) return;
  GMimeContentType* type = g_mime_object_get_content_type(part);
  const bool html = g_mime_content_type_is_type(type, "text", "html");
  const bool plain = g_mime_content_type_is_type(type, "text", "plain");
  if (!html && !plain) return;
  char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
  if (!text) return;
  if (html)
    out->html = text;
  else if (out->text.empty())
    out->text = text;
  g_free(text);
}

size_t gmime(const std::string& raw) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  size_t n = 0;
  if (message) {
    GmimeBodies b;
    g_mime_message_foreach(message, collect, &b);
    const char* subject = g_mime_message_get_subject(message);
    n = b.text.size() + b.html.size() + (subject ? std::strlen(subject) : 0);
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return n;
}

double best_seconds(const std::vector<std::string>& corpus,
                    const std::function<size_t(const std::string&)>& f, size_t& sink) {
  double best = 1e9;
  for (int round = 0; round < 7; ++round) {
    auto start = Clock::now();
    for (const auto& m : corpus) sink += f(m);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void report(const char* label, const std::vector<std::string>& corpus, size_t& sink) {
  size_t bytes = 0;
  for (const auto& m : corpus) bytes += m.size();
  const double t_ours = best_seconds(corpus, ours, sink);
  const double t_gmime = best_seconds(corpus, gmime, sink);
  const double mb = static_cast<double>(bytes) / 1e6;
  const double n = static_cast<double>(corpus.size());
  std::printf("%s: %zu messages, %.2f MB\n", label, corpus.size(), mb);
  std::printf("  %-8s %9.1f MB/s %10.0f messages/s\n", "pendrel", mb / t_ours, n / t_ours);
  std::printf("  %-8s %9.1f MB/s %10.0f messages/s\n", "GMime 3", mb / t_gmime, n / t_gmime);
}

}  // namespace

int main() {
  g_mime_init();
  const auto corpus = make_corpus();
  size_t sink = 0;
  report("whole corpus (plain, HTML, multipart with base64 attachments, QP)", corpus, sink);
  const char* kinds[] = {"plain", "HTML", "multipart with base64 attachment", "quoted-printable"};
  for (size_t k = 0; k < 4; ++k) {
    std::vector<std::string> subset;
    for (size_t i = k; i < corpus.size(); i += 4) subset.push_back(corpus[i]);
    report(kinds[k], subset, sink);
  }
  std::printf("(checksum %zu)\n", sink);
  g_mime_shutdown();
  return 0;
}
