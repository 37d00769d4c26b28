/*
 * Gathers payload bytes into one block and passes each full block to a PayloadSink. It counts
 * every byte written, so that a unit's time mark carries the offset where its payload starts.
 * Attach must come first; Flush hands over the remainder and detaches.
 */
#include "input/PayloadOutput.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "input/CFileFeeder.h"

namespace qivo {

bool PayloadOutput::Attach(PayloadSink* target, std::int32_t blockSize) {
    target_ = target;
    fill_ = 0;
    written_ = 0;
    std::uint32_t size = std::max(static_cast<std::uint32_t>(blockSize), CFileFeeder::kMinimumBlockSize);
    for (;;) {
        buffer_.reset(new (std::nothrow) std::uint8_t[size]);
        // On allocation failure the size is halved until it would fall to 1024 or below: from 8192
        // it tries 4096, then 2048, then gives up.
        if (buffer_ || size / 2 <= 1024) break;
        size /= 2;
    }
    size_ = buffer_ ? static_cast<std::int32_t>(size) : 0;
    return buffer_ != nullptr;
}

bool PayloadOutput::Write(const std::uint8_t* bytes, std::uint32_t count) {
    if (!target_ || !buffer_) return false;
    written_ += count;
    while (count > 0) {
        // A full block goes out only when more bytes arrive, so the last block waits for Flush.
        if (fill_ == size_) {
            target_->PutPayload(buffer_.get(), static_cast<std::uint32_t>(fill_));
            fill_ = 0;
        }
        std::uint32_t n = std::min(count, static_cast<std::uint32_t>(size_ - fill_));
        std::memcpy(buffer_.get() + fill_, bytes, n);
        fill_ += static_cast<std::int32_t>(n);
        bytes += n;
        count -= n;
    }
    return true;
}

void PayloadOutput::MarkUnit(std::int64_t pts, std::uint64_t filePosition) {
    if (target_) target_->MarkUnit(TimeMark{written_, pts, filePosition});
}

void PayloadOutput::Flush() {
    if (target_ && buffer_ && fill_ > 0) target_->PutPayload(buffer_.get(), static_cast<std::uint32_t>(fill_));
    target_ = nullptr;
    buffer_.reset();
    size_ = 0;
    fill_ = 0;
}

}  // namespace qivo
