/*
 * Writes and reads the three-byte view header in field order: a zero svc flag, nonIdr, a 6-bit
 * priority, a 10-bit view id, a 3-bit temporal id, two flags and a set reserved bit, 24 bits in
 * all.
 */
#include "tests/mvc_clips/MvcNalHeader.h"

namespace qivo::mvc {

void MvcNalHeader::Write(BitWriter& w) const {
    w.Flag(false);  // svc_extension_flag
    w.Flag(nonIdr);
    w.U(6, priorityId);
    w.U(10, viewId);
    w.U(3, temporalId);
    w.Flag(anchorPic);
    w.Flag(interView);
    w.Flag(true);  // reserved_one_bit
}

std::optional<MvcNalHeader> MvcNalHeader::Read(RbspReader& r) {
    // A set first bit marks the scalable form, which this struct cannot hold.
    if (r.Flag()) return std::nullopt;
    MvcNalHeader h;
    h.nonIdr = r.Flag();
    h.priorityId = r.U(6);
    h.viewId = r.U(10);
    h.temporalId = r.U(3);
    h.anchorPic = r.Flag();
    h.interView = r.Flag();
    r.Flag();  // reserved_one_bit
    if (r.Overrun()) return std::nullopt;
    return h;
}

}  // namespace qivo::mvc
