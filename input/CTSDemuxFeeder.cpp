#include "input/CTSDemuxFeeder.h"

#include <cstring>

namespace qivo {

namespace {
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint32_t kM2tsPrefix = 4;

// The demultiplexer's parse errors, in words.
const char* ParseErrorText(int code) {
    switch (code) {
        case -1: return "no sync byte";
        case -2: return "transport error indicator set";
        case -3: return "adaptation field longer than the packet";
        case -4: case -5: case -6: case -7: case -8: case -9: return "broken table section";
        case -19: return "PES packet without a start code";
        default: return "broken program table";
    }
}
}  // namespace

CTSDemuxFeeder::~CTSDemuxFeeder() {
    demuxer_.reset();
    fileReader_.Close();
    ClearBlock();
}

void CTSDemuxFeeder::SetTsStream(const char* name, std::uint8_t streamType) {
    SetFileName(name);
    wantedType_ = streamType;
}

int CTSDemuxFeeder::OpenSource() {
    if (!FileName()) return 0;
    demuxer_ = std::make_unique<TsDemuxer>(this, BlockSize(), wantedType_);
    packetSize_ = 0;
    packetsRead_ = 0;
    endReason_.clear();
    if (!fileReader_.Open(*FileName(), BlockSize())) return 0;
    return Refill();
}

int CTSDemuxFeeder::Refill() {
    if (!demuxer_) return 0;
    published_ = false;
    ClearBlock();
    while (!published_) {
        if (packetSize_ != 0) {
            if (fileReader_.Read(packet_.data(), packetSize_) < packetSize_) break;
        } else {
            if (fileReader_.Read(packet_.data(), TsDemuxer::kPacketSize) < TsDemuxer::kPacketSize) break;
            bool first = packet_[0] == kSyncByte;
            bool fifth = packet_[kM2tsPrefix] == kSyncByte;
            if (first && !fifth) {
                packetSize_ = TsDemuxer::kPacketSize;
                demuxer_->SetMode192(false);
            } else if (!first && fifth) {
                if (fileReader_.Read(packet_.data() + TsDemuxer::kPacketSize, kM2tsPrefix) < kM2tsPrefix) break;
                packetSize_ = TsDemuxer::kPacketSize + kM2tsPrefix;
                demuxer_->SetMode192(true);
            } else {
                endReason_ = "Transport stream " + *FileName() + ": neither 188- nor 192-byte packets.";
                return 0;
            }
        }
        // Damage ends the stream at this packet; there is no resynchronisation.
        if (const int error = demuxer_->ParsePacket(packet_.data()); error != 0) {
            endReason_ = "Transport stream " + *FileName() + ": packet " + std::to_string(packetsRead_) + " at byte " +
                         std::to_string(packetsRead_ * packetSize_) + " is damaged (" + ParseErrorText(error) +
                         "); the stream ends there.";
            return 0;
        }
        ++packetsRead_;
    }
    if (!published_) demuxer_->Flush();
    return 1;
}

int CTSDemuxFeeder::CloseSource() {
    if (!demuxer_) return 0;
    fileReader_.Close();
    countedFrames = demuxer_->CountedFrames();
    demuxer_.reset();
    std::lock_guard<std::mutex> guard(Lock());
    PublishBlockLocked(nullptr, 0);
    std::vector<std::uint8_t>().swap(payloadBlock_);
    return 1;
}

void CTSDemuxFeeder::PutPayload(const std::uint8_t* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> guard(Lock());
    payloadBlock_.resize(count ? count : 1);
    if (bytes && count)
        std::memcpy(payloadBlock_.data(), bytes, count);
    else
        std::memset(payloadBlock_.data(), 0, payloadBlock_.size());
    PublishBlockLocked(payloadBlock_.data(), count);
    published_ = true;
}

}  // namespace qivo
