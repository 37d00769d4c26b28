/*
 * Reads the header of one slice of the dependent view and records bit positions that bound the
 * weight table, the tail from cabac_init_idc on, and the header's end. PpsIdOf reads just far
 * enough to find the picture parameter set's id, so the caller can look that set up before Parse,
 * which needs it and the sequence to know which optional fields follow. Parse fills a local header
 * and moves it into `out` only on success. It writes `why` on every call.
 */
#include "ViewSliceHeader.h"

#include "mfxsw/BitReader.h"

namespace mfxsw {
namespace {

constexpr size_t kUnitHeaderBytes = 4;  // the header byte and the three bytes of the view extension

// Reads one list's modification entries into `out`. A clear flag means there are none and
// succeeds. Each entry is an idc followed by one value, and idc 3 ends the list. An idc above 5, a
// read past the end, or 66 entries with no end all fail.
bool ReadModifications(BitReader& bits, std::vector<ListModification>& out) {
    if (!bits.Flag()) return true;
    for (int i = 0; i < 66; ++i) {
        ListModification m;
        m.idc = bits.Ue();
        if (m.idc == 3) return true;
        if (m.idc > 5 || bits.Overrun()) return false;
        m.value = bits.Ue();
        out.push_back(m);
    }
    return false;
}

// Moves past the weights of `count` reference indices without keeping them. Each index has a luma
// flag followed by a weight and an offset, then, when chroma is present, a flag followed by a
// weight and an offset for each of the two chroma components.
void SkipWeights(BitReader& bits, uint32_t count, bool chroma) {
    for (uint32_t i = 0; i < count; ++i) {
        if (bits.Flag()) {
            bits.Se();
            bits.Se();
        }
        if (chroma && bits.Flag())
            for (int j = 0; j < 4; ++j) bits.Se();
    }
}

}  // namespace

// Skips first_mb and the slice type and takes the third Exp-Golomb code as the set's id. It fails
// when nothing follows the four header bytes or the reads ran past the end.
bool ViewSliceHeader::PpsIdOf(const uint8_t* nal, size_t size, uint32_t& ppsId) {
    if (size <= kUnitHeaderBytes) return false;
    BitReader bits(nal + kUnitHeaderBytes, size - kUnitHeaderBytes, true);
    bits.Ue();
    bits.Ue();
    ppsId = bits.Ue();
    return !bits.Overrun();
}

bool ViewSliceHeader::Parse(const uint8_t* nal, size_t size, const ViewSequence& sps,
                            const ViewPictureParameters& pps, ViewSliceHeader& out,
                            std::string& why) {
    why = "A slice of the dependent view cannot be read.";
    if (size <= kUnitHeaderBytes) return false;
    ViewSliceHeader h;
    h.nalRefIdc = (nal[0] >> 5) & 3;
    // The view extension never holds an emulation-prevention byte: its first byte has the
    // top bit clear and the last one reserved_one_bit set.
    if (nal[1] & 0x80) return false;  // a scalable extension, not a view
    h.idr = !(nal[1] & 0x40);
    // view_id spans ten bits: all of nal[2], then the top two bits of nal[3]. For example, nal[2]
    // = 1 and nal[3] = 0x40 give 4 + 1 = 5.
    h.viewId = (uint32_t(nal[2]) << 2) | (nal[3] >> 6);
    h.anchor = (nal[3] & 0x04) != 0;
    BitReader bits(nal + kUnitHeaderBytes, size - kUnitHeaderBytes, true);
    h.firstMb = bits.Ue();
    h.sliceTypeValue = bits.Ue();
    if (h.sliceTypeValue > 9) return false;
    static constexpr SliceKind kKinds[5] = {SliceKind::kP, SliceKind::kB, SliceKind::kI,
                                            SliceKind::kSP, SliceKind::kSI};
    // Coded values 5 to 9 name the same kinds as 0 to 4, so 7 % 5 = 2 gives kI.
    h.kind = kKinds[h.sliceTypeValue % 5];
    h.ppsId = bits.Ue();
    // A slice naming a set other than `pps` fails, so the caller must pass the set that PpsIdOf's
    // id selects.
    if (h.ppsId != pps.id) return false;
    h.frameNum = bits.U(sps.log2MaxFrameNum);
    if (!sps.frameMbsOnly) {
        h.fieldPic = bits.Flag();
        if (h.fieldPic) {
            why = "The dependent view codes fields; only frames are decoded.";
            return false;
        }
    }
    if (h.idr) h.idrPicId = bits.Ue();
    if (sps.pocType == 0) {
        h.pocLsb = bits.U(sps.log2MaxPocLsb);
        if (pps.bottomFieldPicOrderInFramePresent) h.deltaPocBottom = bits.Se();
    } else if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        h.deltaPoc[0] = bits.Se();
        if (pps.bottomFieldPicOrderInFramePresent) h.deltaPoc[1] = bits.Se();
    }
    if (pps.redundantPicCnt) bits.Ue();
    if (h.kind == SliceKind::kB) h.directSpatial = bits.Flag();
    // The set's default list sizes hold unless the override flag is set. Each overriding size is
    // coded minus one, so a code of 0 means one entry. P slices keep list 1 at 0.
    if (h.Inter()) {
        h.numRefIdxActive[0] = pps.numRefIdxDefault[0];
        h.numRefIdxActive[1] = h.kind == SliceKind::kB ? pps.numRefIdxDefault[1] : 0;
        if (bits.Flag()) {
            h.numRefIdxActive[0] = bits.Ue() + 1;
            if (h.kind == SliceKind::kB) h.numRefIdxActive[1] = bits.Ue() + 1;
        }
        if (h.numRefIdxActive[0] > 32 || h.numRefIdxActive[1] > 32) return false;
        if (!ReadModifications(bits, h.modifications[0])) return false;
        if (h.kind == SliceKind::kB && !ReadModifications(bits, h.modifications[1])) return false;
    }
    // With no weight table the range stays empty, with begin equal to end.
    h.predWeightBegin = h.predWeightEnd = bits.Position();
    if ((pps.weightedPred && h.kind == SliceKind::kP) ||
        (pps.weightedBipredIdc == 1 && h.kind == SliceKind::kB)) {
        bits.Ue();
        const bool chroma = sps.chromaFormatIdc != 0 && !sps.separateColourPlane;
        if (chroma) bits.Ue();
        SkipWeights(bits, h.numRefIdxActive[0], chroma);
        if (h.kind == SliceKind::kB) SkipWeights(bits, h.numRefIdxActive[1], chroma);
        h.predWeightEnd = bits.Position();
    }
    if (h.nalRefIdc) {
        if (h.idr) {
            h.noOutputOfPriorPics = bits.Flag();
            h.longTermReference = bits.Flag();
        } else if ((h.adaptiveMarking = bits.Flag())) {
            for (int i = 0; i < 100; ++i) {
                const uint32_t op = bits.Ue();
                if (op == static_cast<uint32_t>(Mmco::kEnd)) break;
                if (op > static_cast<uint32_t>(Mmco::kCurrentToLongTerm) || bits.Overrun()) return false;
                MarkingOperation m;
                m.op = static_cast<Mmco>(op);
                if (m.SaysDifferenceOfPicNums()) m.differenceOfPicNumsMinus1 = bits.Ue();
                if (m.SaysLongTermPicNum()) m.longTermPicNum = bits.Ue();
                if (m.SaysLongTermFrameIdx()) m.longTermFrameIdx = bits.Ue();
                if (m.SaysMaxLongTermFrameIdx()) m.maxLongTermFrameIdxPlus1 = bits.Ue();
                // No more than 16 reference frames: larger indices are damage.
                if (m.longTermFrameIdx > 15 || m.maxLongTermFrameIdxPlus1 > 16 || m.longTermPicNum > 15)
                    return false;
                h.marking.push_back(m);
            }
        }
    }
    h.tailBegin = bits.Position();
    if (pps.cabac && h.kind != SliceKind::kI && h.kind != SliceKind::kSI) bits.Ue();
    bits.Se();
    if (h.kind == SliceKind::kSP || h.kind == SliceKind::kSI) {
        why = "The dependent view has switching slices.";
        return false;
    }
    // A disable_deblocking_filter_idc of 1 carries no alpha and beta offsets; any other value is
    // followed by both.
    if (pps.deblockingFilterControl && bits.Ue() != 1) {
        bits.Se();
        bits.Se();
    }
    h.headerEnd = bits.Position();
    // Reads past the end are checked here once more, after every field, so a truncated header
    // fails even when each value read looked valid.
    if (bits.Overrun()) return false;
    h.rbsp = bits.Rbsp();
    out = std::move(h);
    return true;
}

}  // namespace mfxsw
