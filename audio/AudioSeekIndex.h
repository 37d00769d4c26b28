#pragma once
// Where a compressed audio stream can be taken up again: units of the stream (PES packets), a
// few per second, each with the sample frame at which the samples of the frames that start in
// it or after it begin. Entries are added in stream order as the decoding passes their units,
// and their sample frames become known in the same order, once every sample before them has
// been delivered.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/TimeMark.h"

namespace qivo {

class AudioSeekIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr std::int64_t kUnknown = -1;

    struct Entry {
        TimeMark mark;
        std::int64_t position = kUnknown;
    };

    void Clear();
    void Add(const TimeMark& mark);
    // Every entry whose unit starts at or before this byte of the stream and whose sample frame
    // is not known yet begins at this sample frame.
    void Place(std::uint64_t offset, std::int64_t position);

    std::size_t Size() const { return entries_.size(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }
    // Byte of the stream where entry i's unit starts; beyond the last entry, the end of all.
    std::uint64_t OffsetOf(std::size_t i) const;
    // The last entry with a known sample frame at or before position; kNone when there is none.
    std::size_t Find(std::int64_t position) const;

private:
    std::vector<Entry> entries_;
    // Entries before this one know their sample frames.
    std::size_t placed_ = 0;
};

}  // namespace qivo
