/*
 * Sorts a copy of the rounds to pick the middle one, and turns steady-clock durations into
 * seconds.
 */
#include "bench/support/Timing.h"

#include <algorithm>

namespace qivo_bench {

double Median(std::vector<double> rounds) {
    if (rounds.empty()) return 0;
    std::sort(rounds.begin(), rounds.end());
    // For example, {3,1,2,4} sorts to {1,2,3,4}; index 4/2 = 2 gives 3.
    return rounds[rounds.size() / 2];
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace qivo_bench
