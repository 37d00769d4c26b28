// Which B slices may meet the inserted base picture in direct prediction or implicit weights,
// where a view decoder's inter-view reference behaves otherwise: those are refused, the rest
// rewritten.
#include "mfxsw/mvc/BasePictureUseCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace mfxsw {
namespace {

using Kind = RefEntry::Kind;

TEST(BasePictureUseCheck, RefusesOnlyWhereDirectPredictionOrImplicitWeightsMeetTheBasePicture) {
    // Picture 0 predicted from its view alone, picture 1 from the base view too.
    ViewSequence sps;
    // Frame numbers wrap at 16, and four reference frames leave room for both pictures in the
    // view's buffer.
    sps.log2MaxFrameNum = 4;
    sps.maxNumRefFrames = 4;
    ViewDpb dpb;
    std::vector<MarkingOperation> ops;
    std::string why;
    ViewSliceHeader idr;
    idr.idr = true;
    CurrentPicture first;
    first.idr = true;
    // The IDR becomes picture 0, with no inter-view lists.
    ASSERT_TRUE(dpb.Mark(sps, idr, first, ops, why));
    CurrentPicture second;
    second.id = 1;
    second.frameNum = 1;
    // Marks picture 1 as predicted from the base view, which only the last case relies on.
    second.listsHeldInterView = true;
    ASSERT_TRUE(dpb.Mark(sps, ViewSliceHeader{}, second, ops, why));

    // `own` is picture 0, `predicted` is picture 1, and `base` is the inserted base picture.
    const RefEntry own{Kind::kShort, 0}, predicted{Kind::kShort, 1}, base{Kind::kInterView, 0};
    struct Case {
        const char* name;
        SliceKind kind;
        bool directSpatial;
        uint32_t weightedBipredIdc;
        RefList l0, l1;
        const char* refusal;  // a part of the reason, or null
    } cases[] = {
        {"P from the base picture", SliceKind::kP, true, 2, {base, own}, {}, nullptr},
        {"spatial, base picture in list 0", SliceKind::kB, true, 0, {own, base}, {predicted}, nullptr},
        {"explicit weights, base picture in list 1", SliceKind::kB, true, 1, {own}, {predicted, base}, nullptr},
        {"temporal, from a picture of the view alone", SliceKind::kB, false, 0, {predicted}, {own}, nullptr},
        {"base picture first in list 1", SliceKind::kB, true, 0, {own}, {base, own}, "first backward"},
        {"temporal, base picture in list 0", SliceKind::kB, false, 0, {own, base}, {own}, "temporal direct with"},
        {"implicit weights, base picture in list 1", SliceKind::kB, true, 2, {own}, {own, base}, "implicitly"},
        {"temporal, from a picture that used the base view", SliceKind::kB, false, 0, {own}, {predicted},
         "predicted from the base view"},
    };
    // Each case builds a fresh slice and picture parameters, with only the slice kind, the direct
    // mode and weighted_bipred_idc changing; in H.264, 1 is explicit weighting and 2 is implicit.
    for (const Case& c : cases) {
        ViewSliceHeader slice;
        slice.kind = c.kind;
        slice.directSpatial = c.directSpatial;
        ViewPictureParameters pps;
        pps.weightedBipredIdc = c.weightedBipredIdc;
        const RefList lists[2] = {c.l0, c.l1};
        const char* refusal = BasePictureUseCheck::Refusal(slice, pps, lists, dpb);
        if (!c.refusal) {
            // An unexpected refusal prints its reason.
            EXPECT_EQ(refusal, nullptr) << c.name << ": " << refusal;
        } else {
            ASSERT_NE(refusal, nullptr) << c.name;
            // The reason is matched by a fragment, so its wording can grow without breaking the
            // case.
            EXPECT_NE(std::string(refusal).find(c.refusal), std::string::npos) << c.name << ": " << refusal;
        }
    }
}

}  // namespace
}  // namespace mfxsw
