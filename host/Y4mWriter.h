#pragma once
// Writes pictures as a YUV4MPEG2 stream, the form ffmpeg, ffplay and most video tools read from
// a pipe.
//
// Colour tags: the plug-in hands pictures over without conversion, so the tag says what the
// samples already are. JPEG pictures are full range with centred chroma: "C420jpeg" with
// "XCOLORRANGE=FULL" (ffmpeg reads C420jpeg alone as limited range). Everything else (MPEG-2,
// H.264, VC-1, raw YV12 files) is taken as limited range with chroma sited left, as MPEG-2 and
// H.264 place it: "C420mpeg2". Both read back as ffmpeg's planar 4:2:0 without any conversion.

#include <cstdint>
#include <string>

#include "host/OutputFile.h"
#include "host/Picture.h"

namespace host {

struct Y4mFormat {
    std::int32_t width = 0, height = 0;
    std::int32_t rateNumerator = 0, rateDenominator = 0;
    std::int32_t fieldType = 0;  // 0 progressive, 1 top field first, 2 bottom field first
    std::int32_t parNum = 0, parDen = 0;
    bool fullRange = false;
};

class Y4mWriter {
public:
    Y4mWriter(OutputFile& out, const Y4mFormat& format) : out_(out), format_(format) {}

    // The stream header line, with its line end.
    static std::string Header(const Y4mFormat& format);

    // The header goes out before the first picture. Throws HostError when the picture is not of
    // the stream's size or cannot be written.
    void WriteFrame(const Picture& picture);
    std::int64_t FramesWritten() const { return frames_; }

private:
    OutputFile& out_;
    Y4mFormat format_;
    std::int64_t frames_ = 0;
};

}  // namespace host
