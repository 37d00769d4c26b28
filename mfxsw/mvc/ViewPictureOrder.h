#pragma once
// Picture order counts of the dependent view's frames, by the view's own sequence (types 0, 1
// and 2), as a decoder of that view derives them.
#include "ViewSequence.h"
#include "ViewSliceHeader.h"

#include <cstdint>

namespace mfxsw {

class ViewPictureOrder {
public:
    // The count of the picture whose first slice is `slice`; call once per picture, in
    // decoding order.
    int32_t Next(const ViewSequence& sps, const ViewSliceHeader& slice);

private:
    int64_t prevPocMsb_ = 0;
    uint32_t prevPocLsb_ = 0;
    uint32_t prevFrameNum_ = 0;
    int64_t prevFrameNumOffset_ = 0;
};

}  // namespace mfxsw
