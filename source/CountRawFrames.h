#pragma once
// Frame count of an uncompressed planar 4:2:0 file: frames back to back, no header.

#include <cstdint>

#include "platform/FileHandle.h"

namespace qivo {

// Whole frames of width x height in the open file.
// -1 when the size cannot be learned or the frame size is not positive; a count beyond the
// 32-bit range is held at its largest value.
std::int32_t CountRawFrames(platform::NativeHandle file, std::int32_t width, std::int32_t height);

}  // namespace qivo
