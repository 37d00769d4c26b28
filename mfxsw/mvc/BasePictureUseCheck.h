#pragma once
// Where the rewritten stream's inserted base picture could be decoded otherwise than by a view
// decoder. The inserted picture is a long-term reference with no motion of its own; a view
// decoder's inter-view reference is neither, and direct prediction and implicit weights read
// exactly those properties. A B slice whose lists would let them meet the base picture is
// refused; every other use (P slices, explicit weights, spatial direct with a picture of the
// view first in list 1) decodes the same.
#include "ViewDpb.h"
#include "ViewPictureParameters.h"
#include "ViewSliceHeader.h"

namespace mfxsw {

class BasePictureUseCheck {
public:
    // Null when the slice decodes the same, else the reason in the log's words.
    static const char* Refusal(const ViewSliceHeader& slice, const ViewPictureParameters& pps,
                               const RefList lists[2], const ViewDpb& dpb);
};

}  // namespace mfxsw
