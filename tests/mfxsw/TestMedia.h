#pragma once
// Where the runtime's tests find their media: clips generated on first use into the build
// tree, and the real-world samples beside the repository.
#include <mfxdefs.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw_test {

// Generates the fixture clips once (the script is safe to run from parallel test processes)
// and returns the path of `name` inside the fixture folder.
std::string Fixture(const std::string& name);

// Path of one of the repository's sample streams, or empty when it is not there.
std::string Sample(const std::string& name);

// The planar format ffmpeg's software decode is compared in: JPEG pictures are full-range
// YCbCr, delivered as coded, which "-pix_fmt yuv420p" would squeeze into video range.
const char* ReferenceFormat(mfxU32 codec);

// Sizes of the packets ffmpeg's demuxer cuts an elementary stream into, in order: one picture
// each (one field each for field pictures), together covering the whole file.
std::vector<size_t> PacketSizes(const std::string& path);

}  // namespace mfxsw_test
