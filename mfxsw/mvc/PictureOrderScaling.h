#pragma once
// Temporal direct prediction and implicit weights scale motion and weights by picture order
// distances (clipped to -128..127). The rewritten stream doubles every count, so a B slice is
// decoded exactly only where each scaling it may use comes out the same.
#include <cstdint>

namespace mfxsw {

struct PictureOrderScaling {
    bool sameOrder = false;  // the two references share a count: no scaling at all
    int32_t distScaleFactor = 0;

    static PictureOrderScaling Of(int64_t current, int64_t poc0, int64_t poc1);
    bool operator==(const PictureOrderScaling& o) const {
        return sameOrder == o.sameOrder && distScaleFactor == o.distScaleFactor;
    }
};

}  // namespace mfxsw
