#pragma once
// Where a unit of an elementary stream (the payload of one PES packet) starts, and the
// presentation time stamp its packet carries.

#include <cstdint>

namespace qivo {

// A 90 kHz presentation time stamp that a unit does not have.
inline constexpr std::int64_t kNoTimeStamp = -1;

struct TimeMark {
    // Byte of the feeder's stream where the unit's payload starts.
    std::uint64_t offset = 0;
    // 33-bit presentation time stamp in 90 kHz ticks, or kNoTimeStamp.
    std::int64_t pts = kNoTimeStamp;
    // Byte of the file where the transport packet that starts the unit begins (its 4-byte
    // prefix in 192-byte mode): a demultiplexer started there finds this unit first.
    std::uint64_t filePosition = 0;
};

}  // namespace qivo
