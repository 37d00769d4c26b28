#pragma once
// The frame source tests' set-up: a source on one clip, configured as the descriptor reader
// configures one for a clip of one view, and the pictures it serves as MD5 digests.

#include <cstdint>
#include <string>

#include "source/FrameSource.h"
#include "tests/support/FfmpegReference.h"

namespace qivo_test {

inline void ConfigureMonoClip(qivo::FrameSource& source, const std::string& file, std::uint32_t codec,
                              bool transportStream, std::int32_t frames, std::int32_t cache) {
    qivo::SourceSettings& s = source.settings;
    s.codec = codec;
    s.isTransportStream = transportStream;
    s.inputFiles = {file};
    s.outputFourCC = MFX_FOURCC_YV12;
    s.frameCount = frames;
    s.cacheSize = cache;
}

// The digest of the picture served for the frame; "none" when the source serves none.
inline std::string ServedPicture(qivo::FrameSource& source, std::int32_t frame) {
    const std::uint8_t* picture = source.GetFrame(frame);
    return picture ? Md5Hex(picture, static_cast<std::size_t>(source.FrameSize())) : "none";
}

}  // namespace qivo_test
