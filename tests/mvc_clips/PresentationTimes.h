#pragma once
// Time stamps of a stream's pictures on the 90 kHz clock of a transport stream: decoding times
// one frame apart in stream order, presentation times in picture order count order, shifted so
// that no picture is shown before it is decoded.
#include <cstdint>
#include <vector>

#include "tests/mvc_clips/AccessUnit.h"

namespace qivo::mvc {

struct PictureTime {
    std::uint64_t pts = 0;
    std::uint64_t dts = 0;
};

class PresentationTimes {
public:
    // Where the first decoding time lies: one second in, leaving room for the clock reference
    // sent ahead of it.
    static constexpr std::uint64_t kFirstDts = 90000;

    // The frame duration in seconds is frameTicks / ticksPerSecond.
    PresentationTimes(std::uint64_t frameTicks, std::uint64_t ticksPerSecond)
        : frameTicks_(frameTicks), ticksPerSecond_(ticksPerSecond) {}
    // The duration a stream states in its timing information (two fields a frame), else 25
    // frames a second.
    static PresentationTimes ForStream(const SequenceParameterSet& sps);

    std::vector<PictureTime> Compute(const std::vector<AccessUnit>& units) const;

private:
    std::uint64_t At(std::uint64_t frame) const;

    std::uint64_t frameTicks_;
    std::uint64_t ticksPerSecond_;
};

}  // namespace qivo::mvc
