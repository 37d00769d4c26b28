/*
 * Builds the view header from the slice's type and the rewriter's view settings. It then either
 * puts the header in front of the slice's unescaped payload as type 20, or sends it alone as a
 * type 14 prefix. Both keep the slice's nal_ref_idc, and FromRbsp escapes the joined bytes again.
 */
#include "tests/mvc_clips/MvcSliceRewriter.h"

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/MvcNalHeader.h"

namespace qivo::mvc {

Bytes MvcSliceRewriter::HeaderFor(const NalUnit& slice) const {
    // Only type 5 counts as IDR, so every other unit becomes a non-anchor picture.
    const bool idr = slice.Type() == NalUnit::kIdrSlice;
    MvcNalHeader header;
    header.nonIdr = !idr;
    header.anchorPic = idr;
    header.viewId = viewId_;
    header.interView = interView_;
    BitWriter w;
    header.Write(w);
    return w.Data();
}

NalUnit MvcSliceRewriter::ToSliceExtension(const NalUnit& slice) const {
    Bytes rbsp = HeaderFor(slice);
    const Bytes body = slice.Rbsp();
    rbsp.insert(rbsp.end(), body.begin(), body.end());
    return NalUnit::FromRbsp(slice.RefIdc(), NalUnit::kSliceExtension, rbsp);
}

NalUnit MvcSliceRewriter::PrefixFor(const NalUnit& slice) const {
    return NalUnit::FromRbsp(slice.RefIdc(), NalUnit::kPrefix, HeaderFor(slice));
}

}  // namespace qivo::mvc
