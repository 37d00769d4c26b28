#pragma once
// The dependent view's reference pictures as a decoder of that view holds them: reference
// lists built and modified as the view's slices say (the base picture of the same access unit
// appended where the view predicts from it), and marking as the view's pictures say. Marking
// is also given back as operations on the rewritten stream, where every picture carries a new
// frame number and the inserted base picture holds long-term index 0 (so the view's own
// long-term indices move up by one).
#include "ViewSequence.h"
#include "ViewSliceHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw {

struct DpbPicture {
    uint64_t id = 0;
    uint32_t frameNum = 0, newFrameNum = 0;
    int32_t poc = 0;
    bool longTerm = false;
    uint32_t longTermIdx = 0;
    bool listsHeldInterView = false;
};

struct RefEntry {
    enum class Kind { kNone, kShort, kLong, kInterView };
    Kind kind = Kind::kNone;
    uint64_t id = 0;
    bool operator==(const RefEntry& o) const { return kind == o.kind && id == o.id; }
};
using RefList = std::vector<RefEntry>;

// The picture being decoded, in the view's numbering and in the rewritten stream's.
struct CurrentPicture {
    uint64_t id = 0;
    uint32_t frameNum = 0, newFrameNum = 0;
    int32_t poc = 0, newPoc = 0;
    bool idr = false;
    bool listsHeldInterView = false;
};

class ViewDpb {
public:
    // `interView[X]`: the base picture may be appended to list X.
    bool BuildLists(const ViewSequence& sps, const ViewSliceHeader& slice, const CurrentPicture& cur,
                    const bool interView[2], RefList lists[2], std::string& why) const;
    // Marks the current reference picture after its slices, as `slice` (its first) says, and
    // gives the operations that leave the rewritten stream's pictures marked alike.
    bool Mark(const ViewSequence& sps, const ViewSliceHeader& slice, const CurrentPicture& cur,
              std::vector<MarkingOperation>& rewritten, std::string& why);
    const DpbPicture* Find(uint64_t id) const;

private:
    static int64_t FrameNumWrap(const DpbPicture& p, uint32_t currentFrameNum, uint32_t maxFrameNum);

    std::vector<DpbPicture> pictures_;
    int32_t maxLongTermIdx_ = -1;  // -1: no long-term index allowed
};

}  // namespace mfxsw
