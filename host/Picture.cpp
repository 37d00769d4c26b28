/*
 * Copies the three planes of a FrameBuffer into one packed byte vector, dropping the padding at
 * the end of each row.
 */
#include "host/Picture.h"

#include <cstring>

namespace host {

void Picture::CopyFrom(const FrameBuffer& frame) {
    width_ = frame.Width();
    height_ = frame.Height();
    std::size_t size = 0;
    for (int plane = 0; plane < 3; ++plane) {
        // Only RowBytes of each row counts, not the pitch: a plane of 1920 row bytes, pitch 2048
        // and 1080 rows adds 2,073,600 bytes.
        size += static_cast<std::size_t>(frame.RowBytes(plane)) * static_cast<std::size_t>(frame.Rows(plane));
    }
    bytes_.resize(size);
    std::uint8_t* out = bytes_.data();
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t row = static_cast<std::size_t>(frame.RowBytes(plane));
        const char* in = frame.Plane(plane);
        for (std::int32_t r = 0; r < frame.Rows(plane); ++r) {
            // Each source row starts Pitch bytes after the previous one, and only its first
            // RowBytes are copied.
            std::memcpy(out, in + static_cast<std::size_t>(r) * frame.Pitch(plane), row);
            out += row;
        }
    }
}

}  // namespace host
