#pragma once
// One picture of a plain H.264 stream with the parameter sets and SEI that came with it, as the
// builder regroups them. Delimiters are not kept: the builder writes its own.
#include <cstdint>
#include <vector>

#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/SequenceParameterSet.h"
#include "tests/mvc_clips/SliceHeader.h"

namespace qivo::mvc {

struct AccessUnit {
    std::vector<NalUnit> sps;
    std::vector<NalUnit> pps;
    std::vector<NalUnit> sei;
    std::vector<NalUnit> slices;

    SliceHeader header;  // of the first slice
    SequenceParameterSet activeSps;
    bool idr = false;
    int refIdc = 0;
    // primary_pic_type of a delimiter: which slice types the picture holds.
    std::uint32_t primaryPicType = 0;
    std::int64_t poc = 0;
};

}  // namespace qivo::mvc
