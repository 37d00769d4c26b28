#pragma once
// The transport stream types this system reads, and which one carries a codec's video.

#include <cstdint>

#include <mfxstructures.h>

namespace qivo {

inline constexpr std::uint8_t kStreamTypeMpeg2Video = 0x02;
inline constexpr std::uint8_t kStreamTypeAvc = 0x1B;
// The dependent view of an MVC stereo pair.
inline constexpr std::uint8_t kStreamTypeMvcDependentView = 0x20;
// Blu-ray LPCM audio.
inline constexpr std::uint8_t kStreamTypeLpcm = 0x80;
inline constexpr std::uint8_t kStreamTypeVc1 = 0xEA;

// The stream type of a codec's video (the base view for MVC), or 0 when a transport stream
// cannot carry it.
constexpr std::uint8_t StreamTypeOf(mfxU32 codec) {
    switch (codec) {
        case MFX_CODEC_MPEG2: return kStreamTypeMpeg2Video;
        case MFX_CODEC_AVC: return kStreamTypeAvc;
        case MFX_CODEC_VC1: return kStreamTypeVc1;
        default: return 0;
    }
}

}  // namespace qivo
