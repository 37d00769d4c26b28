#pragma once
// A clip's frame rate as the host names it, from the host ticks one picture lasts.

#include <cstdint>

#include "sdk/HostSdk.h"

namespace qivo {

// A whole number of pictures per second gives n/1; otherwise one of the host's standard rates
// whose ticks per frame match; otherwise the ticks per second over the ticks per frame, reduced,
// when both fit. Leaves numerator and denominator as they were when none applies (no time
// suite, no duration).
void RateFromTicks(const host::TimeSuite* timeSuite, std::int64_t ticksPerFrame, std::int32_t& numerator,
                   std::int32_t& denominator);

}  // namespace qivo
