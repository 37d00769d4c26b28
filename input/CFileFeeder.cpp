/*
 * Loads a file in blocks of at least kMinimumBlockSize bytes into one buffer it owns and publishes
 * each block through the base feeder. OpenSource allocates the buffer, opens the file, seeks to
 * the start position when one is set and publishes the first block. Refill reuses that same buffer
 * for every later block, and CloseSource releases the file and the buffer together.
 */
#include "input/CFileFeeder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "common/FileAccess.h"

namespace qivo {

CFileFeeder::~CFileFeeder() {
    file_.Close();
    buffer_.reset();
    ClearBlock();
}

void CFileFeeder::ClearName() { fileName_.reset(); }

void CFileFeeder::SetFileName(const char* name) {
    ClearName();
    startPosition_ = 0;
    if (name) fileName_ = name;
}

std::uint32_t CFileFeeder::EffectiveBlockSize() const {
    // Compared as unsigned, so a request of 100 becomes 4096 while 65536 stays 65536.
    return std::max(static_cast<std::uint32_t>(blockSize_), kMinimumBlockSize);
}

int CFileFeeder::OpenSource() {
    if (!fileName_) return 0;
    bufferSize_ = EffectiveBlockSize();
    buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
    if (!buffer_) return 0;
    file_ = OpenInputStream(*fileName_);
    if (!file_.Valid()) return 0;
    // A start position outside the signed seek range, or a seek that lands anywhere else, fails
    // the open instead of reading from the wrong byte.
    if (startPosition_ != 0 && (startPosition_ > static_cast<std::uint64_t>(INT64_MAX) ||
                                file_.Seek(static_cast<std::int64_t>(startPosition_), SEEK_SET) !=
                                    static_cast<std::int64_t>(startPosition_)))
        return 0;
    return Refill();
}

int CFileFeeder::Refill() {
    if (!file_.Valid()) return 0;
    // A read error and the end of the stream look alike: both leave an empty block.
    std::int64_t n = file_.Read(buffer_.get(), bufferSize_);
    // The new bytes overwrite the previous block in the same buffer, so the old block is gone once
    // this is published.
    PublishBlock(buffer_.get(), n > 0 ? static_cast<std::uint32_t>(n) : 0);
    return 1;
}

int CFileFeeder::CloseSource() {
    file_.Close();
    buffer_.reset();
    bufferSize_ = 0;
    ClearBlock();
    return 1;
}

}  // namespace qivo
