#include "pipeline/TimecodeToFrames.h"

#include <limits>

namespace qivo {

std::int32_t TimecodeToFrames(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                              std::uint32_t frames, std::uint32_t rateN, std::uint32_t rateD) {
    if (rateN == 0 || rateD == 0) {
        rateN = 24000;
        rateD = 1001;
    }
    const auto perSecond = static_cast<std::int64_t>(static_cast<double>(rateN) / rateD + 0.5);
    const std::int64_t total =
        (static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 + seconds) * perSecond +
        frames;
    // A rate in the millions of frames per second must not wrap the count into the negative.
    if (total > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(total);
}

}  // namespace qivo
