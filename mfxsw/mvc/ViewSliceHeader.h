#pragma once
// The header of one slice of the dependent view (a slice extension unit), with where its parts
// lie in the payload: a rewrite writes the fields it changes and copies the rest bit for bit.
#include "ViewPictureParameters.h"
#include "ViewSequence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw {

enum class SliceKind { kP, kB, kI, kSP, kSI };

struct ListModification {
    uint32_t idc = 3;
    uint32_t value = 0;  // abs_diff_pic_num_minus1, long_term_pic_num or abs_diff_view_idx_minus1
};

// memory_management_control_operation: one step of a picture's adaptive reference marking.
enum class Mmco : uint32_t {
    kEnd = 0,                     // no more steps
    kUnmarkShortTerm = 1,         // the short-term picture difference_of_pic_nums_minus1 names
    kUnmarkLongTerm = 2,          // the long-term picture long_term_pic_num names
    kShortTermToLongTerm = 3,     // that short-term picture becomes long_term_frame_idx
    kSetMaxLongTermFrameIdx = 4,  // max_long_term_frame_idx_plus1; indices above it are unmarked
    kUnmarkAll = 5,
    kCurrentToLongTerm = 6,       // the current picture becomes long_term_frame_idx
};

struct MarkingOperation {
    Mmco op = Mmco::kEnd;
    uint32_t differenceOfPicNumsMinus1 = 0;
    uint32_t longTermPicNum = 0;
    uint32_t longTermFrameIdx = 0;
    uint32_t maxLongTermFrameIdxPlus1 = 0;

    // Which of the fields follow `op` in the syntax.
    bool SaysDifferenceOfPicNums() const { return op == Mmco::kUnmarkShortTerm || op == Mmco::kShortTermToLongTerm; }
    bool SaysLongTermPicNum() const { return op == Mmco::kUnmarkLongTerm; }
    bool SaysLongTermFrameIdx() const { return op == Mmco::kShortTermToLongTerm || op == Mmco::kCurrentToLongTerm; }
    bool SaysMaxLongTermFrameIdx() const { return op == Mmco::kSetMaxLongTermFrameIdx; }
};

struct ViewSliceHeader {
    // From the unit's header and its view extension.
    uint32_t nalRefIdc = 0;
    bool idr = false;
    bool anchor = false;
    uint32_t viewId = 0;

    uint32_t firstMb = 0;
    uint32_t sliceTypeValue = 0;  // as coded, 0..9
    SliceKind kind = SliceKind::kP;
    uint32_t ppsId = 0;
    uint32_t frameNum = 0;
    bool fieldPic = false;
    uint32_t idrPicId = 0;
    uint32_t pocLsb = 0;
    int32_t deltaPocBottom = 0;
    int32_t deltaPoc[2] = {0, 0};
    bool directSpatial = true;
    uint32_t numRefIdxActive[2] = {0, 0};
    std::vector<ListModification> modifications[2];
    bool noOutputOfPriorPics = false, longTermReference = false, adaptiveMarking = false;
    std::vector<MarkingOperation> marking;

    std::vector<uint8_t> rbsp;          // from the byte after the view extension
    size_t predWeightBegin = 0, predWeightEnd = 0;
    size_t tailBegin = 0;               // cabac_init_idc .. the end of the header
    size_t headerEnd = 0;               // where slice data begins (CABAC: before alignment)

    bool Inter() const { return kind == SliceKind::kP || kind == SliceKind::kB; }

    // `nal` is the whole unit (header byte first). `sps` and `pps` are those the slice refers
    // to: the caller looks up pps by PpsIdOf first.
    static bool PpsIdOf(const uint8_t* nal, size_t size, uint32_t& ppsId);
    static bool Parse(const uint8_t* nal, size_t size, const ViewSequence& sps,
                      const ViewPictureParameters& pps, ViewSliceHeader& out, std::string& why);
};

}  // namespace mfxsw
