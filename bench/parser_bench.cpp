// Prints the message parser's throughput (MB/s and messages/s) on a generated
// inbox of 500 messages and on its slices (small multipart/alternative, text
// only, with attachments), beside GMime 3 parsing the same messages to the
// same text and HTML bodies in the same run, and the ratio of the two.
// Figures only; it never passes or fails.
#include <gmime/gmime.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "mail/message_parser.hpp"
#include "text/base64.hpp"

namespace {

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
         std::to_string(i) +
         "\r\nDate: Tue, 13 Oct 2026 08:00:00 +0000\r\nMessage-ID: <m" + std::to_string(i) +
         "@x.test>\r\nMIME-Version: 1.0\r\n" + type;
}

std::string html_of(const std::string& text) {
  return "<html><body><p>" + text + "</p><table><tr><td>x</td></tr></table></body></html>\r\n";
}

// The plain and HTML forms of one text, as most mail programs send a message
// without attachments.
std::string alternative(const std::string& text, const std::string& boundary) {
  return "--" + boundary +
         "\r\nContent-Type: text/plain; charset=utf-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
         qp_encode(text) + "\r\n--" + boundary +
         "\r\nContent-Type: text/html; charset=utf-8\r\n"
         "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
         qp_encode(html_of(text)) + "\r\n--" + boundary + "--\r\n";
}

// 500 messages as an inbox holds them: 150 small multipart/alternative ones,
// 250 more without attachments (plain, HTML, quoted-printable; a few long
// newsletters among them), 100 with a base64 attachment of 20 KB to 1 MB.
struct Corpus {
  std::vector<std::string> alternative, text_only, attachments, all;
};

Corpus make_corpus() {
  std::mt19937 rng(42);
  Corpus c;
  for (int i = 0; i < 150; ++i) {
    const std::string text = paragraph(rng, 40 + rng() % 260);
    c.alternative.push_back(
        headers(i, "Content-Type: multipart/alternative; boundary=\"alt" + std::to_string(i) +
                       "\"\r\n\r\n") +
        alternative(text, "alt" + std::to_string(i)));
  }
  c.text_only = c.alternative;
  for (int i = 150; i < 400; ++i) {
    // One in ten is a long newsletter.
    const std::string text = paragraph(rng, i % 10 == 0 ? 3000 + rng() % 6000 : 60 + rng() % 500);
    switch (i % 3) {
      case 0:
        c.text_only.push_back(headers(i, "Content-Type: text/plain; charset=utf-8\r\n\r\n") +
                              text);
        break;
      case 1:
        c.text_only.push_back(headers(i, "Content-Type: text/html; charset=utf-8\r\n\r\n") +
                              html_of(text));
        break;
      default:
        c.text_only.push_back(headers(i,
                                      "Content-Type: text/plain; charset=utf-8\r\n"
                                      "Content-Transfer-Encoding: quoted-printable\r\n\r\n") +
                              qp_encode(text));
    }
  }
  for (int i = 400; i < 500; ++i) {
    const std::string text = paragraph(rng, 60 + rng() % 400);
    // Mostly tens of kilobytes, now and then a large document.
    const size_t size = i % 10 == 0 ? 300000 + rng() % 700000 : 20000 + rng() % 80000;
    std::string blob(size, '\0');
    for (auto& ch : blob) ch = static_cast<char>(rng());
    c.attachments.push_back(
        headers(i, "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n") +
        "--outer\r\nContent-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n" +
        alternative(text, "inner") +
        "--outer\r\nContent-Type: application/pdf\r\n"
        "Content-Disposition: attachment; filename=\"a.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        wrap76(pendrel::text::encode_base64(blob)) + "--outer--\r\n");
  }
  c.all = c.text_only;
  c.all.insert(c.all.end(), c.attachments.begin(), c.attachments.end());
  return c;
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

// Processor time of the calling thread: steadier than wall time on a machine
// shared with other work.
double thread_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double once(const std::vector<std::string>& corpus,
            const std::function<size_t(const std::string&)>& f, size_t& sink) {
  const double start = thread_seconds();
  for (const auto& m : corpus) sink += f(m);
  return thread_seconds() - start;
}

// The two parsers take turns, round by round, so that a change in the
// machine's load falls on both; the medians are compared.
void report(const char* label, const std::vector<std::string>& corpus, size_t& sink) {
  size_t bytes = 0;
  for (const auto& m : corpus) bytes += m.size();
  std::vector<double> t_ours, t_gmime;
  once(corpus, ours, sink);
  once(corpus, gmime, sink);
  for (int round = 0; round < 9; ++round) {
    t_ours.push_back(once(corpus, ours, sink));
    t_gmime.push_back(once(corpus, gmime, sink));
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double a = median(t_ours), b = median(t_gmime);
  const double mb = static_cast<double>(bytes) / 1e6;
  const double n = static_cast<double>(corpus.size());
  std::printf("%s: %zu messages, %.2f MB\n", label, corpus.size(), mb);
  std::printf("  %-8s %9.1f MB/s %10.0f messages/s\n", "pendrel", mb / a, n / a);
  std::printf("  %-8s %9.1f MB/s %10.0f messages/s\n", "GMime 3", mb / b, n / b);
  std::printf("  pendrel / GMime throughput %.2f\n", b / a);
}

}  // namespace

int main() {
  g_mime_init();
  // On a thread of its own, as a sync parses on a worker thread: the heap of
  // such a thread hands freed memory back to the system more readily than
  // the main thread's, which a parser that allocates much per message pays
  // for in page faults.
  std::thread([] {
    const Corpus corpus = make_corpus();
    size_t sink = 0;
    report("small multipart/alternative", corpus.alternative, sink);
    report("text only (no attachments)", corpus.text_only, sink);
    report("with attachments", corpus.attachments, sink);
    report("all 500", corpus.all, sink);
    std::printf("(checksum %zu)\n", sink);
  }).join();
  g_mime_shutdown();
  return 0;
}
