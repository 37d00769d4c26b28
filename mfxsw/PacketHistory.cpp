#include "PacketHistory.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <new>

namespace mfxsw {
namespace {

// Beyond this much compressed data without two keyframes far enough back (a stream without
// keyframes), the history is given up: the oldest packets go, and no replay can start there.
constexpr size_t kMaxBytes = size_t{256} << 20;

}  // namespace

PacketHistory::PacketHistory(size_t inFlight) : inFlight_(inFlight) {}

int64_t PacketHistory::Add(const uint8_t* data, size_t size, int64_t pts, bool key) {
    Packet packet;
    try {
        if (!spare_.empty()) {
            packet.bytes = std::move(spare_.back());
            spare_.pop_back();
        }
        packet.bytes.assign(data, data + size);
        packet.bytes.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet.pts = pts;
        packet.index = next_++;
        packet.key = key;
        bytes_ += packet.bytes.size();
        packets_.push_back(std::move(packet));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    Trim();
    return packets_.back().index;
}

void PacketHistory::Trim() {
    const int64_t newest = packets_.back().index;
    // The latest keyframe far enough back, then the one before it.
    int found = 0;
    size_t keep = 0;
    for (size_t i = packets_.size(); i-- > 0;) {
        const Packet& p = packets_[i];
        if (!p.key || newest - p.index < static_cast<int64_t>(inFlight_)) continue;
        if (++found == 2) {
            keep = i;
            break;
        }
    }
    auto drop = [this] {
        bytes_ -= packets_.front().bytes.size();
        if (spare_.size() < 8) spare_.push_back(std::move(packets_.front().bytes));
        packets_.pop_front();
        whole_ = false;
    };
    for (size_t i = 0; i < keep; ++i) drop();
    while (bytes_ > kMaxBytes && packets_.size() > 1) drop();
}

void PacketHistory::Delivered(int64_t index) {
    if (packets_.empty() || index < packets_.front().index) return;
    const size_t at = static_cast<size_t>(index - packets_.front().index);
    if (at < packets_.size()) packets_[at].delivered = true;
}

bool PacketHistory::WasDelivered(int64_t index) const {
    // Packets dropped from the history lie before every start point: their pictures are out.
    if (packets_.empty() || index < packets_.front().index) return true;
    const size_t at = static_cast<size_t>(index - packets_.front().index);
    return at < packets_.size() && packets_[at].delivered;
}

}  // namespace mfxsw
