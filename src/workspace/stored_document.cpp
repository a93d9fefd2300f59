#include "workspace/stored_document.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.hpp"

namespace pendrel::workspace {
namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Four hexadecimal digits at `s[at]` (known to be there and valid).
char32_t hex4(std::string_view s, size_t at) {
  char32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v * 16 + static_cast<char32_t>(text::hex_value(s[at + i]));
  return v;
}

// The text a JSON string literal stands for, from what is between its quotes
// (checked already); nullopt when it holds a lone surrogate, which UTF-8 cannot.
std::optional<std::string> decode_json_string(std::string_view inside) {
  std::string out;
  out.reserve(inside.size());
  for (size_t i = 0; i < inside.size();) {
    const size_t run = inside.find('\\', i);
    if (run == std::string_view::npos) {
      out.append(inside.substr(i));
      break;
    }
    out.append(inside.substr(i, run - i));
    const char e = inside[run + 1];
    i = run + 2;
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t cp = hex4(inside, i);
        i += 4;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return std::nullopt;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (inside.size() - i < 6 || inside[i] != '\\' || inside[i + 1] != 'u')
            return std::nullopt;
          const char32_t low = hex4(inside, i + 2);
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        append_utf8(out, cp);
        break;
      }
      default:
        out += e;
        break;  // '"', '\\' or '/'
    }
  }
  return out;
}

// An open object or array of the document, and where in it the scan is.
struct Frame {
  bool object = false;
  size_t index = 0;                // of the current item, in an array
  std::string_view key;            // the current key as written, in an object
  std::vector<std::string> taken;  // keys that lead to a text set apart
};

struct Apart {
  size_t begin = 0;  // the opening quote
  size_t end = 0;    // past the closing quote
  Json path;
};

// A strict scan of a JSON text: its grammar only, the bytes being valid UTF-8
// already. Finds the string values longer than the limit and their paths.
class Scanner {
 public:
  Scanner(std::string_view s, size_t apart_bytes) : s_(s), apart_bytes_(apart_bytes) {}

  // False when the text is no JSON document, or one whose texts cannot be set
  // apart exactly.
  bool run() {
    enum class Next { value, key, after };
    Next next = Next::value;
    for (;;) {
      space();
      if (next == Next::value) {
        if (at_end()) return false;
        const char c = s_[p_];
        if (c == '{' || c == '[') {
          ++p_;
          space();
          if (!at_end() && s_[p_] == (c == '{' ? '}' : ']')) {
            ++p_;
            next = Next::after;
          } else {
            stack_.push_back(Frame{c == '{', 0, {}, {}});
            next = c == '{' ? Next::key : Next::value;
          }
          continue;
        }
        if (c == '"') {
          const size_t begin = p_;
          if (!string()) return false;
          if (p_ - begin - 2 > apart_bytes_ && !set_apart(begin)) return false;
        } else if (!number() && !word("true") && !word("false") && !word("null")) {
          return false;
        }
        next = Next::after;
      } else if (next == Next::key) {
        if (at_end() || s_[p_] != '"') return false;
        const size_t begin = p_;
        if (!string()) return false;
        Frame& top = stack_.back();
        top.key = s_.substr(begin + 1, p_ - begin - 2);
        if (!top.taken.empty()) {
          // JSON.parse keeps the last of two equal keys: a text set apart
          // under a key that comes again would land where the later value is.
          auto key = decode_json_string(top.key);
          if (!key) return false;
          for (const auto& k : top.taken)
            if (k == *key) return false;
        }
        space();
        if (at_end() || s_[p_] != ':') return false;
        ++p_;
        next = Next::value;
      } else {
        if (stack_.empty()) return at_end();
        if (at_end()) return false;
        Frame& top = stack_.back();
        if (s_[p_] == ',') {
          ++p_;
          ++top.index;
          next = top.object ? Next::key : Next::value;
        } else if (s_[p_] == (top.object ? '}' : ']')) {
          ++p_;
          stack_.pop_back();
        } else {
          return false;
        }
      }
    }
  }

  std::vector<Apart>& apart() { return apart_; }

 private:
  bool at_end() const { return p_ >= s_.size(); }

  void space() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
      ++p_;
  }

  // Past a string literal that starts at the quote under the scan.
  bool string() {
    ++p_;
    for (;;) {
      while (p_ < s_.size()) {
        const auto c = static_cast<unsigned char>(s_[p_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++p_;
      }
      if (at_end() || static_cast<unsigned char>(s_[p_]) < 0x20) return false;
      if (s_[p_] == '"') {
        ++p_;
        return true;
      }
      ++p_;  // the backslash
      if (at_end()) return false;
      const char e = s_[p_++];
      if (e == 'u') {
        if (s_.size() - p_ < 4) return false;
        for (size_t i = 0; i < 4; ++i)
          if (text::hex_value(s_[p_ + i]) < 0) return false;
        p_ += 4;
      } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' &&
                 e != 'r' && e != 't') {
        return false;
      }
    }
  }

  bool digits() {
    const size_t from = p_;
    while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') ++p_;
    return p_ > from;
  }

  bool number() {
    const size_t from = p_;
    if (!at_end() && s_[p_] == '-') ++p_;
    if (!at_end() && s_[p_] == '0') {
      ++p_;
    } else if (!digits()) {
      p_ = from;
      return false;
    }
    if (!at_end() && s_[p_] == '.') {
      ++p_;
      if (!digits()) return false;
    }
    if (!at_end() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      ++p_;
      if (!at_end() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
      if (!digits()) return false;
    }
    return true;
  }

  bool word(std::string_view w) {
    if (s_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  // Notes the string value that ends under the scan as one to set apart.
  bool set_apart(size_t begin) {
    Json path = Json::array();
    for (const Frame& f : stack_) {
      if (!f.object) {
        path.push_back(f.index);
        continue;
      }
      auto key = decode_json_string(f.key);
      if (!key) return false;
      path.push_back(*key);
    }
    for (size_t i = 0; i < stack_.size(); ++i)
      if (stack_[i].object) stack_[i].taken.push_back(path[i].get<std::string>());
    apart_.push_back(Apart{begin, p_, std::move(path)});
    return true;
  }

  std::string_view s_;
  size_t apart_bytes_;
  size_t p_ = 0;
  std::vector<Frame> stack_;
  std::vector<Apart> apart_;
};

}  // namespace

Json stored_document_answer(std::string text, size_t apart_bytes) {
  Scanner scan(text, apart_bytes);
  if (!scan.run() || scan.apart().empty()) return Json(std::move(text));
  std::string document;
  Json texts = Json::array();
  size_t copied = 0;
  for (Apart& a : scan.apart()) {
    auto value =
        decode_json_string(std::string_view(text).substr(a.begin + 1, a.end - a.begin - 2));
    // A lone surrogate: the text stays where it is, as JSON.parse reads it.
    if (!value) continue;
    document.append(text, copied, a.begin - copied);
    document += "null";
    copied = a.end;
    texts.push_back(Json::array({std::move(a.path), std::move(*value)}));
  }
  if (texts.empty()) return Json(std::move(text));
  document.append(text, copied);
  std::string().swap(text);
  return Json{{"document", std::move(document)}, {"texts", std::move(texts)}};
}

}  // namespace pendrel::workspace
