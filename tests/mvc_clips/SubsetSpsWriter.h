#pragma once
// Turns the sequence parameter set of the second view's encode into the subset sequence
// parameter set of a two-view stream: the same sequence data under the Stereo High profile, then
// the view extension (by default two views that do not predict from each other).
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/MvcSequenceExtension.h"
#include "tests/mvc_clips/NalUnit.h"

namespace qivo::mvc {

class SubsetSpsWriter {
public:
    static constexpr std::uint32_t kStereoHigh = 128;

    // Nothing when the SPS cannot be read, or carries bits after its sequence data that this
    // rewrite would lose.
    static std::optional<NalUnit> Rewrite(const NalUnit& sps);
    // The same with the views given; their levels take the SPS's level when theirs is 0.
    static std::optional<NalUnit> Rewrite(const NalUnit& sps, MvcSequenceExtension views);
};

}  // namespace qivo::mvc
