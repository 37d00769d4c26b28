#pragma once
// Where the planes of a locked picture lie. Every frame allocator lays a format out the same
// way, whatever memory holds the picture, so that the writers and the runtime read system
// memory, Direct3D 9 surfaces and Direct3D 11 textures alike.

#include <cstdint>

#include <mfxstructures.h>

namespace qivo {

// Sets the pitch (PitchHigh:PitchLow, as the runtime and the writers read it) and the plane
// fields of data for a picture of this FourCC whose first plane starts at base, with rows of
// pitch bytes and height rows before a second plane. Y or R, UV, U or G, V or B are always
// written; A only by the formats that have alpha. False, and data untouched, for a FourCC
// without a layout.
bool SetPlanes(mfxU32 fourCC, mfxU8* base, std::uint32_t pitch, std::uint32_t height, mfxFrameData* data);

// What an unlock leaves behind: no pitch and no plane, alpha included, so that nothing keeps
// pointing into memory the frame no longer lends out.
void ClearPlanes(mfxFrameData* data);

}  // namespace qivo
