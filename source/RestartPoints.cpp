/*
 * Records where restarted decoders placed their first pictures, in a map ordered by frame, so that
 * upper_bound finds the nearest point at or before a wanted frame. The distance back (back_)
 * survives Clear, and KnownBefore, NearerStart and ForwardJumpWorthARestart all lean on Closest().
 */
#include "source/RestartPoints.h"

#include <algorithm>
#include <iterator>

namespace qivo {

void RestartPoints::Clear() { points_.clear(); }

void RestartPoints::Note(std::int32_t point, std::int32_t after) {
    // try_emplace inserts only when the point is new; max then keeps the later start.
    std::int32_t& known = points_.try_emplace(point, after).first->second;
    known = std::max(known, after);
}

std::optional<RestartPoints::Start> RestartPoints::KnownBefore(std::int32_t frame) const {
    const auto known = points_.upper_bound(frame);
    if (known == points_.begin()) return std::nullopt;
    const Start start{std::prev(known)->first, std::prev(known)->second};
    // Example: points {100, 130}, Closest 30, back_ 32. Frame 125 gives start 100 (25 < 32); frame
    // 200 gives none (70 >= 32).
    if (frame - start.point >= std::max(back_, Closest())) return std::nullopt;
    return start;
}

std::optional<std::int32_t> RestartPoints::NearerStart(std::int32_t frame, std::int32_t point) const {
    const std::int32_t closest = Closest();
    // Example: Closest 1 gives a reach of 4; frame 50 with point 10 is 40 apart, so the start is
    // 46.
    const std::int32_t reach = 2 * closest + 2;
    if (closest == 0 || frame - point <= reach) return std::nullopt;
    return frame - reach;
}

std::int32_t RestartPoints::Closest() const {
    std::int32_t closest = 0;
    // Only neighbours in the ordered map are compared; with fewer than two points the loop never
    // runs.
    for (auto it = points_.begin(); it != points_.end() && std::next(it) != points_.end(); ++it) {
        const std::int32_t gap = std::next(it)->first - it->first;
        if (closest == 0 || gap < closest) closest = gap;
    }
    return closest;
}

std::int32_t RestartPoints::ForwardJumpWorthARestart(std::int32_t frame, std::int32_t decodingPosition) const {
    // Setting a decoder up costs about what a few pictures cost; a known restart point well
    // ahead of the decoding position saves every picture before it.
    constexpr std::int32_t kRestartCostInPictures = 16;
    const auto known = points_.upper_bound(frame);
    // Example: point 200, decoding at 100, frame 210: 200 > 116, so the result is 10.
    if (known != points_.begin() && std::prev(known)->first > decodingPosition + kRestartCostInPictures)
        return frame - std::prev(known)->first;
    return 2 * back_;
}

}  // namespace qivo
