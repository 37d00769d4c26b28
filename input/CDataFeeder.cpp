#include "input/CDataFeeder.h"

#include <algorithm>
#include <cstring>

namespace qivo {

CDataFeeder::~CDataFeeder() { ClearBlock(); }

int CDataFeeder::Start() {
    ForgetTimeMarks();
    readOffset_ = 0;
    return OpenSource();
}

int CDataFeeder::Stop() {
    int result = CloseSource();
    ClearBlock();
    ForgetTimeMarks();
    return result;
}

bool CDataFeeder::TakeTimeMark(TimeMark* mark) {
    if (marks_.Empty()) return false;
    *mark = marks_.Front();
    marks_.Pop();
    return true;
}

void CDataFeeder::NoteTimeMark(const TimeMark& mark) {
    if (keepMarks_) marks_.Push(mark);
}

int CDataFeeder::Read(void* destination, std::uint32_t size, std::uint32_t* delivered) {
    return ReadBytes(destination, size, delivered, false);
}

int CDataFeeder::ReadUnit(void* destination, std::uint32_t size, std::uint32_t* delivered, std::int64_t* pts) {
    *pts = kNoTimeStamp;
    const std::uint64_t start = readOffset_;
    // The marks of a block are noted when it is loaded; an empty block is loaded by a read.
    while (!marks_.Empty() && marks_.Front().offset <= start) {
        if (marks_.Front().offset == start) *pts = marks_.Front().pts;
        marks_.Pop();
    }
    const int result = ReadBytes(destination, size, delivered, true);
    if (*pts == kNoTimeStamp && !marks_.Empty() && marks_.Front().offset == start) {
        *pts = marks_.Front().pts;
        marks_.Pop();
    }
    return result;
}

int CDataFeeder::ReadBytes(void* destination, std::uint32_t size, std::uint32_t* delivered, bool oneUnit) {
    if (delivered) *delivered = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (size == 0 || blockLength_ == 0) return 0;
    }
    const std::uint64_t start = readOffset_;
    auto* out = static_cast<std::uint8_t*>(destination);
    while (size > 0) {
        // Marks come in stream order, and a block's marks are noted before it is published: the
        // first one beyond the start ends the unit.
        if (oneUnit) {
            for (std::size_t i = 0; i < marks_.Size(); ++i) {
                const TimeMark& mark = marks_[i];
                if (mark.offset <= start) continue;
                size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, mark.offset - readOffset_));
                break;
            }
            if (size == 0) break;
        }
        bool more;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (readPosition_ < blockLength_) {
                std::uint32_t n = std::min(size, blockLength_ - readPosition_);
                if (out) {
                    std::memcpy(out, block_ + readPosition_, n);
                    out += n;
                }
                readPosition_ += n;
                readOffset_ += n;
                if (delivered) *delivered += n;
                size -= n;
            }
            more = size > 0 && blockLength_ != 0;
        }
        // A source that cannot load another block has already emptied it or would leave this
        // loop spinning on a spent block; either way the stream has ended here.
        if (!more || !Refill()) break;
    }
    return 1;
}

void CDataFeeder::PublishBlock(const std::uint8_t* block, std::uint32_t length) {
    std::lock_guard<std::mutex> guard(lock_);
    PublishBlockLocked(block, length);
}

void CDataFeeder::PublishBlockLocked(const std::uint8_t* block, std::uint32_t length) {
    block_ = length ? block : nullptr;
    blockLength_ = block_ ? length : 0;
    readPosition_ = 0;
}

}  // namespace qivo
