#pragma once
// A time code as a frame number at a stream's frame rate.

#include <cstdint>

namespace qivo {

// (hours × 3600 + minutes × 60 + seconds) × the rate rounded to whole frames per second, plus
// frames. A stream without a rate (N or D 0) counts at 24000/1001.
std::int32_t TimecodeToFrames(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds,
                              std::uint32_t frames, std::uint32_t rateN, std::uint32_t rateD);

}  // namespace qivo
