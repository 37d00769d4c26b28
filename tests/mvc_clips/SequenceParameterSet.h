#pragma once
// The fields of seq_parameter_set_data that pairing, picture order and timing need, and where
// its parts lie in the RBSP so that a rewrite can copy them bit for bit.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

struct SequenceParameterSet {
    std::uint32_t profileIdc = 0;
    std::uint32_t constraintFlags = 0;  // the whole byte: six flags and two reserved bits
    std::uint32_t levelIdc = 0;
    std::uint32_t id = 0;
    std::uint32_t chromaFormatIdc = 1;
    bool separateColourPlane = false;
    std::uint32_t log2MaxFrameNum = 0;
    std::uint32_t pocType = 0;
    std::uint32_t log2MaxPocLsb = 0;
    bool deltaPicOrderAlwaysZero = false;
    std::uint32_t maxNumRefFrames = 0;
    std::uint32_t widthInMbs = 0;
    std::uint32_t heightInMapUnits = 0;
    bool frameMbsOnly = true;
    bool mbAdaptiveFrameField = false;
    std::uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool timingInfo = false;
    std::uint32_t numUnitsInTick = 0;
    std::uint32_t timeScale = 0;

    // Bit positions in the RBSP: the chroma and bit depth fields of the high profiles (an empty
    // range when the profile has none), and the end of seq_parameter_set_data.
    std::size_t highFieldsBegin = 0;
    std::size_t highFieldsEnd = 0;
    std::size_t dataEnd = 0;

    static bool HasHighFields(std::uint32_t profileIdc);
    // Reads seq_parameter_set_data from the reader's position (the start of an SPS or subset
    // SPS RBSP). Nothing when the data is truncated or holds values out of range.
    static std::optional<SequenceParameterSet> Read(RbspReader& reader);
    // The same fields where a picture size comparison needs them.
    bool SamePictureSize(const SequenceParameterSet& other) const;
};

}  // namespace qivo::mvc
