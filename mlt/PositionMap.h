#pragma once
// Where an MLT position falls in a clip. Positions count frames at the profile's rate, the clip
// has a rate of its own; a position shows the clip's picture that is on screen at the start of
// the position's time. Exact in integers, so that equal rates map frame for frame however long
// the clip, and 30000/1001 never drifts against 30.

#include <cstdint>

namespace qivo_mlt {

struct FrameRate {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;
};

class PositionMap {
public:
    // Both rates must be positive and the clip must have a frame.
    PositionMap(FrameRate profile, FrameRate clip, std::int32_t clipFrames);

    // The clip's frame at a position counted from the clip's start; positions before the clip
    // show its first frame, positions after it its last.
    std::int32_t ClipFrame(std::int64_t position) const;
    // Positions whose time starts inside the clip.
    std::int64_t Length() const;

private:
    FrameRate profile_;
    FrameRate clip_;
    std::int32_t clipFrames_;
};

}  // namespace qivo_mlt
