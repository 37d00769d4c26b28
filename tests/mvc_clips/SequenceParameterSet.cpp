/*
 * Parses seq_parameter_set_data in syntax order, keeping the fields the clip tools need and
 * reading the rest only to move past them. The bit positions of the high-profile fields and of the
 * data end are recorded so that a rewrite can copy those ranges bit for bit. Range checks return
 * nothing as soon as they fail, and truncation is checked once at the end.
 */
#include "tests/mvc_clips/SequenceParameterSet.h"

#include <algorithm>

namespace qivo::mvc {

namespace {

// Consumes one scaling list without keeping it: after next reaches 0, no more deltas are read.
// With last 8, a delta of -8 makes next 0, and the remaining entries read nothing.
void SkipScalingList(RbspReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int delta = r.Se();
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
}

bool SkipHrd(RbspReader& r) {
    // More than 32 entries rejects the whole SPS through ReadVui's false.
    std::uint32_t count = r.Ue() + 1;
    if (count > 32) return false;
    r.U(4);  // bit_rate_scale
    r.U(4);  // cpb_size_scale
    for (std::uint32_t i = 0; i < count; ++i) {
        // Per entry: bit rate value, CPB size value and the cbr flag.
        r.Ue();
        r.Ue();
        r.Flag();
    }
    r.U(20);  // four delay and offset lengths of 5 bits
    return true;
}

bool ReadVui(RbspReader& r, SequenceParameterSet& sps) {
    if (r.Flag()) {                     // aspect_ratio_info_present_flag
        // 255 selects an explicit SAR, stored as two 16-bit fields.
        if (r.U(8) == 255) r.U(32);     // extended SAR: width and height
    }
    if (r.Flag()) r.Flag();             // overscan
    if (r.Flag()) {                     // video_signal_type_present_flag
        r.U(4);
        if (r.Flag()) r.U(24);          // colour description
    }
    if (r.Flag()) {                     // chroma_loc_info_present_flag
        r.Ue();
        r.Ue();
    }
    // Only the timing fields are kept; everything else in the VUI is read and dropped.
    sps.timingInfo = r.Flag();
    if (sps.timingInfo) {
        sps.numUnitsInTick = r.U(32);
        sps.timeScale = r.U(32);
        r.Flag();                       // fixed_frame_rate_flag
    }
    bool nalHrd = r.Flag();
    if (nalHrd && !SkipHrd(r)) return false;
    bool vclHrd = r.Flag();
    if (vclHrd && !SkipHrd(r)) return false;
    if (nalHrd || vclHrd) r.Flag();     // low_delay_hrd_flag
    r.Flag();                           // pic_struct_present_flag
    if (r.Flag()) {                     // bitstream_restriction_flag
        r.Flag();
        // One flag, then six Exp-Golomb fields.
        for (int i = 0; i < 6; ++i) r.Ue();
    }
    return true;
}

}  // namespace

bool SequenceParameterSet::HasHighFields(std::uint32_t profileIdc) {
    // Profiles whose SPS carries chroma format, bit depth and scaling matrix fields.
    static constexpr std::uint32_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profileIdc) != std::end(kProfiles);
}

std::optional<SequenceParameterSet> SequenceParameterSet::Read(RbspReader& r) {
    SequenceParameterSet sps;
    sps.profileIdc = r.U(8);
    sps.constraintFlags = r.U(8);
    sps.levelIdc = r.U(8);
    sps.id = r.Ue();
    if (sps.id > 31) return std::nullopt;
    // Recorded before the profile check, so the range is empty when the profile has no such
    // fields.
    sps.highFieldsBegin = r.Position();
    if (HasHighFields(sps.profileIdc)) {
        sps.chromaFormatIdc = r.Ue();
        if (sps.chromaFormatIdc > 3) return std::nullopt;
        if (sps.chromaFormatIdc == 3) sps.separateColourPlane = r.Flag();
        r.Ue();  // bit_depth_luma_minus8
        r.Ue();  // bit_depth_chroma_minus8
        r.Flag();  // qpprime_y_zero_transform_bypass_flag
        if (r.Flag()) {  // seq_scaling_matrix_present_flag
            // 12 lists for 4:4:4 chroma, otherwise 8; the first six have 16 entries and the rest
            // 64.
            int lists = sps.chromaFormatIdc != 3 ? 8 : 12;
            for (int i = 0; i < lists; ++i)
                if (r.Flag()) SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    sps.highFieldsEnd = r.Position();
    // Coded minus 4, so a coded 0 gives 4; values above 16 are rejected.
    sps.log2MaxFrameNum = r.Ue() + 4;
    if (sps.log2MaxFrameNum > 16) return std::nullopt;
    sps.pocType = r.Ue();
    if (sps.pocType == 0) {
        sps.log2MaxPocLsb = r.Ue() + 4;
        if (sps.log2MaxPocLsb > 16) return std::nullopt;
    } else if (sps.pocType == 1) {
        sps.deltaPicOrderAlwaysZero = r.Flag();
        r.Se();
        r.Se();
        std::uint32_t cycle = r.Ue();
        if (cycle > 255) return std::nullopt;
        // One signed offset per frame of the cycle, up to 255.
        for (std::uint32_t i = 0; i < cycle; ++i) r.Se();
    } else if (sps.pocType != 2) {
        return std::nullopt;
    }
    sps.maxNumRefFrames = r.Ue();
    r.Flag();  // gaps_in_frame_num_value_allowed_flag
    // Coded minus 1, so a coded 0 means one macroblock.
    sps.widthInMbs = r.Ue() + 1;
    sps.heightInMapUnits = r.Ue() + 1;
    sps.frameMbsOnly = r.Flag();
    // Present only when field coding is allowed; it keeps its default otherwise.
    if (!sps.frameMbsOnly) sps.mbAdaptiveFrameField = r.Flag();
    r.Flag();  // direct_8x8_inference_flag
    if (r.Flag())
        for (auto& c : sps.crop) c = r.Ue();
    if (r.Flag() && !ReadVui(r, sps)) return std::nullopt;
    // Taken before the overrun check, so on success it marks where the trailing bits start.
    sps.dataEnd = r.Position();
    if (r.Overrun()) return std::nullopt;
    return sps;
}

// Compares the size fields and chroma format; it looks at no profile or timing field.
bool SequenceParameterSet::SamePictureSize(const SequenceParameterSet& o) const {
    return widthInMbs == o.widthInMbs && heightInMapUnits == o.heightInMapUnits && frameMbsOnly == o.frameMbsOnly &&
           chromaFormatIdc == o.chromaFormatIdc && std::equal(std::begin(crop), std::end(crop), std::begin(o.crop));
}

}  // namespace qivo::mvc
