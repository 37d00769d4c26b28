/*
 * Turns the host ticks one picture lasts into a frame-rate fraction. It tries an exact whole rate
 * first, then the host's standard rates through the time suite, then ticks per second over ticks
 * per frame reduced by their gcd. The caller's numerator and denominator are written only by the
 * step that succeeds.
 */
#include "importer/RateFromTicks.h"

#include <limits>
#include <numeric>

namespace qivo {
namespace {

// The code is what GetTicksPerVideoFrame is asked with; numerator and denominator are the rate
// reported for it.
struct StandardRate {
    std::int32_t code;
    std::int32_t numerator;
    std::int32_t denominator;
};

// In the order they are tried: 60000/1001 after 60/1.
constexpr StandardRate kStandardRates[] = {
    {1, 24000, 1001}, {2, 24, 1}, {3, 25, 1}, {4, 30000, 1001}, {5, 30, 1}, {6, 50, 1}, {8, 60, 1}, {7, 60000, 1001},
};

// Zero is refused as well, so a reduced fraction never gets a zero denominator.
bool Fits(std::int64_t value) { return value > 0 && value <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

void RateFromTicks(const host::TimeSuite* timeSuite, std::int64_t ticksPerFrame, std::int32_t& numerator,
                   std::int32_t& denominator) {
    // Every early return leaves the caller's fields as they were.
    if (!timeSuite || !timeSuite->GetTicksPerSecond || ticksPerFrame <= 0) return;
    std::int64_t ticksPerSecond = 0;
    if (timeSuite->GetTicksPerSecond(&ticksPerSecond) != host::kSuiteSuccess || ticksPerSecond <= 0) return;

    // With 1000 ticks per second and 40 per frame, 1000 % 40 is 0, so the rate is 25/1.
    if (ticksPerSecond % ticksPerFrame == 0) {
        numerator = static_cast<std::int32_t>(ticksPerSecond / ticksPerFrame);
        denominator = 1;
        return;
    }
    bool matched = false;
    if (timeSuite->GetTicksPerVideoFrame) {
        // The loop does not stop at a match, so a later entry with the same ticks overwrites an
        // earlier one; the table's order decides which rate wins.
        for (const StandardRate& rate : kStandardRates) {
            std::int64_t ticks = 0;
            if (timeSuite->GetTicksPerVideoFrame(rate.code, &ticks) == host::kSuiteSuccess && ticks == ticksPerFrame) {
                numerator = rate.numerator;
                denominator = rate.denominator;
                matched = true;
            }
        }
    }
    if (matched) return;
    // Any other rate (12.5 pictures per second, say) is still a rate: the host's fields are not
    // left holding whatever they held.
    const std::int64_t common = std::gcd(ticksPerSecond, ticksPerFrame);
    // When either reduced term is larger than an int32, nothing is written.
    if (Fits(ticksPerSecond / common) && Fits(ticksPerFrame / common)) {
        numerator = static_cast<std::int32_t>(ticksPerSecond / common);
        denominator = static_cast<std::int32_t>(ticksPerFrame / common);
    }
}

}  // namespace qivo
