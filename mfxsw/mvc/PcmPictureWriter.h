#pragma once
// Writes a decoded base picture as a picture of the rewritten stream that a decoder rebuilds
// bit for bit: one I slice whose macroblocks are all I_PCM, deblocking off, marked as the
// long-term reference the dependent view predicts from.
#include "ViewSliceHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mfxsw {

// An 8-bit 4:2:0 picture of whole macroblocks (the coded size, cropping not applied).
struct PlanarPicture {
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    ptrdiff_t strides[3] = {0, 0, 0};
};

struct InsertedPicture {
    bool idr = false;
    uint32_t frameNum = 0;
    int32_t poc = 0;
    uint32_t idrPicId = 0;
    bool noOutputOfPriorPics = false;
};

class PcmPictureWriter {
public:
    static constexpr uint32_t kPpsId = 255;

    // The picture parameter set the inserted pictures use, for sequence `spsId`.
    static void AppendPictureParameters(uint32_t spsId, std::vector<uint8_t>& out);
    static void AppendPicture(const InsertedPicture& insert, bool frameMbsOnly, uint32_t widthMbs,
                              uint32_t heightMbs, const PlanarPicture& picture, std::vector<uint8_t>& out);
};

}  // namespace mfxsw
