#include "tests/mvc_clips/InterViewPictureWriter.h"

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/MvcNalHeader.h"

namespace qivo::mvc {

namespace {

constexpr std::uint32_t kAllSlicesP = 5;
// ref_pic_list_modification's codes
constexpr std::uint32_t kAddViewIndex = 5;
constexpr std::uint32_t kEndOfModifications = 3;
constexpr std::uint32_t kDeblockingOff = 1;
constexpr std::uint32_t kPredL0_16x16 = 0;

}  // namespace

NalUnit InterViewPictureWriter::Pps() const {
    BitWriter w;
    w.Ue(ppsId_);
    w.Ue(sps_.id);
    w.Flag(false);  // entropy_coding_mode_flag: CAVLC
    w.Flag(false);  // bottom_field_pic_order_in_frame_present_flag
    w.Ue(0);        // num_slice_groups_minus1
    w.Ue(0);        // num_ref_idx_l0_default_active_minus1
    w.Ue(0);        // num_ref_idx_l1_default_active_minus1
    w.Flag(false);  // weighted_pred_flag
    w.U(2, 0);      // weighted_bipred_idc
    w.Se(0);        // pic_init_qp_minus26
    w.Se(0);        // pic_init_qs_minus26
    w.Se(0);        // chroma_qp_index_offset
    w.Flag(true);   // deblocking_filter_control_present_flag
    w.Flag(false);  // constrained_intra_pred_flag
    w.Flag(false);  // redundant_pic_cnt_present_flag
    // Nothing more: no 8x8 transform, no scaling matrices.
    w.TrailingBits();
    return NalUnit::FromRbsp(3, NalUnit::kPps, w.Data());
}

std::uint32_t InterViewPictureWriter::PicSizeInMbs() const {
    return sps_.widthInMbs * sps_.heightInMapUnits * (sps_.frameMbsOnly ? 1 : 2);
}

void InterViewPictureWriter::WriteHeader(BitWriter& w, const Header& h) const {
    w.Ue(0);  // first_mb_in_slice
    w.Ue(kAllSlicesP);
    w.Ue(ppsId_);
    if (sps_.separateColourPlane) w.U(2, 0);
    w.U(sps_.log2MaxFrameNum, h.frameNum);
    if (!sps_.frameMbsOnly) w.Flag(false);  // field_pic_flag: a frame
    if (h.idr) w.Ue(h.idrPicId);
    if (sps_.pocType == 0) w.U(sps_.log2MaxPocLsb, h.pocLsb);
    // Type 1 is refused by the reader, so nothing of it is written.
    w.Flag(h.oneReference);  // num_ref_idx_active_override_flag
    if (h.oneReference) w.Ue(0);
    w.Flag(h.baseViewFirst);  // ref_pic_list_modification_flag_l0
    if (h.baseViewFirst) {
        // The view index predictor starts at -1: adding 1 gives the first inter-view reference.
        w.Ue(kAddViewIndex);
        w.Ue(0);  // abs_diff_view_idx_minus1
        w.Ue(kEndOfModifications);
    }
    if (h.reference) {
        if (h.idr) {
            w.Flag(false);  // no_output_of_prior_pics_flag
            w.Flag(false);  // long_term_reference_flag
        } else {
            w.Flag(false);  // adaptive_ref_pic_marking_mode_flag: sliding window
        }
    }
    w.Se(0);  // slice_qp_delta
    w.Ue(kDeblockingOff);
}

void InterViewPictureWriter::WriteData(BitWriter& w, Kind kind) const {
    if (kind == Kind::kCopy) {
        // P_Skip everywhere: with the neighbours' motion zero too, every prediction is zero.
        w.Ue(PicSizeInMbs());
    } else {
        // Median prediction hands the first macroblock's motion on to every later one, so only
        // the first sends a difference.
        const bool macroblockPairs = sps_.mbAdaptiveFrameField;
        for (std::uint32_t mb = 0; mb < PicSizeInMbs(); ++mb) {
            w.Ue(0);  // mb_skip_run
            // Pairs of frame macroblocks: the shift is the same as in a frame without pairs.
            if (macroblockPairs && mb % 2 == 0) w.Flag(false);  // mb_field_decoding_flag
            w.Ue(kPredL0_16x16);
            w.Se(mb == 0 ? kShiftQuarterSamples : 0);  // mvd_l0 x
            w.Se(0);                                   // mvd_l0 y
            w.Ue(0);  // coded_block_pattern: inter code 0 is no residual
        }
    }
    w.TrailingBits();
}

NalUnit InterViewPictureWriter::ForView(Kind kind, const AccessUnit& base, std::uint32_t viewId) const {
    MvcNalHeader nal;
    nal.viewId = viewId;
    nal.interView = false;
    Header h;
    h.frameNum = base.header.frameNum;
    h.pocLsb = base.header.pocLsb;
    if (kind == Kind::kCopy) {
        nal.nonIdr = false;
        nal.anchorPic = true;
        h.idr = true;
        h.reference = base.refIdc != 0;
        h.idrPicId = base.header.idrPicId;
    } else {
        nal.nonIdr = true;
        nal.anchorPic = false;
        h.oneReference = true;
        h.baseViewFirst = true;
    }
    BitWriter w;
    nal.Write(w);
    WriteHeader(w, h);
    WriteData(w, kind);
    return NalUnit::FromRbsp(h.reference ? base.refIdc : 0, NalUnit::kSliceExtension, w.Data());
}

NalUnit InterViewPictureWriter::Plain(Kind kind, std::uint32_t frameNum, std::uint32_t pocLsb) const {
    Header h;
    h.frameNum = frameNum;
    h.pocLsb = pocLsb;
    h.oneReference = kind == Kind::kShift;
    BitWriter w;
    WriteHeader(w, h);
    WriteData(w, kind);
    return NalUnit::FromRbsp(0, NalUnit::kSlice, w.Data());
}

}  // namespace qivo::mvc
