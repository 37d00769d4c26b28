/*
 * Keeps copies of recently sent packets in one byte buffer used as a ring, with a matching ring of
 * Kept records. Add puts each packet, followed by zeroed libavcodec padding, behind the newest one
 * or at the front of the buffer. When neither fits, the buffer grows and the kept packets are
 * compacted into it. Trim then drops the packets no replay start needs. Indexes rise by one per
 * packet, so Delivered and WasDelivered find a packet at its index minus the oldest kept index.
 */
#include "PacketHistory.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <new>

namespace mfxsw {
namespace {

// Beyond this much compressed data without two keyframes far enough back (a stream without
// keyframes), the oldest packets go, and no replay can start there.
constexpr size_t kMaxBytes = size_t{256} << 20;

}  // namespace

PacketHistory::PacketHistory(size_t inFlight) : inFlight_(inFlight) {}

PacketHistory::Packet PacketHistory::operator[](size_t i) const {
    const Kept& kept = Entry(i);
    return Packet{bytes_.get() + kept.offset, kept.size, kept.pts, kept.index, kept.key};
}

size_t PacketHistory::Place(size_t bytes) {
    if (count_ > 0) {
        const size_t oldest = Entry(0).offset;
        const Kept& newest = Entry(count_ - 1);
        const size_t end = newest.offset + newest.size + AV_INPUT_BUFFER_PADDING_SIZE;
        // While unwrapped, the space after the newest packet is used first, then the space before
        // the oldest. Once wrapped, only the gap between newest and oldest is left.
        if (end > oldest) {  // the kept bytes do not wrap: room behind them, or before the oldest
            if (bytes <= capacity_ - end) return end;
            if (bytes < oldest) return 0;
        } else if (bytes < oldest - end) {
            return end;
        }
    } else if (bytes <= capacity_) {
        return 0;
    }
    // The buffer at least doubles. From empty, a 100-byte packet gives 1 MiB + 100.
    const size_t capacity = std::max(2 * capacity_, kept_ + bytes + (size_t{1} << 20));
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
    size_t at = 0;
    for (size_t i = 0; i < count_; ++i) {
        Kept& kept = Entry(i);
        std::memcpy(larger.get() + at, bytes_.get() + kept.offset, kept.size + AV_INPUT_BUFFER_PADDING_SIZE);
        kept.offset = at;
        at += kept.size + AV_INPUT_BUFFER_PADDING_SIZE;
    }
    bytes_ = std::move(larger);
    capacity_ = capacity;
    // The packets are compacted from offset 0, so the new packet goes right after them.
    return at;
}

int64_t PacketHistory::Add(const uint8_t* data, size_t size, int64_t pts, bool key) {
    const size_t padded = size + AV_INPUT_BUFFER_PADDING_SIZE;
    try {
        if (count_ == entries_.size()) {
            std::vector<Kept> grown(entries_.empty() ? 64 : 2 * entries_.size());
            for (size_t i = 0; i < count_; ++i) grown[i] = Entry(i);
            entries_ = std::move(grown);
            // The records were copied in order, so the ring now starts at slot 0.
            first_ = 0;
        }
        const size_t offset = Place(padded);
        std::memcpy(bytes_.get() + offset, data, size);
        std::memset(bytes_.get() + offset + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        Kept& kept = Entry(count_);
        kept = Kept{offset, size, pts, next_++, key, false};
        kept_ += padded;
        ++count_;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Trim();
    return Entry(count_ - 1).index;
}

void PacketHistory::DropOldest() {
    kept_ -= Entry(0).size + AV_INPUT_BUFFER_PADDING_SIZE;
    // A dropped packet's bytes need no freeing: Place measures free space from the new oldest
    // offset.
    first_ = (first_ + 1) % entries_.size();
    --count_;
    // Once anything is dropped, the history no longer starts with the stream itself.
    whole_ = false;
}

void PacketHistory::Trim() {
    const int64_t newest = Entry(count_ - 1).index;
    // The latest keyframe far enough back, then the one before it.
    int found = 0;
    size_t keep = 0;
    // Walks from newest to oldest. With inFlight 4, newest index 20 and keyframes at 18, 12 and 5:
    // 18 is too recent, 12 is the first found and 5 the second, so everything before 5 goes.
    for (size_t i = count_; i-- > 0;) {
        const Kept& p = Entry(i);
        if (!p.key || newest - p.index < static_cast<int64_t>(inFlight_)) continue;
        if (++found == 2) {
            keep = i;
            break;
        }
    }
    for (size_t i = 0; i < keep; ++i) DropOldest();
    while (kept_ > kMaxBytes && count_ > 1) DropOldest();
}

void PacketHistory::Delivered(int64_t index) {
    if (count_ == 0 || index < Entry(0).index) return;
    // Indexes are consecutive, so the distance from the oldest index is the ring position.
    const size_t at = static_cast<size_t>(index - Entry(0).index);
    if (at < count_) Entry(at).delivered = true;
}

bool PacketHistory::WasDelivered(int64_t index) const {
    // Packets dropped from the history lie before every start point: their pictures are out.
    if (count_ == 0 || index < Entry(0).index) return true;
    const size_t at = static_cast<size_t>(index - Entry(0).index);
    return at < count_ && Entry(at).delivered;
}

}  // namespace mfxsw
