#pragma once
// Picture order counts of frames in decoding order, for the two ways x264 counts them (type 0:
// sent with each slice; type 2: output order is decoding order).
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/SequenceParameterSet.h"
#include "tests/mvc_clips/SliceHeader.h"

namespace qivo::mvc {

class PocCounter {
public:
    // The count of the next frame; nothing for type 1, which no source of ours uses. A memory
    // management reset inside a period is not followed either: x264 never sends one.
    std::optional<std::int64_t> Next(const SequenceParameterSet& sps, const SliceHeader& header, bool idr,
                                     bool reference);

private:
    std::int64_t prevPocMsb_ = 0;
    std::int64_t prevPocLsb_ = 0;
    std::int64_t prevFrameNumOffset_ = 0;
    std::int64_t prevFrameNum_ = 0;
};

}  // namespace qivo::mvc
