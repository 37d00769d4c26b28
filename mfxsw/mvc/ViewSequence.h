#pragma once
// The dependent view's sequence, read from its subset sequence parameter set: what numbering
// its pictures, ordering them and building their reference lists needs, where the parts a
// single-view sequence parameter set keeps lie in the payload, and the views it describes.
#include "mfxsw/StreamHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw {

struct ViewSequence {
    uint32_t profile = 0, level = 0, id = 0;
    uint32_t chromaFormatIdc = 1;
    bool separateColourPlane = false;
    uint32_t bitDepthLuma = 8, bitDepthChroma = 8;
    uint32_t log2MaxFrameNum = 4;
    uint32_t pocType = 0;
    uint32_t log2MaxPocLsb = 4;
    bool deltaPicOrderAlwaysZero = false;
    int32_t offsetForNonRefPic = 0, offsetForTopToBottomField = 0;
    std::vector<int32_t> offsetForRefFrame;
    uint32_t maxNumRefFrames = 0;
    bool gapsInFrameNumAllowed = false;
    uint32_t widthMbs = 0, heightMapUnits = 0;
    bool frameMbsOnly = true, mbaff = false;
    // Without bitstream restriction the view does not say how far pictures wait for display.
    bool reorderStated = false;
    uint32_t maxNumReorderFrames = 0;
    MvcDescription views;

    // Bit ranges of the payload (after the header byte, emulation prevention removed).
    std::vector<uint8_t> rbsp;
    size_t highFieldsBegin = 0, highFieldsEnd = 0;  // chroma format .. scaling matrices
    size_t sizeBegin = 0, sizeEnd = 0;              // picture size .. cropping
    bool vui = false;
    size_t vuiBegin = 0, restrictionFlagAt = 0;
    // The restriction's fields before the reorder depth, kept as the stream states them.
    size_t restrictionBegin = 0, reorderAt = 0;

    uint32_t HeightMbs() const { return heightMapUnits * (frameMbsOnly ? 1 : 2); }
    uint32_t MaxFrameNum() const { return 1u << log2MaxFrameNum; }

    // `nal` is the whole unit (header byte first). False with `why` when it cannot be read.
    static bool Parse(const uint8_t* nal, size_t size, ViewSequence& out, std::string& why);
};

}  // namespace mfxsw
