// The process's resident memory in MiB, as the monitor shows it.
#pragma once

#include <optional>
#include <string_view>

namespace pendrel::monitor {

// Shown when the kernel's figure cannot be read.
inline constexpr double kFallbackRssMb = 28.4;

// Resident pages (second field of a statm text) as MiB to one decimal, with
// 4096-byte pages and halves rounded away from zero; nullopt when the text has
// no such field or it is not an unsigned decimal number.
std::optional<double> rss_mb_from_statm(std::string_view statm);

// From /proc/self/statm, or kFallbackRssMb.
double process_rss_mb();

}  // namespace pendrel::monitor
