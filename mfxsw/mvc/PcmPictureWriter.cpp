#include "PcmPictureWriter.h"

#include "BitWriter.h"
#include "RewrittenNumbering.h"

#include <cstring>

namespace mfxsw {
namespace {

constexpr uint32_t kIPcm = 25;        // mb_type of an I_PCM macroblock in an I slice
constexpr uint32_t kAllSlicesI = 7;  // slice_type: I, and every slice of the picture alike
constexpr size_t kMacroblockBytes = 384;

// The inserted pictures' picture parameter set, by syntax element: CAVLC, one slice group, no
// weighting, and deblocking said by each slice.
constexpr bool kEntropyCodingModeFlag = false;
constexpr bool kBottomFieldPicOrderInFramePresentFlag = false;
constexpr uint32_t kNumSliceGroupsMinus1 = 0;
constexpr uint32_t kNumRefIdxL0DefaultActiveMinus1 = 0, kNumRefIdxL1DefaultActiveMinus1 = 0;
constexpr bool kWeightedPredFlag = false;
constexpr unsigned kWeightedBipredIdcBits = 2;
constexpr uint32_t kWeightedBipredIdc = 0;
constexpr int32_t kPicInitQpMinus26 = 0, kPicInitQsMinus26 = 0, kChromaQpIndexOffset = 0;
constexpr bool kDeblockingFilterControlPresentFlag = true;
constexpr bool kConstrainedIntraPredFlag = false;
constexpr bool kRedundantPicCntPresentFlag = false;

// Their slice header's own values.
constexpr uint32_t kFirstMbInSlice = 0;
constexpr bool kFieldPicFlag = false;
constexpr bool kLongTermReferenceFlag = true;          // an IDR goes to long_term_frame_idx 0
constexpr bool kAdaptiveRefPicMarkingModeFlag = true;  // any other picture replaces the one there
// long_term_frame_idx of every inserted picture: the one the rewritten slices name.
constexpr uint32_t kBaseLongTermFrameIdx = 0;
constexpr int32_t kSliceQpDelta = 0;
constexpr uint32_t kDisableDeblockingFilterIdc = 1;  // off: the samples stay as they are

}  // namespace

void PcmPictureWriter::AppendPictureParameters(uint32_t spsId, std::vector<uint8_t>& out) {
    BitWriter w;
    w.Ue(kPpsId);
    w.Ue(spsId);
    w.Flag(kEntropyCodingModeFlag);
    w.Flag(kBottomFieldPicOrderInFramePresentFlag);
    w.Ue(kNumSliceGroupsMinus1);
    w.Ue(kNumRefIdxL0DefaultActiveMinus1);
    w.Ue(kNumRefIdxL1DefaultActiveMinus1);
    w.Flag(kWeightedPredFlag);
    w.U(kWeightedBipredIdcBits, kWeightedBipredIdc);
    w.Se(kPicInitQpMinus26);
    w.Se(kPicInitQsMinus26);
    w.Se(kChromaQpIndexOffset);
    w.Flag(kDeblockingFilterControlPresentFlag);
    w.Flag(kConstrainedIntraPredFlag);
    w.Flag(kRedundantPicCntPresentFlag);
    w.TrailingBits();
    const uint8_t header = 0x68;
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), out);
}

void PcmPictureWriter::AppendPicture(const InsertedPicture& insert, bool frameMbsOnly, uint32_t widthMbs,
                                     uint32_t heightMbs, const PlanarPicture& picture,
                                     std::vector<uint8_t>& out) {
    BitWriter w;
    w.Reserve(size_t(widthMbs) * heightMbs * (kMacroblockBytes + 2) + 64);
    w.Ue(kFirstMbInSlice);
    w.Ue(kAllSlicesI);
    w.Ue(kPpsId);
    w.U(RewrittenNumbering::kLog2MaxFrameNum, insert.frameNum);
    if (!frameMbsOnly) w.Flag(kFieldPicFlag);
    if (insert.idr) w.Ue(insert.idrPicId);
    w.U(RewrittenNumbering::kLog2MaxPicOrderCntLsb,
        static_cast<uint32_t>(insert.poc) % RewrittenNumbering::kMaxPicOrderCntLsb);
    if (insert.idr) {
        w.Flag(insert.noOutputOfPriorPics);
        w.Flag(kLongTermReferenceFlag);
    } else {
        w.Flag(kAdaptiveRefPicMarkingModeFlag);
        w.Ue(static_cast<uint32_t>(Mmco::kCurrentToLongTerm));
        w.Ue(kBaseLongTermFrameIdx);
        w.Ue(static_cast<uint32_t>(Mmco::kEnd));
    }
    w.Se(kSliceQpDelta);
    w.Ue(kDisableDeblockingFilterIdc);
    uint8_t block[kMacroblockBytes];
    for (uint32_t my = 0; my < heightMbs; ++my) {
        for (uint32_t mx = 0; mx < widthMbs; ++mx) {
            w.Ue(kIPcm);
            w.Align(false);
            uint8_t* at = block;
            for (int y = 0; y < 16; ++y, at += 16)
                std::memcpy(at, picture.planes[0] + (my * 16 + y) * picture.strides[0] + mx * 16, 16);
            for (int c = 1; c < 3; ++c)
                for (int y = 0; y < 8; ++y, at += 8)
                    std::memcpy(at, picture.planes[c] + (my * 8 + y) * picture.strides[c] + mx * 8, 8);
            w.Bytes(block, kMacroblockBytes);
        }
    }
    w.TrailingBits();
    const uint8_t header = insert.idr ? 0x65 : 0x61;  // nal_ref_idc 3, IDR or not
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), out);
}

}  // namespace mfxsw
