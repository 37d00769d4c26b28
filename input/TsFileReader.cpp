/*
 * Opens a transport stream file with a buffer sized from the requested block size. Read refills
 * that buffer with whole reads and copies from it, and Seek empties it so that the next Read fills
 * from the new byte.
 */
#include "input/TsFileReader.h"


#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/FileAccess.h"
#include "input/CFileFeeder.h"

namespace qivo {

bool TsFileReader::Open(const std::string& path, std::int32_t blockSize) {
    Close();
    file_ = OpenInputStream(path);
    if (!file_.Valid()) return false;
    // The block size is raised to the feeder's minimum before any allocation is tried.
    std::uint32_t size = std::max(static_cast<std::uint32_t>(blockSize), CFileFeeder::kMinimumBlockSize);
    for (;;) {
        buffer_.reset(new (std::nothrow) std::uint8_t[size]);
        // Example: if 2,048 bytes cannot be had, 1,024 is not tried and Open returns false, so the
        // smallest buffer tried is above 1,024 bytes.
        if (buffer_ || size / 2 <= 1024) break;
        size /= 2;
    }
    if (!buffer_) return false;
    bufferSize_ = static_cast<std::int32_t>(size);
    return true;
}

std::uint32_t TsFileReader::Read(std::uint8_t* destination, std::uint32_t count) {
    std::uint32_t done = 0;
    while (done < count) {
        if (position_ == fill_) {
            if (!file_.Valid() || !buffer_) break;
            std::int64_t n = file_.Read(buffer_.get(), static_cast<std::size_t>(bufferSize_));
            position_ = 0;
            fill_ = n > 0 ? static_cast<std::uint32_t>(n) : 0;
            if (fill_ == 0) break;
        }
        std::uint32_t n = std::min(count - done, fill_ - position_);
        std::memcpy(destination + done, buffer_.get() + position_, n);
        position_ += n;
        done += n;
    }
    return done;
}

// The buffer is dropped even when positioning fails, so nothing from the old position is read
// afterwards.
bool TsFileReader::Seek(std::uint64_t position) {
    fill_ = 0;
    position_ = 0;
    return file_.Valid() && position <= static_cast<std::uint64_t>(INT64_MAX) &&
           file_.Seek(static_cast<std::int64_t>(position), SEEK_SET) == static_cast<std::int64_t>(position);
}

void TsFileReader::Close() {
    file_.Close();
    buffer_.reset();
    bufferSize_ = 0;
    fill_ = 0;
    position_ = 0;
}

}  // namespace qivo
