#include "mlt/PositionMap.h"

#include <algorithm>

namespace qivo_mlt {

PositionMap::PositionMap(FrameRate profile, FrameRate clip, std::int32_t clipFrames)
    : profile_(profile), clip_(clip), clipFrames_(clipFrames) {}

std::int32_t PositionMap::ClipFrame(std::int64_t position) const {
    if (position <= 0) return 0;
    // Seconds are position × pd / pn; clip frames are seconds × cn / cd. Three factors of 31
    // bits and more need more than 64 before the division brings them back.
    const __int128 frame = static_cast<__int128>(position) * profile_.denominator * clip_.numerator /
                           (static_cast<__int128>(profile_.numerator) * clip_.denominator);
    return static_cast<std::int32_t>(std::min<__int128>(frame, clipFrames_ - 1));
}

std::int64_t PositionMap::Length() const {
    const __int128 num = static_cast<__int128>(clipFrames_) * profile_.numerator * clip_.denominator;
    const __int128 den = static_cast<__int128>(profile_.denominator) * clip_.numerator;
    return static_cast<std::int64_t>((num + den - 1) / den);
}

}  // namespace qivo_mlt
