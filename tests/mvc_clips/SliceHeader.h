#pragma once
// The leading fields of a slice header, up to the picture order count: enough to tell where a
// picture starts, what kind it is, and where it goes in output order.
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/Bytes.h"
#include "tests/mvc_clips/ParameterSets.h"

namespace qivo::mvc {

struct SliceHeader {
    std::uint32_t firstMbInSlice = 0;
    std::uint32_t sliceType = 0;  // 0..4; the +5 of "all slices alike" is taken off
    std::uint32_t ppsId = 0;
    std::uint32_t frameNum = 0;
    bool fieldPic = false;
    std::uint32_t idrPicId = 0;
    std::uint32_t pocLsb = 0;

    // rbsp starts at the slice header. Nothing when it is truncated or its PPS is unknown.
    static std::optional<SliceHeader> Parse(const Bytes& rbsp, bool idr, const ParameterSets& sets);
};

}  // namespace qivo::mvc
