#include "BasePictureUseCheck.h"

#include <algorithm>

namespace mfxsw {
namespace {

bool HoldsBasePicture(const RefList& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const RefEntry& e) { return e.kind == RefEntry::Kind::kInterView; });
}

}  // namespace

const char* BasePictureUseCheck::Refusal(const ViewSliceHeader& slice, const ViewPictureParameters& pps,
                                         const RefList lists[2], const ViewDpb& dpb) {
    if (slice.kind != SliceKind::kB) return nullptr;
    const RefList& l0 = lists[0];
    const RefList& l1 = lists[1];
    if (!l1.empty() && l1[0].kind == RefEntry::Kind::kInterView)
        return "A B slice of the dependent view takes the base picture as its first backward "
               "reference; its direct prediction cannot be reproduced.";
    if (!slice.directSpatial && HoldsBasePicture(l0))
        return "A B slice of the dependent view predicts temporal direct with the base picture "
               "in its lists; it cannot be reproduced.";
    if (pps.weightedBipredIdc == 2 && (HoldsBasePicture(l0) || HoldsBasePicture(l1)))
        return "A B slice of the dependent view weights implicitly with the base picture in its "
               "lists; it cannot be reproduced.";
    // Temporal direct follows the motion of list 1's first picture to the pictures it used;
    // one that used its own base picture leads to a picture the current lists cannot name.
    const DpbPicture* colocated = l1.empty() ? nullptr : dpb.Find(l1[0].id);
    if (!slice.directSpatial && colocated && colocated->listsHeldInterView)
        return "A B slice of the dependent view predicts temporal direct from a picture that "
               "predicted from the base view; it cannot be reproduced.";
    return nullptr;
}

}  // namespace mfxsw
