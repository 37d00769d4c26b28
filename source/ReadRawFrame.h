#pragma once
// Reads one frame of an uncompressed planar 4:2:0 file straight into the host's frame buffer.
// The file holds frames back to back without a header: a luma plane of width x height bytes,
// then the Cb and the Cr plane of (width x height) / 4 bytes each.

#include <cstdint>

#include "platform/FileHandle.h"

namespace qivo {

// One of the host's planes: its first byte and its row pitch in bytes.
struct PitchedPlane {
    std::uint8_t* data;
    std::int32_t pitch;
};

// Fills the three planes with frame frameNumber of the open file and moves their rows to the
// planes' pitches. A frame beyond the end of the file leaves the planes as they were, a frame
// cut short fills the rows the file still has. False when the frame cannot be read at its place
// in the file, when the size or the frame number is not usable or when a plane's pitch is too
// narrow for its rows; the planes are untouched then.
bool ReadRawFrame(platform::NativeHandle file, std::int32_t width, std::int32_t height, std::int32_t frameNumber,
                          PitchedPlane y, PitchedPlane cb, PitchedPlane cr);

}  // namespace qivo
