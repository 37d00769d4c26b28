#pragma once
// Debian's ffmpeg decoding through its own Media SDK decoders (h264_qsv, mpeg2_qsv, vc1_qsv,
// mjpeg_qsv) and Debian's dispatcher on our runtime: an SDK application we did not write.
//
// What it takes to run them on a machine without a GPU or VA device (found by trying, with
// Debian 12's ffmpeg 5.1 and its dispatcher):
// - The runtime is preloaded; the dispatcher's dlopen of libmfx-gen.so.1.2 then finds it by
//   its soname. No device option helps: `-init_hw_device qsv=...` (any child device or
//   implementation), `-qsv_device` and `-hwaccel qsv` all stop at "Device creation failed",
//   because ffmpeg always derives its QSV device from a VAAPI device. So none is given, and
//   the decoder opens a session of its own.
// - That session's first attempt initialises (MFXInit reaches the runtime), then fails to make
//   a VAAPI device for it ("Failed to create a VAAPI device", "Error decoding header"), and
//   ffmpeg drops the packet it was decoding. From the second packet on it goes on with the
//   session it has, which decodes into system memory. So the input given to it starts with its
//   first packet twice (a copy written beside the fixtures), and every picture gets decoded.
// - ffmpeg marks a packet complete (MFX_BITSTREAM_COMPLETE_FRAME) when its demuxer calls the
//   stream progressive; takes "more data" to mean the whole packet was taken (what was not
//   taken is dropped); and drains with a null bitstream at the end of the input.
// - It labels the range of its pictures from the video signal information DecodeHeader
//   returns: JPEG pictures must be reported full range to come out as yuvj420p unchanged.
// - In the sanitized build the runtime needs the sanitizer's runtime loaded before it; it is
//   preloaded first, with leak checking off for ffmpeg's own allocations.
#include <mfxvideo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mfxsw_test {

class FfmpegSdkClient {
public:
    struct Result {
        int exitStatus = -1;
        std::vector<std::string> md5;  // FrameMd5: one per picture
        std::vector<uint8_t> bytes;    // RawVideo: every picture, concatenated
        std::string log;               // ffmpeg's messages
    };

    // ffmpeg's SDK decoder for the codec.
    static const char* DecoderFor(mfxU32 codec);

    // `ffmpeg -c:v DECODER -i FILE -fps_mode passthrough -f framemd5 -pix_fmt PIXFMT -`.
    static Result FrameMd5(const std::string& path, mfxU32 codec, const std::string& pixFmt);
    // `ffmpeg -c:v DECODER -i FILE -fps_mode passthrough -f rawvideo -pix_fmt PIXFMT -`.
    static Result RawVideo(const std::string& path, mfxU32 codec, const std::string& pixFmt);

private:
    static Result Run(const std::string& path, mfxU32 codec, const std::string& output);
    // A copy of the file that starts with its first packet twice.
    static std::string FirstPacketTwice(const std::string& path);
};

}  // namespace mfxsw_test
