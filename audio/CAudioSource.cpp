#include "audio/CAudioSource.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/FileAccess.h"
#include "platform/Utf.h"

namespace qivo {
namespace {

constexpr double kScale8 = 1.0 / 128.0;
constexpr double kScale16 = 1.0 / 32768.0;
constexpr double kScale24 = 1.0 / 8388608.0;
constexpr double kScale32 = 1.0 / 2147483648.0;

// The integer value of one stored sample of 1 to 4 bytes, sign-extended from its width.
std::int32_t Signed(const std::uint8_t* bytes, std::uint64_t width, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::uint64_t i = 0; i < width; ++i) {
        const std::uint8_t b = bigEndian ? bytes[i] : bytes[width - 1 - i];
        value = (value << 8) | b;
    }
    const unsigned unused = 32 - 8 * static_cast<unsigned>(width);
    return static_cast<std::int32_t>(value << unused) >> unused;
}

}  // namespace

CAudioSource::~CAudioSource() = default;

int CAudioSource::Open(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                       std::uint32_t bitDepth, bool bigEndian) {
    format_ = AudioFormat{sampleRate, channelCount, bitDepth, bigEndian};
    // A longer path is not cut: its first 259 units would name another file.
    const bool fits = platform::Utf8ToUtf16(path).size() <= kMaxPathLength;
    path_ = fits ? path : std::string();
    return fits ? 0 : -1;
}

int CAudioSource::Start() {
    ClearWindow(0);
    file_ = path_.empty() ? platform::FileHandle() : OpenInputStream(path_);
    if (!file_.Valid()) return -1;
    seekable_ = file_.Seek(0, SEEK_CUR) >= 0;
    streamOffset_ = 0;
    return 0;
}

int CAudioSource::Stop() {
    file_.Close();
    ClearWindow(0);
    return 0;
}

int CAudioSource::Read(std::int64_t first, std::uint32_t count) {
    silence_ = 0;
    if (startOffset_ == 0) return ReadStream(first, count);
    std::int64_t streamFirst = 0;
    if (__builtin_add_overflow(first, startOffset_, &streamFirst)) {
        // No stream position answers it; the window stays empty at the position asked for.
        ClearWindow(static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + static_cast<std::uint64_t>(startOffset_)));
        return -1;
    }
    if (streamFirst >= 0) return ReadStream(streamFirst, count);
    // Silence up to the stream's first sample frame, then the stream from there; the stream's
    // window starts right behind the silence.
    const std::uint64_t before = 0 - static_cast<std::uint64_t>(streamFirst);
    const auto silent = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, before));
    int result = 1;
    if (silent < count) result = ReadStream(0, count - silent);
    // A stream that cannot be read leaves the silence alone in the window.
    if (silent == count || result < 0) ClearWindow(streamFirst + silent);
    silence_ = silent;
    return result < 0 ? result : (Count() > 0 ? 0 : 1);
}

std::int64_t CAudioSource::Position() const {
    // In wrapping arithmetic, so that absurd offsets and positions stay defined.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(position_) - static_cast<std::uint64_t>(startOffset_) -
                                     static_cast<std::uint64_t>(silence_));
}

int CAudioSource::ReadStream(std::int64_t first, std::uint32_t count) {
    if (!file_.Valid()) return -1;
    int refused = 0;
    const std::optional<std::uint64_t> offset = WindowOffset(first, count, &refused);
    if (!offset) return refused;
    buffer_.resize(format_.FrameBytes() * count);
    const std::int64_t got = seekable_ ? ReadAt(*offset) : ReadForward(*offset);
    if (got < 0) {
        ClearWindow(first);
        return -1;
    }
    buffer_.resize(static_cast<std::size_t>(got));
    SetWindow(first);
    return count_ == 0 ? 1 : 0;
}

std::optional<std::uint64_t> CAudioSource::WindowOffset(std::int64_t first, std::uint32_t count, int* refused) {
    const std::uint64_t frameBytes = format_.FrameBytes();
    *refused = frameBytes == 0 ? 1 : -1;
    // Both products in 64 bits, each bounded before it is formed.
    if (frameBytes == 0 || first < 0 ||
        static_cast<std::uint64_t>(first) > std::numeric_limits<std::int64_t>::max() / frameBytes ||
        (count != 0 && frameBytes > kMaxWindowBytes / count)) {
        ClearWindow(first);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(first) * frameBytes;
}

std::uint32_t CAudioSource::NextPacket() { return 0; }

float CAudioSource::Sample(std::uint32_t channel, std::int64_t index) const {
    index -= silence_;
    if (index < 0 || index >= count_ || channel >= format_.channelCount || format_.bitDepth > 32) return 0.0f;
    const std::uint64_t width = format_.SampleBytes();
    const std::uint64_t at = (static_cast<std::uint64_t>(index) * format_.channelCount + channel) * width;
    // The window was measured in the format of its Read; a format learned since must not lead
    // past its bytes.
    if (width == 0 || at + width > buffer_.size()) return 0.0f;
    const std::uint8_t* bytes = buffer_.data() + at;
    if (format_.floatingPoint) {
        float value = 0.0f;
        if (width == sizeof value) std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    switch (width) {
        case 1: return static_cast<float>((bytes[0] - 128) * kScale8);
        case 2: return static_cast<float>(Signed(bytes, 2, format_.bigEndian) * kScale16);
        case 3: return static_cast<float>(Signed(bytes, 3, format_.bigEndian) * kScale24);
        default: return static_cast<float>(Signed(bytes, 4, format_.bigEndian) * kScale32);
    }
}

void CAudioSource::ClearWindow(std::int64_t at) {
    buffer_.clear();
    position_ = at;
    count_ = 0;
}

void CAudioSource::SetWindow(std::int64_t position) {
    const std::uint64_t frameBytes = format_.FrameBytes();
    position_ = position;
    count_ = frameBytes == 0 ? 0 : static_cast<std::int64_t>(buffer_.size() / frameBytes);
}

std::int64_t CAudioSource::ReadAt(std::uint64_t offset) {
    return file_.ReadFullAt(buffer_.data(), buffer_.size(), static_cast<std::int64_t>(offset));
}

std::int64_t CAudioSource::ReadForward(std::uint64_t offset) {
    // Bytes already gone by cannot be had again; bytes ahead are read and dropped.
    if (offset < streamOffset_) return -1;
    std::uint8_t skip[4096];
    while (streamOffset_ < offset) {
        const std::uint64_t want = std::min<std::uint64_t>(sizeof skip, offset - streamOffset_);
        const std::int64_t n = file_.Read(skip, static_cast<std::size_t>(want));
        if (n < 0) return -1;
        if (n == 0) return 0;
        streamOffset_ += static_cast<std::uint64_t>(n);
    }
    const std::int64_t got = file_.ReadFull(buffer_.data(), buffer_.size());
    if (got > 0) streamOffset_ += static_cast<std::uint64_t>(got);
    return got;
}

std::vector<int> CAudioSource::ChannelPositions() const {
    std::vector<int> positions;
    const std::uint64_t mask = ChannelMask();
    for (int bit = 0; bit < 64; ++bit)
        if (mask & (std::uint64_t{1} << bit)) positions.push_back(bit);
    // A mask that names other channels than the window holds says nothing about them.
    if (positions.size() != format_.channelCount) positions.clear();
    return positions;
}

}  // namespace qivo
