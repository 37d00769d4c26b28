// The dependent view's reference pictures: lists as the view's slices build them, with the base
// picture appended and moved, and marking said again for the rewritten stream's numbering (new
// frame numbers, long-term indices one up).
#include "mfxsw/mvc/ViewDpb.h"

#include <gtest/gtest.h>

#include <array>

namespace mfxsw {
namespace {

using Kind = RefEntry::Kind;

RefEntry Short(uint64_t id) { return RefEntry{Kind::kShort, id}; }
RefEntry Long(uint64_t id) { return RefEntry{Kind::kLong, id}; }
RefEntry InterView() { return RefEntry{Kind::kInterView, 0}; }

class ViewDpbTest : public ::testing::Test {
protected:
    ViewDpbTest() {
        sps_.log2MaxFrameNum = 4;  // frame numbers wrap at 16
        sps_.maxNumRefFrames = 3;
    }

    // Decodes a reference picture of the view: its frame number, count and new frame number.
    std::vector<MarkingOperation> Decode(uint64_t id, uint32_t frameNum, int32_t poc, uint32_t newFrameNum,
                                         const ViewSliceHeader& slice = ViewSliceHeader{}) {
        CurrentPicture cur;
        cur.id = id;
        cur.frameNum = frameNum;
        cur.newFrameNum = newFrameNum;
        cur.poc = poc;
        cur.newPoc = poc + 2;
        cur.idr = slice.idr;
        std::vector<MarkingOperation> ops;
        std::string why;
        EXPECT_TRUE(dpb_.Mark(sps_, slice, cur, ops, why)) << why;
        return ops;
    }

    RefList P(uint32_t frameNum, uint32_t active, bool interView, std::vector<ListModification> mods = {}) {
        ViewSliceHeader slice;
        slice.kind = SliceKind::kP;
        slice.numRefIdxActive[0] = active;
        slice.modifications[0] = std::move(mods);
        return Lists(slice, frameNum, 0, interView)[0];
    }

    std::array<RefList, 2> Lists(const ViewSliceHeader& slice, uint32_t frameNum, int32_t poc, bool interView) {
        CurrentPicture cur;
        cur.frameNum = frameNum;
        cur.poc = poc;
        const bool views[2] = {interView, interView};
        RefList lists[2];
        std::string why;
        EXPECT_TRUE(dpb_.BuildLists(sps_, slice, cur, views, lists, why)) << why;
        return {lists[0], lists[1]};
    }

    ViewSequence sps_;
    ViewDpb dpb_;
};

ViewSliceHeader Idr() {
    ViewSliceHeader s;
    s.idr = true;
    s.nalRefIdc = 3;
    return s;
}

TEST_F(ViewDpbTest, PListsRunByFrameNumberAcrossTheWrapThenTakeTheBasePictureWhereRoomIsLeft) {
    Decode(0, 14, 0, 1, Idr());
    Decode(1, 15, 2, 3);
    Decode(2, 0, 4, 5);  // frame numbers wrapped: 14 and 15 are older
    EXPECT_EQ(P(1, 3, false), (RefList{Short(2), Short(1), Short(0)}));
    EXPECT_EQ(P(1, 4, true), (RefList{Short(2), Short(1), Short(0), InterView()}));
    EXPECT_EQ(P(1, 2, true), (RefList{Short(2), Short(1)})) << "the base picture falls off a full list";
    // Moved to the front by view index, and by picture number 14 (two back from 0, wrapped).
    EXPECT_EQ(P(1, 2, true, {{5, 0}, {0, 2}}), (RefList{InterView(), Short(0)}));
    EXPECT_EQ(P(1, 3, true, {{1, 14}}), (RefList{Short(2), Short(1), Short(0)})) << "a command naming the first "
                                                                                   "picture leaves the list";
}

TEST_F(ViewDpbTest, BListsRunByPictureOrderAndTheSecondSwapsWhenBothAreAlike) {
    Decode(0, 0, 0, 1, Idr());
    Decode(1, 1, 8, 3);
    Decode(2, 2, 4, 5);
    ViewSliceHeader b;
    b.kind = SliceKind::kB;
    b.numRefIdxActive[0] = b.numRefIdxActive[1] = 3;
    auto lists = Lists(b, 3, 2, true);
    EXPECT_EQ(lists[0], (RefList{Short(0), Short(2), Short(1)}));
    EXPECT_EQ(lists[1], (RefList{Short(2), Short(1), Short(0)}));
    // Everything before the picture: the lists would be alike, so the second one swaps its first two.
    lists = Lists(b, 3, 10, false);
    EXPECT_EQ(lists[0], (RefList{Short(1), Short(2), Short(0)}));
    EXPECT_EQ(lists[1], (RefList{Short(2), Short(1), Short(0)}));
    b.numRefIdxActive[0] = b.numRefIdxActive[1] = 4;
    lists = Lists(b, 3, 10, true);
    EXPECT_EQ(lists[0].back(), InterView());
    EXPECT_EQ(lists[1].back(), InterView());
}

TEST_F(ViewDpbTest, TheSlidingWindowBecomesARemovalOfTheSamePictureInTheNewNumbering) {
    Decode(0, 0, 0, 1, Idr());
    Decode(1, 1, 2, 3);
    Decode(2, 2, 4, 5);
    const auto ops = Decode(3, 3, 6, 7);  // the view holds three: the oldest goes
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].op, Mmco::kUnmarkShortTerm);
    EXPECT_EQ(ops[0].differenceOfPicNumsMinus1, 7u - 1u - 1u);  // picture 0 had new frame number 1
    EXPECT_EQ(P(4, 3, false), (RefList{Short(3), Short(2), Short(1)}));
}

TEST_F(ViewDpbTest, LongTermIndicesMoveUpOneForTheInsertedPicture) {
    Decode(0, 0, 0, 1, Idr());
    ViewSliceHeader marking;
    marking.nalRefIdc = 2;
    marking.adaptiveMarking = true;
    MarkingOperation maxIdx;
    maxIdx.op = Mmco::kSetMaxLongTermFrameIdx;
    maxIdx.maxLongTermFrameIdxPlus1 = 2;
    MarkingOperation toLong;
    toLong.op = Mmco::kShortTermToLongTerm;
    toLong.differenceOfPicNumsMinus1 = 0;  // picture 0, one back
    toLong.longTermFrameIdx = 1;
    MarkingOperation self;
    self.op = Mmco::kCurrentToLongTerm;
    self.longTermFrameIdx = 0;
    marking.marking = {maxIdx, toLong, self};
    const auto ops = Decode(1, 1, 2, 3, marking);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].op, Mmco::kSetMaxLongTermFrameIdx);
    EXPECT_EQ(ops[0].maxLongTermFrameIdxPlus1, 3u);
    EXPECT_EQ(ops[1].op, Mmco::kShortTermToLongTerm);
    EXPECT_EQ(ops[1].differenceOfPicNumsMinus1, 1u);  // new numbers 3 and 1
    EXPECT_EQ(ops[1].longTermFrameIdx, 2u);
    EXPECT_EQ(ops[2].op, Mmco::kCurrentToLongTerm);
    EXPECT_EQ(ops[2].longTermFrameIdx, 1u);
    EXPECT_EQ(P(2, 3, true), (RefList{Long(1), Long(0), InterView()}));
}

TEST_F(ViewDpbTest, ANumberingResetInsideTheSequenceIsRefused) {
    Decode(0, 0, 0, 1, Idr());
    ViewSliceHeader marking;
    marking.nalRefIdc = 1;
    marking.adaptiveMarking = true;
    MarkingOperation reset;
    reset.op = Mmco::kUnmarkAll;
    marking.marking = {reset};
    CurrentPicture cur;
    cur.id = 1;
    cur.frameNum = 1;
    std::vector<MarkingOperation> ops;
    std::string why;
    EXPECT_FALSE(dpb_.Mark(sps_, marking, cur, ops, why));
    EXPECT_NE(why.find("operation 5"), std::string::npos) << why;
}

}  // namespace
}  // namespace mfxsw
