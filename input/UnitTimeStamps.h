#pragma once
// The time stamps of the units of a stream handed to a decoder, given out as the decoder takes
// the stream up. The decoder tags each call's input with one time stamp, which belongs to the
// picture that starts there; a decoder's framer stops at each picture's start, so a call that
// begins at (or a start code's few leading zeros before) a unit's first byte gets that unit's
// time stamp, and every other call gets none.

#include <cstdint>
#include <deque>

#include "input/TimeMark.h"

namespace qivo {

class UnitTimeStamps {
public:
    void Clear();
    // A unit that starts at mark.offset; marks come in stream order.
    void Add(const TimeMark& mark);
    // The time stamp for input that starts at this byte of the stream: that of the latest unit
    // started at or just before it and not given out yet, or the one given out last for the
    // same byte again; kNoTimeStamp otherwise. Offsets never go back.
    std::int64_t At(std::uint64_t offset);

private:
    // Leading zero bytes a four-byte start code may have before the unit's first byte.
    static constexpr std::uint64_t kStartCodeSlack = 3;

    std::deque<TimeMark> pending_;
    std::uint64_t lastOffset_ = UINT64_MAX;
    std::int64_t lastStamp_ = kNoTimeStamp;
};

}  // namespace qivo
