#pragma once
// The packets a frame-threaded decoder was sent lately, from a keyframe early enough that a
// decoder started there on one thread can take over without losing a picture not yet
// delivered. libavcodec's frame threads conceal damage differently from run to run (a picture
// is read by the next thread before its concealment is done); a decoder that meets damage
// hands its work to a one-thread decoder, which sends these packets again and delivers only the
// pictures the first one had not delivered yet.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace mfxsw {

class PacketHistory {
public:
    struct Packet {
        std::vector<uint8_t> bytes;  // padded as libavcodec reads packets
        int64_t pts = 0;
        int64_t index = 0;
        bool key = false;
        bool delivered = false;
    };

    // `inFlight`: the most packets a decoder may take before it gives the picture of the first.
    explicit PacketHistory(size_t inFlight);

    // Keeps a copy of a packet about to be sent; its index identifies it (libavcodec hands a
    // packet's position back with its picture). -1 when memory runs out.
    int64_t Add(const uint8_t* data, size_t size, int64_t pts, bool key);
    // The picture of packet `index` was delivered.
    void Delivered(int64_t index);
    bool WasDelivered(int64_t index) const;
    // Whether decoding can start again with the kept packets: they start at a keyframe, or
    // with the stream itself (nothing was dropped yet).
    bool CanReplay() const { return whole_ || (!packets_.empty() && packets_.front().key); }
    const std::deque<Packet>& Packets() const { return packets_; }
    size_t Bytes() const { return bytes_; }

private:
    // Drops what no start point needs: everything before the second-to-last keyframe that lies
    // at least inFlight_ packets back. The one before that point's own leading pictures are the
    // ones a fresh decoder cannot rebuild, and by then they have been delivered.
    void Trim();

    size_t inFlight_;
    std::deque<Packet> packets_;
    std::vector<std::vector<uint8_t>> spare_;  // byte buffers of dropped packets, reused
    size_t bytes_ = 0;
    int64_t next_ = 0;
    bool whole_ = true;
};

}  // namespace mfxsw
