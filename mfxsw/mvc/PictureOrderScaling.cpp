/*
 * Derives the scaling a B slice uses from picture order distances, clipped like the decoder does,
 * so callers can compare two scalings by value.
 */
#include "PictureOrderScaling.h"

#include <algorithm>
#include <cstdlib>

namespace mfxsw {

PictureOrderScaling PictureOrderScaling::Of(int64_t current, int64_t poc0, int64_t poc1) {
    auto clip = [](int64_t lo, int64_t hi, int64_t v) { return std::min(hi, std::max(lo, v)); };
    const int64_t tb = clip(-128, 127, current - poc0);
    const int64_t td = clip(-128, 127, poc1 - poc0);
    if (td == 0) return PictureOrderScaling{true, 0};
    // Example: tb 2, td 4 gives tx (16384 + 2) / 4 = 4096, then (2 * 4096 + 32) >> 6 = 128.
    const int64_t tx = (16384 + std::llabs(td / 2)) / td;
    return PictureOrderScaling{false, static_cast<int32_t>(clip(-1024, 1023, (tb * tx + 32) >> 6))};
}

}  // namespace mfxsw
