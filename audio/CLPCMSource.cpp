#include "audio/CLPCMSource.h"

#include <array>
#include <limits>

#include "input/StreamTypes.h"

namespace qivo {
namespace {

constexpr std::size_t kHeaderBytes = 4;

// Format codes; 0 leaves the field as it was.
constexpr std::array<std::uint32_t, 16> kChannelsByAssignment = {0, 2, 0, 2, 4, 4, 4, 4, 6, 6, 8, 8, 0, 0, 0, 0};
constexpr std::array<std::uint32_t, 16> kRateByCode = {0, 48000, 0, 0, 96000, 192000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint32_t, 4> kBitsByCode = {0, 16, 20, 24};
// WAVE masks of the assignments stored in WAVE order: stereo (L R), 3/1 (L R C S) and 2/2
// (L R Ls Rs). Mono, 3/0 and 2/1 carry a padding channel; 5.1 and up put LFE last.
constexpr std::array<std::uint64_t, 16> kMaskByAssignment = {0, 0, 0, 0x3, 0, 0, 0x107, 0x603, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

CLPCMSource::CLPCMSource() : feeder_(std::make_unique<CTSDemuxFeeder>()) {}

CLPCMSource::~CLPCMSource() = default;

void CLPCMSource::ApplyFormatWord(std::uint16_t word, AudioFormat& format) {
    if (std::uint32_t channels = kChannelsByAssignment[word >> 12]) format.channelCount = channels;
    if (std::uint32_t rate = kRateByCode[(word >> 8) & 0x0F]) format.sampleRate = rate;
    if (std::uint32_t bits = kBitsByCode[(word >> 6) & 0x03]) format.bitDepth = bits;
}

int CLPCMSource::Open(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                      std::uint32_t bitDepth, bool) {
    const int result = CAudioSource::Open(path, sampleRate, channelCount, bitDepth, true);
    feeder_->SetTsStream(path_.empty() ? nullptr : path_.c_str(), kStreamTypeLpcm);
    feeder_->SetBlockSize(CDataFeeder::kBlockSize);
    feeder_->KeepTimeMarks(true);
    firstTimeStamp_ = kNoTimeStamp;
    firstMarkTaken_ = false;
    channelMask_ = 0;
    assignment_ = 0;
    return result;
}

void CLPCMSource::SelectPid(std::uint16_t pid) {
    if (!path_.empty()) feeder_->SetTsPid(path_, pid);
}

int CLPCMSource::Start() {
    ForgetStream();
    return feeder_->Start() ? 0 : -1;
}

int CLPCMSource::Stop() {
    const int stopped = feeder_->Stop();
    ForgetStream();
    return stopped ? 0 : -1;
}

void CLPCMSource::ForgetStream() {
    ClearWindow(0);
    packetBuffer_.clear();
    streamOffset_ = 0;
    windowStart_ = 0;
}

std::uint32_t CLPCMSource::NextPacket() {
    for (;;) {
        std::uint8_t header[kHeaderBytes];
        std::uint32_t got = 0;
        if (!feeder_->Read(header, kHeaderBytes, &got) || got != kHeaderBytes) return 0;
        const std::uint32_t size = (static_cast<std::uint32_t>(header[0]) << 8) | header[1];
        ApplyFormatWord(static_cast<std::uint16_t>((header[2] << 8) | header[3]), format_);
        if (kChannelsByAssignment[header[2] >> 4] != 0) {
            assignment_ = header[2] >> 4;
            channelMask_ = kMaskByAssignment[assignment_];
        }
        // The marks are taken as they come, so that none piles up over a long stream; only the
        // first packet's time stamp is kept.
        for (TimeMark mark; feeder_->TakeTimeMark(&mark); firstMarkTaken_ = true) {
            if (!firstMarkTaken_) firstTimeStamp_ = mark.pts;
        }
        // An empty packet is no end of the stream.
        if (size == 0) continue;
        packetBuffer_.resize(size);
        if (!feeder_->Read(packetBuffer_.data(), size, &got)) return 0;
        packetBuffer_.resize(got);
        streamOffset_ += got;
        return got;
    }
}

int CLPCMSource::ReadStream(std::int64_t first, std::uint32_t count) {
    const std::uint64_t frameBytes = format_.FrameBytes();
    if (frameBytes == 0 || first < 0 ||
        static_cast<std::uint64_t>(first) > std::numeric_limits<std::int64_t>::max() / frameBytes ||
        (count != 0 && frameBytes > kMaxWindowBytes / count)) {
        ClearWindow(first);
        return 1;
    }
    // Byte positions in the stream of payload bytes. The window is tracked in bytes, not in
    // sample frames, so that a format word that changes the frame size cannot move it.
    const std::uint64_t start = static_cast<std::uint64_t>(first) * frameBytes;
    std::int64_t wanted = static_cast<std::int64_t>(frameBytes * count);
    const std::uint64_t windowEnd = windowStart_ + buffer_.size();
    // The window can be extended only while the stream stands right behind it.
    if (!buffer_.empty() && windowEnd == streamOffset_ && windowStart_ <= start && start < windowEnd) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start - windowStart_));
    } else {
        if (start < streamOffset_) {
            // The stream only goes forward: start it again and skip to the position.
            Stop();
            Start();
        }
        buffer_.clear();
        while (streamOffset_ < start && NextPacket() != 0) {
        }
        if (streamOffset_ > start) {
            const std::size_t tail = static_cast<std::size_t>(streamOffset_ - start);
            buffer_.assign(packetBuffer_.end() - static_cast<std::ptrdiff_t>(tail), packetBuffer_.end());
        }
    }
    wanted -= static_cast<std::int64_t>(buffer_.size());
    while (wanted > 0) {
        const std::uint32_t got = NextPacket();
        if (got == 0) break;
        buffer_.insert(buffer_.end(), packetBuffer_.begin(), packetBuffer_.begin() + got);
        wanted -= got;
    }
    windowStart_ = start;
    // The format may have changed on the way; the window is counted in the one now current.
    const std::uint64_t nowBytes = format_.FrameBytes();
    SetWindow(nowBytes == 0 ? first : static_cast<std::int64_t>(start / nowBytes));
    return Count() == 0 ? 1 : 0;
}

std::vector<int> CLPCMSource::ChannelPositions() const {
    // FL FR FC SL SR LFE: the side channels are what libavcodec makes of Blu-ray's surrounds.
    constexpr int kAssignmentFivePointOne = 9;
    if (assignment_ == kAssignmentFivePointOne && ChannelCount() == 6) return {0, 1, 2, 9, 10, 3};
    return CAudioSource::ChannelPositions();
}

}  // namespace qivo
