#pragma once
// What the input benchmarks share: the median of their rounds and durations in seconds.

#include <algorithm>
#include <chrono>
#include <vector>

namespace qivo_bench {

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace qivo_bench
