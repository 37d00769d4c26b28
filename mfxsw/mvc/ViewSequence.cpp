/*
 * Parses a dependent view's subset sequence parameter set. The view list comes from
 * AvcHeaderParser, and a second BitReader pass over the same bytes keeps the values that slices,
 * picture order and the DPB need. It also records the bit positions where the high-profile, size,
 * VUI, restriction and reorder fields begin and end in the kept RBSP.
 */
#include "ViewSequence.h"

#include "mfxsw/AvcHeaderParser.h"
#include "mfxsw/BitReader.h"

namespace mfxsw {

bool ViewSequence::Parse(const uint8_t* nal, size_t size, ViewSequence& out, std::string& why) {
    why = "The dependent view's subset sequence parameter set cannot be read.";
    if (size < 2) return false;
    ViewSequence s;
    StreamHeader header;
    // The views come from the full subset parse, and a failure there fails this parse too.
    if (!AvcHeaderParser::ParseSubsetSps(nal + 1, size - 1, header, s.views)) return false;
    // Rereads from the first payload byte: profile, constraint flags and level occupy the first
    // three bytes.
    BitReader bits(nal + 1, size - 1, true);
    s.profile = bits.U(8);
    bits.U(8);
    s.level = bits.U(8);
    s.id = bits.Ue();
    s.highFieldsBegin = bits.Position();
    // Only profiles that carry chroma fields have them. For the rest the defaults stand and
    // highFieldsBegin equals highFieldsEnd.
    if (AvcHeaderParser::HasChromaFields(s.profile)) {
        s.chromaFormatIdc = bits.Ue();
        if (s.chromaFormatIdc == 3) s.separateColourPlane = bits.Flag();
        s.bitDepthLuma = bits.Ue() + 8;
        s.bitDepthChroma = bits.Ue() + 8;
        bits.Flag();
        if (bits.Flag()) {
            // 4:4:4 carries 12 scaling lists, other formats 8; the first six are 4x4 lists of 16
            // coefficients, the rest 8x8 lists of 64.
            const int lists = s.chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i)
                if (bits.Flag() && !AvcHeaderParser::SkipScalingList(bits, i < 6 ? 16 : 64)) return false;
        }
    }
    s.highFieldsEnd = bits.Position();
    s.log2MaxFrameNum = bits.Ue() + 4;
    s.pocType = bits.Ue();
    // Frame number widths above 16 bits and picture order types above 2 are refused.
    if (s.log2MaxFrameNum > 16 || s.pocType > 2) return false;
    if (s.pocType == 0) {
        s.log2MaxPocLsb = bits.Ue() + 4;
        if (s.log2MaxPocLsb > 16) return false;
    } else if (s.pocType == 1) {
        s.deltaPicOrderAlwaysZero = bits.Flag();
        s.offsetForNonRefPic = bits.Se();
        s.offsetForTopToBottomField = bits.Se();
        const uint32_t cycle = bits.Ue();
        // The cycle length is capped at 255, which bounds offsetForRefFrame.
        if (cycle > 255) return false;
        for (uint32_t i = 0; i < cycle; ++i) s.offsetForRefFrame.push_back(bits.Se());
    }
    s.maxNumRefFrames = bits.Ue();
    s.gapsInFrameNumAllowed = bits.Flag();
    s.sizeBegin = bits.Position();
    s.widthMbs = bits.Ue() + 1;
    s.heightMapUnits = bits.Ue() + 1;
    s.frameMbsOnly = bits.Flag();
    if (!s.frameMbsOnly) s.mbaff = bits.Flag();
    bits.Flag();
    // The four cropping offsets are skipped, so the size range covers them without keeping their
    // values.
    if (bits.Flag())
        for (int i = 0; i < 4; ++i) bits.Ue();
    s.sizeEnd = bits.Position();
    s.vui = bits.Flag();
    if (s.vui) {
        s.vuiBegin = bits.Position();
        // Aspect ratio 255 is the extended form and carries 32 more bits of width and height.
        if (bits.Flag() && bits.U(8) == 255) bits.U(32);
        if (bits.Flag()) bits.Flag();
        if (bits.Flag()) {
            bits.U(4);
            if (bits.Flag()) bits.U(24);
        }
        if (bits.Flag()) {
            bits.Ue();
            bits.Ue();
        }
        if (bits.Flag()) {
            bits.U(32);
            bits.U(32);
            bits.Flag();
        }
        const bool nalHrd = bits.Flag();
        if (nalHrd) AvcHeaderParser::SkipHrd(bits);
        const bool vclHrd = bits.Flag();
        if (vclHrd) AvcHeaderParser::SkipHrd(bits);
        if (nalHrd || vclHrd) bits.Flag();
        bits.Flag();
        // restrictionFlagAt points at the flag itself, restrictionBegin just past it, and
        // reorderAt at max_num_reorder_frames.
        s.restrictionFlagAt = bits.Position();
        if (bits.Flag()) {
            s.restrictionBegin = bits.Position();
            bits.Flag();
            for (int i = 0; i < 4; ++i) bits.Ue();
            s.reorderAt = bits.Position();
            s.maxNumReorderFrames = bits.Ue();
            bits.Ue();
            s.reorderStated = true;
        }
    }
    // Overrun is checked once after every read, so a truncated set fails here rather than at the
    // field that ran out.
    if (bits.Overrun()) return false;
    s.rbsp = bits.Rbsp();
    out = std::move(s);
    return true;
}

}  // namespace mfxsw
