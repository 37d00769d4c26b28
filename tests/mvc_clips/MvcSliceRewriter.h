#pragma once
// Moves the slices of a plain encode into a view of a two-view stream: slices of the second view
// become slice extensions (type 20) that carry the view's header, and slices of the base view
// may get a prefix unit (type 14) that states the same for view 0. The slice data is not
// touched, so a decoder that strips the header again gets the encode's own slices.
#include <cstdint>

#include "tests/mvc_clips/NalUnit.h"

namespace qivo::mvc {

class MvcSliceRewriter {
public:
    // interView: whether the view's pictures serve other views as inter-view references.
    explicit MvcSliceRewriter(std::uint32_t viewId, bool interView = false) : viewId_(viewId), interView_(interView) {}

    // An IDR slice becomes an anchor picture of the view (non_idr_flag 0, anchor_pic_flag 1),
    // any other slice a non-anchor one.
    NalUnit ToSliceExtension(const NalUnit& slice) const;
    // The prefix unit that goes right before the slice, in this view.
    NalUnit PrefixFor(const NalUnit& slice) const;

private:
    Bytes HeaderFor(const NalUnit& slice) const;

    std::uint32_t viewId_;
    bool interView_;
};

}  // namespace qivo::mvc
