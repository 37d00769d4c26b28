#pragma once
// The figures of a benchmark's rounds: their median and durations in seconds.

#include <chrono>
#include <vector>

namespace qivo_bench {

// The middle round; of an even count, the upper of the two middle ones; 0 without rounds.
double Median(std::vector<double> rounds);
double Seconds(std::chrono::steady_clock::duration d);

}  // namespace qivo_bench
