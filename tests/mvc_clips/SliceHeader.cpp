/*
 * Parses the slice header fields up to pic_order_cnt_lsb. The SPS reached through the PPS id
 * decides which fields are present and how wide frame_num and the POC LSB are.
 */
#include "tests/mvc_clips/SliceHeader.h"

#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

std::optional<SliceHeader> SliceHeader::Parse(const Bytes& rbsp, bool idr, const ParameterSets& sets) {
    RbspReader r(rbsp);
    SliceHeader h;
    h.firstMbInSlice = r.Ue();
    h.sliceType = r.Ue();
    if (h.sliceType > 9) return std::nullopt;
    // Type 7 becomes 2.
    h.sliceType %= 5;
    h.ppsId = r.Ue();
    const SequenceParameterSet* sps = sets.SpsOfPps(h.ppsId);
    if (!sps) return std::nullopt;
    // colour_plane_id, read and dropped.
    if (sps->separateColourPlane) r.U(2);
    h.frameNum = r.U(sps->log2MaxFrameNum);
    if (!sps->frameMbsOnly) {
        h.fieldPic = r.Flag();
        if (h.fieldPic) r.Flag();  // bottom_field_flag
    }
    if (idr) h.idrPicId = r.Ue();
    // Only picture order count type 0 carries an LSB; otherwise it stays 0.
    if (sps->pocType == 0) h.pocLsb = r.U(sps->log2MaxPocLsb);
    if (r.Overrun()) return std::nullopt;
    return h;
}

}  // namespace qivo::mvc
