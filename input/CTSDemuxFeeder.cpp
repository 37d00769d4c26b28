/*
 * Reads a transport stream packet by packet and hands each packet to a TsDemuxer, which selects
 * the stream by type or by PID. Payload reaches PutPayload, which publishes it as the block and
 * sets published_. OpenAt resets the per-run state and opens the file, seeking when the start
 * position is not 0. Refill parses packets until a block is published and flushes the demuxer at
 * the end of the input. ParseNextPacket detects 188- or 192-byte packets, recovers after a lost
 * sync byte and counts damage. ScanProgram uses the same path only to find the program map.
 */
#include "input/CTSDemuxFeeder.h"

#include <algorithm>
#include <cstring>

namespace qivo {

namespace {
constexpr std::uint8_t kSyncByte = 0x47;
constexpr std::uint32_t kM2tsPrefix = 4;
// How many packets after a lost sync the selected stream's continuity gap is taken to be the
// same damage.
constexpr std::int64_t kSyncGapPackets = 256;

}  // namespace

CTSDemuxFeeder::~CTSDemuxFeeder() {
    demuxer_.reset();
    fileReader_.Close();
    ClearBlock();
}

void CTSDemuxFeeder::SetTsStream(const char* name, std::uint8_t streamType) {
    SetFileName(name);
    wantedType_ = streamType;
    // Selection by stream type and selection by PID exclude each other, and each one drops any
    // start inside the file.
    wantedPid_.reset();
    startInside_.reset();
}

void CTSDemuxFeeder::SetTsPid(const std::string& name, std::uint16_t pid) {
    SetFileName(name);
    wantedType_ = TsStream::kNoType;
    wantedPid_ = pid;
    startInside_.reset();
}

bool CTSDemuxFeeder::OpenAt(std::uint64_t position) {
    if (!FileName()) return false;
    demuxer_ = std::make_unique<TsDemuxer>(this, BlockSize(), wantedType_);
    if (wantedPid_) demuxer_->SelectPid(*wantedPid_);
    // Inside the file the packet size is the one the start of the file showed: a 4-byte
    // prefix may hold 0x47 anywhere.
    packetSize_ = position != 0 ? detectedPacketSize_ : 0;
    demuxer_->SetMode192(packetSize_ == TsDemuxer::kPacketSize + kM2tsPrefix);
    packetsRead_ = 0;
    startPosition_ = position;
    position_ = position;
    damageCount_ = 0;
    syncLostUntil_ = 0;
    firstDamage_.clear();
    endReason_.clear();
    if (!fileReader_.Open(*FileName(), BlockSize())) return false;
    if (position != 0 && !fileReader_.Seek(position)) {
        endReason_ = "Transport stream " + *FileName() + ": cannot be positioned at byte " + std::to_string(position) + ".";
        return false;
    }
    return true;
}

int CTSDemuxFeeder::OpenSource() {
    if (startInside_) {
        // A start inside the file needs a known packet size of 188 or 192, because detection works
        // only at the start of the file.
        const bool sized = detectedPacketSize_ == TsDemuxer::kPacketSize ||
                           detectedPacketSize_ == TsDemuxer::kPacketSize + kM2tsPrefix;
        if ((*startInside_ != 0 && !sized) || !OpenAt(*startInside_)) return 0;
        demuxer_->Preselect(0);
        return Refill();
    }
    if (!OpenAt(0)) return 0;
    return Refill();
}

void CTSDemuxFeeder::StartInside(std::uint64_t filePosition, std::uint16_t pid, std::uint32_t packetSize) {
    startInside_ = filePosition;
    wantedPid_ = pid;
    detectedPacketSize_ = packetSize;
}

int CTSDemuxFeeder::StartAt(const TimeMark& mark) {
    Stop();
    ForgetTimeMarks();
    // This needs a PID and a packet size from an earlier detection or StartInside.
    if (!wantedPid_ || detectedPacketSize_ == 0 || !OpenAt(mark.filePosition)) return 0;
    demuxer_->Preselect(mark.offset);
    return Refill();
}

bool CTSDemuxFeeder::ScanProgram(TsProgram* program, std::uint64_t maxBytes) {
    Stop();
    bool found = false;
    if (OpenAt(0)) {
        // The loop has an empty body. It stops at the program, at maxBytes, or at the end of the
        // input or an error. With maxBytes 8388608, the message says 8 MiB.
        while (!demuxer_->Program() && position_ - startPosition_ < maxBytes && ParseNextPacket() > 0) {
        }
        if (demuxer_->Program()) {
            *program = *demuxer_->Program();
            found = true;
        } else if (endReason_.empty()) {
            endReason_ = "Transport stream " + *FileName() + ": no program map table in its first " +
                         std::to_string(maxBytes >> 20) + " MiB.";
        }
    }
    // The reason is saved around Stop so that it can still be read after the close.
    const std::string reason = endReason_;
    Stop();
    endReason_ = reason;
    return found;
}

int CTSDemuxFeeder::ParseNextPacket() {
    // A readLimit_ of 0 means no limit.
    if (readLimit_ != 0 && position_ - startPosition_ >= readLimit_) return 0;
    if (packetSize_ != 0) {
        if (fileReader_.Read(packet_.data(), packetSize_) < packetSize_) return 0;
    } else {
        if (fileReader_.Read(packet_.data(), TsDemuxer::kPacketSize) < TsDemuxer::kPacketSize) return 0;
        // A sync byte at byte 0 but not at byte 4 means 188-byte packets. A sync byte at byte 4
        // but not at byte 0 means a 4-byte prefix, and four more bytes complete the 192-byte
        // packet. Both or neither is an error.
        bool first = packet_[0] == kSyncByte;
        bool fifth = packet_[kM2tsPrefix] == kSyncByte;
        if (first && !fifth) {
            packetSize_ = TsDemuxer::kPacketSize;
            demuxer_->SetMode192(false);
        } else if (!first && fifth) {
            if (fileReader_.Read(packet_.data() + TsDemuxer::kPacketSize, kM2tsPrefix) < kM2tsPrefix) return 0;
            packetSize_ = TsDemuxer::kPacketSize + kM2tsPrefix;
            demuxer_->SetMode192(true);
        } else {
            endReason_ = "Transport stream " + *FileName() + ": neither 188- nor 192-byte packets.";
            return -1;
        }
        detectedPacketSize_ = packetSize_;
    }
    TsDemuxer::Result result = demuxer_->ParsePacket(packet_.data(), position_);
    if (result == TsDemuxer::kNoSyncByte) {
        // A lost sync counts as one damage, and the gap it leaves is forgiven for the next 256
        // packets.
        NoteDamage(result, position_);
        syncLostUntil_ = packetsRead_ + kSyncGapPackets;
        do {
            if (!Resynchronise()) return 0;
        } while ((result = demuxer_->ParsePacket(packet_.data(), position_)) == TsDemuxer::kNoSyncByte);
    }
    if (result == TsDemuxer::kOutputFailed) {
        endReason_ = "Transport stream " + *FileName() + ": packet " + std::to_string(packetsRead_) + " at byte " +
                     std::to_string(position_) + ": " + TsDemuxer::ResultText(result) + "; the stream ends there.";
        return -1;
    }
    // The selected stream's counter shows the gap a lost sync left: that damage is said already.
    const bool seen = result == TsDemuxer::kContinuityGap && packetsRead_ < syncLostUntil_;
    if (result != TsDemuxer::kFine && !seen) NoteDamage(result, position_);
    if (seen) syncLostUntil_ = 0;
    ++packetsRead_;
    // After a resynchronisation, position_ already includes the shift, so it still points at the
    // next packet.
    position_ += packetSize_;
    return 1;
}

bool CTSDemuxFeeder::Resynchronise() {
    // The prefix is 0 or 4. The search starts one byte after the bad sync position. If no 0x47 is
    // found, the shift reaches 188.
    const std::uint32_t prefix = packetSize_ - TsDemuxer::kPacketSize;
    std::uint32_t shift = 1;
    while (shift < TsDemuxer::kPacketSize && packet_[prefix + shift] != kSyncByte) ++shift;
    std::memmove(packet_.data(), packet_.data() + shift, packetSize_ - shift);
    position_ += shift;
    // The packet is topped up to full length, and a short read means the end of the input.
    return fileReader_.Read(packet_.data() + packetSize_ - shift, shift) == shift;
}

void CTSDemuxFeeder::NoteDamage(TsDemuxer::Result result, std::uint64_t position) {
    if (damageCount_++ == 0)
        firstDamage_ = "Transport stream " + *FileName() + ": packet " + std::to_string(packetsRead_) + " at byte " +
                       std::to_string(position) + " is damaged (" + TsDemuxer::ResultText(result) + ").";
}

int CTSDemuxFeeder::Refill() {
    if (!demuxer_) return 0;
    published_ = false;
    // The block is cleared first, so a Refill that publishes nothing leaves a block of length 0,
    // which marks the end.
    ClearBlock();
    while (!published_) {
        const int parsed = ParseNextPacket();
        // An error ends the stream with endReason_ already set.
        if (parsed < 0) return 0;
        if (parsed == 0) break;
    }
    if (!published_) demuxer_->Flush();
    return 1;
}

int CTSDemuxFeeder::CloseSource() {
    if (!demuxer_) return 0;
    fileReader_.Close();
    // The frame count is saved before the demuxer is destroyed.
    countedFrames = demuxer_->CountedFrames();
    demuxer_.reset();
    // Under the lock, clearing the block and freeing the payload happen as one step for a reader
    // on another thread.
    std::lock_guard<std::mutex> guard(Lock());
    PublishBlockLocked(nullptr, 0);
    std::vector<std::uint8_t>().swap(payloadBlock_);
    return 1;
}

void CTSDemuxFeeder::PutPayload(const std::uint8_t* bytes, std::uint32_t count) {
    std::lock_guard<std::mutex> guard(Lock());
    // The vector keeps at least one byte so that its data pointer is usable when count is 0. The
    // published length is still count.
    payloadBlock_.resize(count ? count : 1);
    if (bytes && count)
        std::memcpy(payloadBlock_.data(), bytes, count);
    else
        std::memset(payloadBlock_.data(), 0, payloadBlock_.size());
    PublishBlockLocked(payloadBlock_.data(), count);
    published_ = true;
}

}  // namespace qivo
