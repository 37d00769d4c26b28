/*
 * Parses SPS and PPS units into maps keyed by id, and a later set replaces an earlier one with the
 * same id. A PPS is kept only if its SPS is already held, so each SPS must be added before the PPS
 * that names it.
 */
#include "tests/mvc_clips/ParameterSets.h"

namespace qivo::mvc {

bool ParameterSets::Add(const NalUnit& unit) {
    Bytes rbsp = unit.Rbsp();
    if (unit.Type() == NalUnit::kSps) {
        RbspReader reader(rbsp);
        auto sps = SequenceParameterSet::Read(reader);
        if (!sps) return false;
        sps_[sps->id] = *sps;
        return true;
    }
    if (unit.Type() == NalUnit::kPps) {
        auto pps = PictureParameterSet::Parse(rbsp);
        // If a later SPS replaces the one checked here under the same id, SpsOfPps returns the
        // newer set.
        if (!pps || !Sps(pps->spsId)) return false;
        pps_[pps->id] = *pps;
        return true;
    }
    return false;
}

const SequenceParameterSet* ParameterSets::Sps(std::uint32_t id) const {
    auto it = sps_.find(id);
    return it == sps_.end() ? nullptr : &it->second;
}

const PictureParameterSet* ParameterSets::Pps(std::uint32_t id) const {
    auto it = pps_.find(id);
    return it == pps_.end() ? nullptr : &it->second;
}

const SequenceParameterSet* ParameterSets::SpsOfPps(std::uint32_t ppsId) const {
    const PictureParameterSet* pps = Pps(ppsId);
    return pps ? Sps(pps->spsId) : nullptr;
}

}  // namespace qivo::mvc
