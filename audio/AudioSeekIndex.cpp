/*
 * Entries sit in an append-only vector, and the cursor placed_ splits those whose sample frame is
 * set from those still waiting; Place only moves the cursor forward, and Find searches only the
 * placed prefix.
 */
#include "audio/AudioSeekIndex.h"

#include <algorithm>
#include <limits>

namespace qivo {

void AudioSeekIndex::Clear() {
    entries_.clear();
    placed_ = 0;
}

void AudioSeekIndex::Add(const TimeMark& mark) { entries_.push_back(Entry{mark, kUnknown}); }

void AudioSeekIndex::Place(std::uint64_t offset, std::int64_t position) {
    // Stops at the first entry past offset, so entries are placed in stream order; with offsets
    // 100 and 900, Place(500, 48000) sets only the first.
    for (; placed_ < entries_.size() && entries_[placed_].mark.offset <= offset; ++placed_)
        entries_[placed_].position = position;
}

std::uint64_t AudioSeekIndex::OffsetOf(std::size_t i) const {
    return i < entries_.size() ? entries_[i].mark.offset : std::numeric_limits<std::uint64_t>::max();
}

std::size_t AudioSeekIndex::Find(std::int64_t position) const {
    const auto placed = entries_.begin() + static_cast<std::ptrdiff_t>(placed_);
    const auto after = std::upper_bound(entries_.begin(), placed, position,
                                        [](std::int64_t p, const Entry& entry) { return p < entry.position; });
    return after == entries_.begin() ? kNone : static_cast<std::size_t>(after - entries_.begin() - 1);
}

}  // namespace qivo
