// Median wall time of a repeated step, for the benchmarks (figures only).
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace pendrel::bench {

// One warm-up call, then `rounds` timed calls; answers the median in ms.
inline double median_ms(const std::function<void()>& once, int rounds = 15) {
  once();
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    once();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace pendrel::bench
