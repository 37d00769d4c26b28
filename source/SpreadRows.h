#pragma once
// Turns a packed plane (rows without gaps) into a plane with a row pitch.

#include <cstdint>

namespace qivo {

// Moves rows of bytesPerSample x samplesPerRow bytes from source + r x rowBytes to
// destination + r x pitch, last row first, so that source and destination may be the same
// buffer (a packed plane copied to the start of a pitched one is spread in place). Nothing
// happens when a row is at least as wide as the pitch, or when a size is not positive.
void SpreadRows(const std::uint8_t* source, std::uint8_t* destination, std::int32_t pitch,
                std::int32_t bytesPerSample, std::int32_t samplesPerRow, std::int32_t rows);

}  // namespace qivo
