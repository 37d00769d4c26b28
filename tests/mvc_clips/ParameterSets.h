#pragma once
// The sequence and picture parameter sets of one stream as they arrive: a later set of the same
// id replaces the earlier one, as it does in a decoder.
#include <cstdint>
#include <map>

#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/SequenceParameterSet.h"

namespace qivo::mvc {

class ParameterSets {
public:
    // Takes an SPS (type 7) or PPS (type 8). False when the unit cannot be parsed, or when a PPS
    // refers to a sequence parameter set that has not arrived.
    bool Add(const NalUnit& unit);

    const SequenceParameterSet* Sps(std::uint32_t id) const;
    const PictureParameterSet* Pps(std::uint32_t id) const;
    // The sequence parameter set a PPS refers to; null when either is missing.
    const SequenceParameterSet* SpsOfPps(std::uint32_t ppsId) const;

private:
    std::map<std::uint32_t, SequenceParameterSet> sps_;
    std::map<std::uint32_t, PictureParameterSet> pps_;
};

}  // namespace qivo::mvc
