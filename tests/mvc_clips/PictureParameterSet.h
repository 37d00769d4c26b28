#pragma once
// The leading fields of a picture parameter set: which sequence parameter set it refers to, and
// what a slice header needs to find its picture order count.
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

struct PictureParameterSet {
    std::uint32_t id = 0;
    std::uint32_t spsId = 0;
    bool bottomFieldPicOrderPresent = false;

    static std::optional<PictureParameterSet> Parse(const Bytes& rbsp);
};

}  // namespace qivo::mvc
