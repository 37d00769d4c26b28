/*
 * Looks up and marks points by pointer. Each pointer must point into `points`, whose rising
 * picture numbers the binary search relies on.
 */
#include "input/KeyframeIndex.h"

#include <algorithm>

namespace qivo {

const KeyframePoint* KeyframeIndex::Before(std::int32_t frame) const {
    // With pictures 0, 30 and 60, frame 45 stops at 60 and steps back to 30; a frame before the
    // first point's picture gives null.
    const auto after = std::upper_bound(points.begin(), points.end(), frame,
                                        [](std::int32_t f, const KeyframePoint& p) { return f < p.picture; });
    return after == points.begin() ? nullptr : &*std::prev(after);
}

const KeyframePoint* KeyframeIndex::Previous(const KeyframePoint* point) const {
    return point && point != points.data() ? point - 1 : nullptr;
}

void KeyframeIndex::Distrust(const KeyframePoint* point) {
    if (point) points[static_cast<std::size_t>(point - points.data())].proven = false;
}

void KeyframeIndex::Fail(const KeyframePoint* point) {
    if (!point) return;
    KeyframePoint& failed = points[static_cast<std::size_t>(point - points.data())];
    failed.proven = false;
    failed.failed = true;
}

}  // namespace qivo
