/*
 * Start walks the AVI's chunk headers, takes the PCM format from the audio stream's strf through
 * TakeFormat, and records each nonempty audio chunk as a Piece holding its stream and file
 * offsets. ReadStream turns a sample frame into a stream byte offset and caps the buffer at the
 * bytes the stream has left. CopyStream then fills the buffer piece by piece from the file. Every
 * failure leaves its text in refusal_ through Refuse.
 */
#include "audio/CAviAudioSource.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "common/FileAccess.h"
#include "input/AviRiffWalker.h"
#include "input/RiffReader.h"

namespace qivo {
namespace {

constexpr std::uint16_t kPcm = 0x0001, kExtensible = 0xFFFE;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool CAviAudioSource::Refuse(const std::string& why) {
    refusal_ = why;
    return false;
}

bool CAviAudioSource::TakeFormat(const std::vector<std::uint8_t>& format) {
    // The fixed fields take 16 bytes: the tag at 0, the channels at 2, the rate at 4 and the bits
    // per sample at 14.
    if (format.size() < 16) return Refuse("The audio stream of the AVI file " + path_ + " has no usable format (\"strf\").");
    std::uint16_t tag = Le16(format.data());
    const std::uint16_t channels = Le16(format.data() + 2);
    const std::uint32_t rate = Le32(format.data() + 4);
    const std::uint16_t bits = Le16(format.data() + 14);
    std::uint64_t mask = 0;
    // The extensible format names its coding by the first two bytes of its sub-format.
    if (tag == kExtensible && format.size() >= 40) {
        // The extensible layout keeps the channel mask at byte 20 and its sub-format at 24. A
        // shorter extensible block keeps tag 0xFFFE and is refused below as not PCM.
        mask = Le32(format.data() + 20);
        tag = Le16(format.data() + 24);
    }
    if (tag != kPcm) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(tag));
        return Refuse("The audio stream of the AVI file " + path_ + " is not PCM (format tag " + code +
                      "); only PCM audio is read from AVI files.");
    }
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Refuse("The audio stream of the AVI file " + path_ + " has " + std::to_string(bits) +
                      "-bit samples; 8, 16, 24 and 32 bits are read.");
    if (channels == 0 || rate == 0)
        return Refuse("The audio stream of the AVI file " + path_ + " states " + std::to_string(channels) +
                      " channels at " + std::to_string(rate) + " Hz.");
    // PCM in a WAVE format is little-endian, hence bigEndian false.
    format_ = AudioFormat{rate, channels, bits, false};
    channelMask_ = mask;
    return true;
}

int CAviAudioSource::Start() {
    Stop();
    refusal_.clear();
    index_.clear();
    streamBytes_ = 0;
    if (path_.empty()) return -1;
    // Any sample may be asked for at any time: a pipe could only be read forward.
    if (IsPipePath(path_)) {
        Refuse("The audio of an AVI file is read from a file; " + path_ + " is a named pipe.");
        return -1;
    }
    RiffReader reader;
    if (!reader.Open(path_)) return -1;
    AviRiffWalker walker(reader);
    if (!walker.ReadHeaders()) {
        Refuse("The file " + path_ + " " + walker.Problem() + ".");
        return -1;
    }
    if (walker.AudioStream() < 0) {
        Refuse("The AVI file " + path_ + " has no audio stream.");
        return -1;
    }
    if (!TakeFormat(walker.AudioFormat())) return -1;
    AviChunk chunk;
    while (walker.Next(AviRiffWalker::Stream::kAudio, &chunk)) {
        // Empty chunks are skipped, so each piece covers at least one stream byte and streamOffset
        // strictly increases.
        if (chunk.present == 0) continue;
        index_.push_back(Piece{streamBytes_, chunk.offset});
        streamBytes_ += chunk.present;
    }
    reader.Close();
    file_ = OpenForReading(path_);
    return file_.Valid() ? 0 : -1;
}

int CAviAudioSource::Stop() {
    file_.Close();
    ClearWindow(0);
    return 0;
}

std::uint64_t CAviAudioSource::CopyStream(std::uint64_t offset) {
    // The piece that holds the offset: the last one starting at or before it.
    auto piece = std::upper_bound(index_.begin(), index_.end(), offset,
                                  [](std::uint64_t at, const Piece& p) { return at < p.streamOffset; });
    // This holds only when the index is empty, since the first piece starts at stream byte 0.
    if (piece == index_.begin()) return 0;
    --piece;
    std::uint64_t done = 0;
    while (done < buffer_.size() && piece != index_.end()) {
        // A piece ends where the next one starts, and the last ends at streamBytes_. With pieces
        // at stream bytes 0 and 4000, offset 3000 and 2000 bytes wanted, 1000 bytes come from the
        // first piece and 1000 from the second.
        const std::uint64_t end = piece + 1 == index_.end() ? streamBytes_ : (piece + 1)->streamOffset;
        const std::uint64_t at = offset + done;
        if (at >= end) {
            ++piece;
            continue;
        }
        const std::uint64_t want = std::min<std::uint64_t>(buffer_.size() - done, end - at);
        const std::int64_t n = file_.ReadFullAt(buffer_.data() + done, static_cast<std::size_t>(want),
                                                static_cast<std::int64_t>(piece->fileOffset + (at - piece->streamOffset)));
        // A short or failed read ends the copy and keeps the bytes so far, so a chunk cut by the
        // file's end gives what it holds.
        if (n <= 0) break;
        done += static_cast<std::uint64_t>(n);
    }
    return done;
}

int CAviAudioSource::ReadStream(std::int64_t first, std::uint32_t count) {
    if (!file_.Valid()) return -1;
    int refused = 0;
    const std::optional<std::uint64_t> offset = WindowOffset(first, count, &refused);
    if (!offset) return refused;
    const std::uint64_t available = *offset < streamBytes_ ? streamBytes_ - *offset : 0;
    // The cap stops the window from counting frames past the stream's end. At or beyond the end
    // the buffer is empty and 1 is returned.
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(format_.FrameBytes() * count, available)));
    buffer_.resize(static_cast<std::size_t>(CopyStream(*offset)));
    SetWindow(first);
    return Count() > 0 ? 0 : 1;
}

}  // namespace qivo
