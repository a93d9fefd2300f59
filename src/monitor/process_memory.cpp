#include "monitor/process_memory.hpp"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "text/text.hpp"

namespace pendrel::monitor {
namespace {

std::optional<uint64_t> parse_unsigned(std::string_view field) {
  if (field.starts_with('+')) field.remove_prefix(1);
  if (field.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::optional<double> rss_mb_from_statm(std::string_view statm) {
  std::string_view rest = statm;
  std::string_view field;
  for (int i = 0; i < 2; ++i) {
    size_t start = 0;
    while (start < rest.size() && is_space(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !is_space(rest[end])) ++end;
    if (end == start) return std::nullopt;
    field = rest.substr(start, end - start);
    rest = rest.substr(end);
  }
  auto pages = parse_unsigned(field);
  if (!pages) return std::nullopt;
  double mb = static_cast<double>(*pages) * 4096.0 / 1048576.0;
  return std::round(mb * 10.0) / 10.0;
}

double process_rss_mb() {
  std::ifstream in("/proc/self/statm");
  if (!in) return kFallbackRssMb;
  std::ostringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  if (!text::is_valid_utf8(content)) return kFallbackRssMb;
  return rss_mb_from_statm(content).value_or(kFallbackRssMb);
}

}  // namespace pendrel::monitor
