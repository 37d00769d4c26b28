#pragma once
// The packets a threaded decoder was sent lately, from a keyframe early enough that a decoder
// started there on one thread can take over without losing a picture not yet delivered.
// libavcodec's threads conceal damage differently from run to run (a picture is read by the
// next frame thread before its concealment is done; slice threads mark damage in the order they
// meet it); a decoder that meets damage hands its work to a one-thread decoder, which is sent
// these packets again and delivers only the pictures the first one had not delivered yet.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mfxsw {

class PacketHistory {
public:
    struct Packet {
        const uint8_t* data = nullptr;  // followed by libavcodec's padding; valid until the next Add
        size_t size = 0;
        int64_t pts = 0;
        int64_t index = 0;
        bool key = false;
    };

    // `inFlight`: the most packets a decoder may take before it gives the picture of the first.
    explicit PacketHistory(size_t inFlight);

    // Keeps a copy of a packet about to be sent; its index identifies it (the packet's tag, which
    // libavcodec hands back with its picture). -1 when memory runs out.
    int64_t Add(const uint8_t* data, size_t size, int64_t pts, bool key);
    // The picture of packet `index` was delivered.
    void Delivered(int64_t index);
    bool WasDelivered(int64_t index) const;
    // Whether decoding can start again with the kept packets: they start at a keyframe, or
    // with the stream itself (nothing was dropped yet).
    bool CanReplay() const { return whole_ || (count_ > 0 && Entry(0).key); }
    // The kept packets, oldest first.
    size_t Size() const { return count_; }
    Packet operator[](size_t i) const;

private:
    struct Kept {
        size_t offset = 0;  // in bytes_
        size_t size = 0;
        int64_t pts = 0;
        int64_t index = 0;
        bool key = false;
        bool delivered = false;
    };
    const Kept& Entry(size_t i) const { return entries_[(first_ + i) % entries_.size()]; }
    Kept& Entry(size_t i) { return entries_[(first_ + i) % entries_.size()]; }
    // Where `bytes` more fit behind the newest packet, moving everything into a larger buffer
    // when they do not.
    size_t Place(size_t bytes);
    // Drops what no start point needs: everything before the second-to-last keyframe that lies
    // at least inFlight_ packets back. The one before that point's own leading pictures are the
    // ones a fresh decoder cannot rebuild, and by then they have been delivered.
    void Trim();
    void DropOldest();

    size_t inFlight_;
    // Both are rings that only grow: once they hold what a stream keeps at a time, a stream in
    // progress allocates nothing.
    std::vector<Kept> entries_;
    size_t first_ = 0;
    size_t count_ = 0;
    // Not zeroed when it grows: every byte a packet uses is written when it is kept, and
    // zeroing megabytes that are about to be overwritten cost an open a noticeable part of its
    // time.
    std::unique_ptr<uint8_t[]> bytes_;
    size_t capacity_ = 0;
    size_t kept_ = 0;  // bytes of the kept packets, padding included
    int64_t next_ = 0;
    bool whole_ = true;
};

}  // namespace mfxsw
