#include "source/ReadRawFrame.h"

#include <algorithm>
#include <limits>

#include "source/SpreadRows.h"

namespace qivo {
namespace {

// A plane of the file as it is read into a host plane.
struct PlaneRead {
    PitchedPlane target;
    std::int64_t bytes;     // stored in the file
    std::int32_t rowBytes;  // of one row, before spreading
    std::int32_t rows;

    // The bytes read land packed at the start of the plane and then move to their rows; both
    // must stay inside the rows the host's pitch gives the plane.
    bool Fits() const {
        return target.pitch >= rowBytes && bytes <= static_cast<std::int64_t>(target.pitch) * rows;
    }
};

// Reads the plane at a file offset into the host's plane and spreads the rows it got. The
// bytes read, or -1 when nothing could be read at that offset (and nothing was written).
std::int64_t ReadPlane(platform::NativeHandle file, std::int64_t offset, const PlaneRead& plane) {
    const std::int64_t done = platform::ReadFullAt(file, plane.target.data, static_cast<std::size_t>(plane.bytes), offset);
    if (done < 0) return -1;
    if (plane.rowBytes > 0) {
        // Rows the file did not reach keep what the plane held; a row cut short is moved whole.
        const std::int64_t rowsRead = std::min<std::int64_t>((done + plane.rowBytes - 1) / plane.rowBytes, plane.rows);
        SpreadRows(plane.target.data, plane.target.data, plane.target.pitch, 1, plane.rowBytes,
                   static_cast<std::int32_t>(rowsRead));
    }
    return done;
}

}  // namespace

bool ReadRawFrame(platform::NativeHandle file, std::int32_t width, std::int32_t height, std::int32_t frameNumber,
                          PitchedPlane y, PitchedPlane cb, PitchedPlane cr) {
    if (width <= 0 || height <= 0 || frameNumber < 0) return false;
    // In 64 bits: a large picture must not wrap its own size.
    const std::int64_t lumaSize = static_cast<std::int64_t>(width) * height;
    const std::int64_t chromaSize = lumaSize / 4;
    const std::int64_t frameSize = lumaSize + 2 * chromaSize;
    if (frameNumber > std::numeric_limits<std::int64_t>::max() / frameSize) return false;
    const std::int64_t offset = frameSize * frameNumber;

    const PlaneRead luma{y, lumaSize, width, height};
    const PlaneRead blue{cb, chromaSize, width / 2, height / 2};
    const PlaneRead red{cr, chromaSize, width / 2, height / 2};
    if (!luma.Fits() || !blue.Fits() || !red.Fits()) return false;

    // The luma read is the one that finds out whether the file can be read at that place; the
    // chroma reads that follow it are not examined.
    if (ReadPlane(file, offset, luma) < 0) return false;
    ReadPlane(file, offset + lumaSize, blue);
    ReadPlane(file, offset + lumaSize + chromaSize, red);
    return true;
}

}  // namespace qivo
