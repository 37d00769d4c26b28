#pragma once
// Where a 90 kHz time stamp puts a picture when frame 0 is stamped `first` and frames follow at
// the clip's rate: the rule by which decoding from the start numbers a transport stream's
// pictures, for a decoder started elsewhere that must number its pictures the same way.

#include <cstdint>

namespace qivo {

// The frame the stamp stands for, or -1 when it falls between frames (or there is no rate).
std::int64_t FrameOfStamp(std::int64_t stamp, std::int64_t first, std::uint32_t rateNumerator,
                          std::uint32_t rateDenominator);

}  // namespace qivo
