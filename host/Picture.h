#pragma once
// One picture as an export writes it: planar 4:2:0, Y then U (Cb) then V (Cr), rows without
// gaps, taken out of a host frame buffer whose rows are spread to its pitch.

#include <cstdint>
#include <vector>

#include "host/FrameBuffer.h"

namespace host {

class Picture {
public:
    // Reuses the picture's storage when the size stays the same.
    void CopyFrom(const FrameBuffer& frame);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::uint8_t* Bytes() const { return bytes_.data(); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace host
