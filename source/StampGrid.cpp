#include "source/StampGrid.h"

#include <cstdlib>

namespace qivo {

std::int64_t FrameOfStamp(std::int64_t stamp, std::int64_t first, std::uint32_t rateNumerator,
                          std::uint32_t rateDenominator) {
    constexpr std::int64_t kWrap = std::int64_t{1} << 33;
    constexpr std::int64_t kTicksPerSecond = 90000;
    if (stamp < 0 || first < 0 || rateNumerator == 0 || rateDenominator == 0) return -1;
    // Past a 33-bit wrap the stamps start again from 0; a clip is far shorter than the 26 hours
    // between wraps.
    std::int64_t elapsed = (stamp - first) % kWrap;
    if (elapsed < 0) elapsed += kWrap;
    // As FramePlacement: the nearest frame, and how far off it lies, in units of 1/N tick.
    const std::int64_t scaled = elapsed * rateNumerator;
    const std::int64_t frameUnits = kTicksPerSecond * rateDenominator;
    const std::int64_t frame = (scaled + frameUnits / 2) / frameUnits;
    const std::int64_t off = std::llabs(scaled - frame * frameUnits);
    if (off * 4 > frameUnits && off > rateNumerator / 2) return -1;
    return frame;
}

}  // namespace qivo
