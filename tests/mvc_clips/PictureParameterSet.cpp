/*
 * Reads only the two ids and the bottom-field flag, skipping the entropy coding flag, and rejects
 * truncated data or ids over 255 for the PPS and 31 for the SPS.
 */
#include "tests/mvc_clips/PictureParameterSet.h"

#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

std::optional<PictureParameterSet> PictureParameterSet::Parse(const Bytes& rbsp) {
    RbspReader r(rbsp);
    PictureParameterSet pps;
    pps.id = r.Ue();
    pps.spsId = r.Ue();
    r.Flag();  // entropy_coding_mode_flag
    pps.bottomFieldPicOrderPresent = r.Flag();
    if (r.Overrun() || pps.id > 255 || pps.spsId > 31) return std::nullopt;
    return pps;
}

}  // namespace qivo::mvc
