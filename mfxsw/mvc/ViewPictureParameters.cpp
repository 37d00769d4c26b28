/*
 * Reads a dependent view's picture parameter set. It keeps the fields slice headers depend on, the
 * whole RBSP, and two bit positions into it. AppendCopy then writes new leading fields and copies
 * the bits between those positions unchanged.
 */
#include "ViewPictureParameters.h"

#include "BitWriter.h"
#include "mfxsw/BitReader.h"

namespace mfxsw {

bool ViewPictureParameters::Parse(const uint8_t* nal, size_t size, ViewPictureParameters& out,
                                  std::string& why) {
    why = "A picture parameter set of the dependent view cannot be read.";
    if (size < 2) return false;
    BitReader bits(nal + 1, size - 1, true);
    ViewPictureParameters p;
    p.id = bits.Ue();
    p.spsId = bits.Ue();
    p.cabac = bits.Flag();
    p.bottomFieldPicOrderInFramePresent = bits.Flag();
    // Everything from this position onward is copied into a rewritten set as it stands.
    p.afterPicOrderFlag = bits.Position();
    p.numSliceGroups = bits.Ue() + 1;
    if (p.id > 255 || p.spsId > 31 || bits.Overrun()) return false;
    // With more than one slice group the remaining fields are not read and keep their defaults.
    if (p.numSliceGroups == 1) {
        p.numRefIdxDefault[0] = bits.Ue() + 1;
        p.numRefIdxDefault[1] = bits.Ue() + 1;
        p.weightedPred = bits.Flag();
        p.weightedBipredIdc = bits.U(2);
        bits.Se();
        bits.Se();
        bits.Se();
        p.deblockingFilterControl = bits.Flag();
        bits.Flag();
        p.redundantPicCnt = bits.Flag();
        if (bits.Overrun() || p.numRefIdxDefault[0] > 32 || p.numRefIdxDefault[1] > 32) return false;
    }
    p.rbsp = bits.Rbsp();
    size_t stop = p.rbsp.size() * 8;
    while (stop > 0 && !((p.rbsp[(stop - 1) / 8] >> (7 - (stop - 1) % 8)) & 1u)) --stop;
    // A payload with no set bit, or whose stop bit falls before the fields just read, is refused.
    if (stop == 0 || stop - 1 < bits.Position() - 1) return false;
    p.stopBit = stop - 1;
    out = std::move(p);
    return true;
}

void ViewPictureParameters::AppendCopy(uint32_t newId, bool bottomFieldPicOrder,
                                       std::vector<uint8_t>& out) const {
    BitWriter w;
    w.Ue(newId);
    w.Ue(spsId);
    w.Flag(cabac);
    w.Flag(bottomFieldPicOrder);
    w.CopyBits(rbsp, afterPicOrderFlag, stopBit);
    w.TrailingBits();
    const uint8_t header = 0x68;  // nal_ref_idc 3, type 8
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), out);
}

}  // namespace mfxsw
