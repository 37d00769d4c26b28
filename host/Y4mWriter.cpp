/*
 * Builds a YUV4MPEG2 header from a Y4mFormat and writes each picture after its own FRAME line. The
 * header is written together with the first picture, so a writer that never receives a picture
 * writes nothing at all.
 */
#include "host/Y4mWriter.h"

#include "host/HostError.h"

namespace host {

std::string Y4mWriter::Header(const Y4mFormat& format) {
    const char* interlace = format.fieldType == 1 ? "It" : format.fieldType == 2 ? "Ib" : "Ip";
    // For 1920x1080 at 30000:1001 with fieldType 0, aspect 1:1 and limited range, this gives
    // "YUV4MPEG2 W1920 H1080 F30000:1001 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2".
    std::string header = "YUV4MPEG2 W" + std::to_string(format.width) + " H" + std::to_string(format.height) +
                         " F" + std::to_string(format.rateNumerator) + ":" + std::to_string(format.rateDenominator) +
                         " " + interlace + " A" + std::to_string(format.parNum) + ":" +
                         std::to_string(format.parDen);
    header += format.fullRange ? " C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL" : " C420mpeg2 XYSCSS=420MPEG2";
    return header + "\n";
}

void Y4mWriter::WriteFrame(const Picture& picture) {
    if (picture.Width() != format_.width || picture.Height() != format_.height) {
        throw HostError("picture of " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) +
                        " in a stream of " + std::to_string(format_.width) + "x" + std::to_string(format_.height));
    }
    if (frames_ == 0) {
        const std::string header = Header(format_);
        out_.Write(header.data(), header.size());
    }
    static constexpr char kFrame[] = "FRAME\n";
    // sizeof counts the literal's terminator, so minus one writes only the six marker bytes.
    out_.Write(kFrame, sizeof kFrame - 1);
    out_.Write(picture.Bytes(), picture.Size());
    ++frames_;
}

}  // namespace host
