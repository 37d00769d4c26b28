/*
 * Points an mfxFrameData at the planes of a frame mapped as one block of memory, and clears them
 * again on unlock. SetPlanes works out each plane's start from the base address, row pitch and
 * height, by FourCC.
 */
#include "devices/PlaneLayout.h"

#include <cstddef>

namespace qivo {

bool SetPlanes(mfxU32 fourCC, mfxU8* base, std::uint32_t pitch, std::uint32_t height, mfxFrameData* data) {
    // Size of the first plane. Example: pitch 2048 and height 1088 give 2,228,224 bytes, which is
    // where NV12's UV plane begins.
    const std::size_t planeBytes = std::size_t{pitch} * height;
    mfxU8 *y = base, *uv = nullptr, *v = nullptr, *a = nullptr;
    switch (fourCC) {
        case MFX_FOURCC_NV12:
            uv = base + planeBytes;
            // U and V samples interleave, one byte each for NV12 and two for P010, so V sits one
            // sample after U.
            v = uv + 1;
            break;
        case MFX_FOURCC_P010:
            uv = base + planeBytes;
            v = uv + 2;
            break;
        case MFX_FOURCC_YV12:  // V before U, each a quarter of the luma plane
            v = base + planeBytes;
            uv = v + planeBytes / 4;
            break;
        // Packed as Y0 U Y1 V: U is at byte 1 and V at byte 3.
        case MFX_FOURCC_YUY2:
            uv = base + 1;
            v = base + 3;
            break;
        // Blue first in memory: R is the Y field, G the UV field, B the V field.
        case MFX_FOURCC_RGB3:
            y = base + 2;
            uv = base + 1;
            v = base;
            break;
        case MFX_FOURCC_RGB4:
        case MFX_FOURCC_A2RGB10:
            y = base + 2;
            uv = base + 1;
            v = base;
            a = base + 3;
            break;
        case MFX_FOURCC_R16:
        case MFX_FOURCC_P8:
        case MFX_FOURCC_P8_TEXTURE:
            break;  // one plane
        // An unknown FourCC returns false and leaves data untouched.
        default:
            return false;
    }
    // The pitch is split across two 16-bit fields. Example: 70000 gives PitchHigh 1 and PitchLow
    // 4464.
    data->PitchHigh = static_cast<mfxU16>(pitch >> 16);
    data->PitchLow = static_cast<mfxU16>(pitch & 0xFFFF);
    data->Y = y;
    data->UV = uv;
    data->V = v;
    // A is set only for formats with alpha; other formats leave whatever it held.
    if (a) data->A = a;
    return true;
}

void ClearPlanes(mfxFrameData* data) {
    data->PitchHigh = 0;
    data->PitchLow = 0;
    data->Y = nullptr;
    data->UV = nullptr;
    data->V = nullptr;
    data->A = nullptr;
}

}  // namespace qivo
