/*
 * Serves a RIFF file or named pipe forward through one buffer of the feeder's block size, with
 * position_ counting every byte handed out or passed over. Read refills the buffer, or reads
 * straight into the caller's memory when at least a whole buffer is still wanted. Skip and Back
 * first move within the buffered bytes. Beyond those, a file of known size is positioned, while
 * Skip reads a pipe on and discards what it reads.
 */
#include "input/RiffReader.h"


#include <algorithm>
#include <cstring>

#include "common/FileAccess.h"
#include "input/CDataFeeder.h"

namespace qivo {
namespace {
constexpr std::size_t kBufferSize = CDataFeeder::kBlockSize;
}  // namespace

bool RiffReader::Open(const std::string& path) {
    Close();
    file_ = OpenInputStream(path);
    if (!file_.Valid()) return false;
    buffer_ = std::make_unique<std::uint8_t[]>(kBufferSize);
    // A negative size leaves size_ empty, which makes Skip read on and Back refuse to leave the
    // buffer.
    if (const std::int64_t size = file_.Size(); size >= 0) size_ = static_cast<std::uint64_t>(size);
    return true;
}

void RiffReader::Close() {
    file_.Close();
    buffer_.reset();
    fill_ = next_ = 0;
    position_ = 0;
    size_.reset();
}

std::size_t RiffReader::Read(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (next_ == fill_) {
            if (!file_.Valid()) break;
            // Large reads go straight to the caller: a picture is not copied twice.
            if (count - done >= kBufferSize) {
                const std::int64_t n = file_.Read(destination + done, count - done);
                if (n <= 0) break;
                fill_ = next_ = 0;  // the buffer no longer holds the bytes before the position
                done += static_cast<std::size_t>(n);
                position_ += static_cast<std::uint64_t>(n);
                continue;
            }
            const std::int64_t n = file_.Read(buffer_.get(), kBufferSize);
            next_ = 0;
            fill_ = n > 0 ? static_cast<std::size_t>(n) : 0;
            if (fill_ == 0) break;
        }
        // Copies what the buffer still holds, at most what the caller still wants; a larger
        // request takes further refills.
        const std::size_t n = std::min(count - done, fill_ - next_);
        std::memcpy(destination + done, buffer_.get() + next_, n);
        next_ += n;
        done += n;
        position_ += n;
    }
    return done;
}

bool RiffReader::Skip(std::uint64_t count) {
    // Example: fill_ 100 and next_ 40 leave 60 bytes buffered, so a skip of 50 only moves next_ to
    // 90.
    const std::uint64_t buffered = fill_ - next_;
    if (count <= buffered) {
        next_ += static_cast<std::size_t>(count);
        position_ += count;
        return true;
    }
    if (size_) {
        // A regular file is positioned; what lies beyond its end is not there.
        const std::uint64_t target = position_ + count;
        fill_ = next_ = 0;
        if (target > *size_ || target > static_cast<std::uint64_t>(INT64_MAX) ||
            file_.Seek(static_cast<std::int64_t>(target), SEEK_SET) != static_cast<std::int64_t>(target)) {
            // After a failed seek, or a target past the end, the file is put back at the target or
            // at the end, whichever is nearer, so Position still matches the file.
            position_ = std::min(target, *size_);
            file_.Seek(static_cast<std::int64_t>(position_), SEEK_SET);
            return false;
        }
        position_ = target;
        return true;
    }
    // Without a size the input can only be read, so the bytes are read into scrap and dropped,
    // 4,096 at a time; a short read means the end came first.
    std::uint8_t scrap[4096];
    while (count > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scrap));
        const std::size_t got = Read(scrap, want);
        count -= got;
        if (got < want) return false;
    }
    return true;
}

bool RiffReader::Back(std::uint64_t count) {
    // Only bytes before next_ are still buffered: with next_ 40, stepping back 30 leaves next_ at
    // 10. Anything further needs a file of known size.
    if (count <= next_) {
        next_ -= static_cast<std::size_t>(count);
        position_ -= count;
        return true;
    }
    if (!size_ || count > position_) return false;
    fill_ = next_ = 0;
    position_ -= count;
    return file_.Seek(static_cast<std::int64_t>(position_), SEEK_SET) == static_cast<std::int64_t>(position_);
}

}  // namespace qivo
