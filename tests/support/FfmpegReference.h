#pragma once
// The decoder oracle: what the ffmpeg program, on the same libavcodec, makes of a file.
#include <cstdint>
#include <string>
#include <vector>

namespace qivo_test {

class FfmpegReference {
public:
    // Per-frame MD5 (hex) of `ffmpeg -i FILE [-vf FILTER] -fps_mode passthrough -f framemd5
    // -pix_fmt PIXFMT -`: every decoded picture once, whatever its time stamp says.
    static std::vector<std::string> FrameMd5(const std::string& path, const std::string& pixFmt,
                                             const std::string& filter = "");
    // Every frame of `ffmpeg -i FILE [-vf FILTER] -fps_mode passthrough -f rawvideo -pix_fmt
    // PIXFMT -`, concatenated.
    static std::vector<uint8_t> RawVideo(const std::string& path, const std::string& pixFmt,
                                         const std::string& filter = "");
};

// MD5 (hex) of a byte range, as ffmpeg's framemd5 prints it.
std::string Md5Hex(const std::uint8_t* bytes, std::size_t size);
inline std::string Md5Hex(const std::vector<std::uint8_t>& bytes) { return Md5Hex(bytes.data(), bytes.size()); }

}  // namespace qivo_test
