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

// Path of a shared sample, or empty when the samples folder is absent.
std::string Sample(const std::string& name);

// The planar format ffmpeg's software decode is compared in: JPEG pictures are full-range
// YCbCr, delivered as coded, which "-pix_fmt yuv420p" would squeeze into video range.
const char* ReferenceFormat(mfxU32 codec);

// Every frame of `ffmpeg -i FILE -vf FILTER -f rawvideo -pix_fmt PIXFMT -`, concatenated: the
// software decode converted as the filter says.
std::vector<uint8_t> FilteredRawVideo(const std::string& path, const std::string& pixFmt,
                                      const std::string& filter);

// Sizes of the packets ffmpeg's demuxer cuts an elementary stream into, in order: one picture
// each (one field each for field pictures), together covering the whole file.
std::vector<size_t> PacketSizes(const std::string& path);

}  // namespace mfxsw_test
