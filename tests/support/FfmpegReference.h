#pragma once
// The decoder oracle: what the ffmpeg program, on the same libavcodec, makes of a file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qivo_test {

class FfmpegReference {
public:
    // Per-frame MD5 (hex) of `ffmpeg -i FILE [-vf FILTER] -fps_mode passthrough -f framemd5
    // -pix_fmt PIXFMT -`: every decoded picture once, whatever its time stamp says.
    static std::vector<std::string> FrameMd5(const std::string& path, const std::string& pixFmt,
                                             const std::string& filter = "");
    // As FrameMd5, of the file's first video stream alone, with options for its input (e.g.
    // "-seekable 0": the file read as a stream, whatever its index says).
    static std::vector<std::string> VideoFrameMd5(const std::string& path, const std::string& pixFmt,
                                                  const std::string& inputOptions = "");
    // Per-frame MD5 of the first video stream by the picture's 90 kHz presentation time stamp as
    // the file carries it (`-copyts`, encoder time base 1/90000).
    static std::map<std::int64_t, std::string> FrameMd5ByPts(const std::string& path, const std::string& pixFmt);
    // Every picture of the first video stream as `ffmpeg DECODER_OPTIONS -i FILE` decodes it,
    // packed `pixFmt`, by its 90 kHz presentation time stamp as the file carries it.
    static std::map<std::int64_t, std::vector<std::uint8_t>> PicturesByPts(const std::string& path,
                                                                           const std::string& pixFmt,
                                                                           const std::string& decoderOptions,
                                                                           std::size_t pictureBytes);
    // The samples of `ffmpeg [INPUT_OPTIONS] -i FILE -map STREAM -f f32le -`, interleaved.
    static std::vector<float> AudioF32(const std::string& path, const std::string& stream,
                                       const std::string& inputOptions = "");
    // A stream's first presentation time stamp in 90 kHz ticks, as ffprobe gives it (`a:0`, `v:0`).
    static std::int64_t StartPts(const std::string& path, const std::string& stream);
    // Every frame of `ffmpeg -i FILE [-vf FILTER] -fps_mode passthrough -f rawvideo -pix_fmt
    // PIXFMT -`, concatenated.
    static std::vector<uint8_t> RawVideo(const std::string& path, const std::string& pixFmt,
                                         const std::string& filter = "");
};

// MD5 (hex) of a byte range, as ffmpeg's framemd5 prints it.
std::string Md5Hex(const std::uint8_t* bytes, std::size_t size);
inline std::string Md5Hex(const std::vector<std::uint8_t>& bytes) { return Md5Hex(bytes.data(), bytes.size()); }

}  // namespace qivo_test
