/*
 * Writes 32-bit float WAVE audio to an OutputFile, using a plain IEEE float header, or an
 * extensible one with a channel mask when the format carries loudspeaker positions. The
 * constructor checks that every size field will fit and works out the order in which to write the
 * channels. The header, whose sizes follow from the announced sample frames, goes out before the
 * first samples. Write interleaves each block of per-channel buffers, and Finish insists that
 * every announced frame was written.
 */
#include "host/WavWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "host/HostError.h"

namespace host {
namespace {

// Samples are copied as the float bytes held in memory, and WAVE stores them little-endian.
static_assert(std::endian::native == std::endian::little, "WAVE samples are written as the machine holds them");

constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kBytesPerSample = 4;
// The IEEE float sub-format of an extensible header: KSDATAFORMAT_SUBTYPE_IEEE_FLOAT.
constexpr unsigned char kFloatSubFormat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// RIFF header, "fmt " chunk of 18 bytes (40 when extensible), "fact" chunk and the "data" chunk
// header.
std::uint32_t FmtSize(const WavFormat& format) { return format.Extensible() ? 40 : 18; }
// 12 bytes for RIFF, the size and WAVE, 8 for the fmt chunk header, 18 or 40 for its body, 8 plus
// 4 for fact, and 8 for the data header: 58 bytes plain, 80 extensible.
std::uint32_t HeaderSize(const WavFormat& format) { return 12 + 8 + FmtSize(format) + 8 + 4 + 8; }
constexpr std::uint32_t kLargestHeaderSize = 12 + 8 + 40 + 8 + 4 + 8;

// Written low byte first, as every WAVE field is.
void Put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint64_t DataBytes(const WavFormat& format) {
    // For example, 2 channels of 48000 frames take 48000 * 2 * 4 = 384000 bytes.
    return format.sampleFrames * format.channels * kBytesPerSample;
}

}  // namespace

WavWriter::WavWriter(OutputFile& out, const WavFormat& format) : out_(out), format_(format) {
    // A frame of samples is counted in 16 bits and a second of them in 32.
    const std::uint64_t blockAlign = std::uint64_t{format.channels} * kBytesPerSample;
    // A blockAlign of at most 0xFFFF allows up to 16383 channels; at 2 channels and 48000 Hz the
    // byte rate is 384000.
    if (format.channels == 0 || format.sampleRate == 0 || blockAlign > 0xFFFF ||
        format.sampleRate * blockAlign > 0xFFFFFFFFull) {
        throw HostError("audio of " + std::to_string(format.channels) + " channels at " +
                        std::to_string(format.sampleRate) + " Hz cannot be written as WAVE");
    }
    // Every size field of the file is 32 bits, the RIFF size the largest of them.
    const std::uint64_t limit = 0xFFFFFFFFull - (kLargestHeaderSize - 8);
    // Dividing the limit, rather than multiplying the frames, keeps the test itself from
    // overflowing.
    if (format.sampleFrames > limit / (std::uint64_t{format.channels} * kBytesPerSample)) {
        throw HostError(std::to_string(format.sampleFrames) + " samples of " + std::to_string(format.channels) +
                        " channels are more than a WAVE file holds");
    }
    order_.resize(format.channels);
    // Channels are written in their given order unless positions reorder them.
    std::iota(order_.begin(), order_.end(), std::uint16_t{0});
    if (format.Extensible()) {
        std::uint32_t seen = 0;
        for (int position : format.positions) {
            // Each position is one bit of the 32-bit mask, so it must lie from 0 to 31 and appear
            // only once.
            if (position < 0 || position >= 32 || (seen & (1u << position)))
                throw HostError("the audio's channel layout names a loudspeaker twice or one WAVE has no bit for");
            seen |= 1u << position;
        }
        // Sorted so that the channels follow the order of their mask bits: positions 2, 0, 1 give
        // the order 1, 2, 0.
        std::sort(order_.begin(), order_.end(),
                  [&](std::uint16_t a, std::uint16_t b) { return format.positions[a] < format.positions[b]; });
    }
}

std::string WavWriter::Header(const WavFormat& format) {
    // The constructor's limit makes this fit in 32 bits.
    const std::uint32_t data = static_cast<std::uint32_t>(DataBytes(format));
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * kBytesPerSample);
    std::string header;
    header += "RIFF";
    Put32(header, HeaderSize(format) - 8 + data);
    header += "WAVE";
    header += "fmt ";
    Put32(header, FmtSize(format));
    Put16(header, format.Extensible() ? kFormatExtensible : kFormatIeeeFloat);
    Put16(header, format.channels);
    Put32(header, format.sampleRate);
    Put32(header, format.sampleRate * blockAlign);
    Put16(header, blockAlign);
    Put16(header, 8 * kBytesPerSample);
    if (format.Extensible()) {
        std::uint32_t mask = 0;
        for (int position : format.positions) mask |= 1u << position;
        // A cbSize of 22 covers the valid bits, the mask and the 16-byte sub-format.
        Put16(header, 22);
        Put16(header, 8 * kBytesPerSample);  // valid bits
        Put32(header, mask);
        header.append(reinterpret_cast<const char*>(kFloatSubFormat), sizeof kFloatSubFormat);
    } else {
        Put16(header, 0);  // no format extension
    }
    header += "fact";
    Put32(header, 4);
    // The frame count per channel, which the constructor's limit keeps within 32 bits.
    Put32(header, static_cast<std::uint32_t>(format.sampleFrames));
    header += "data";
    Put32(header, data);
    return header;
}

void WavWriter::Write(const float* const* channels, std::uint32_t count) {
    // Checked before anything is written, so a block that would exceed the total writes nothing.
    if (written_ + count > format_.sampleFrames) {
        throw HostError("more audio than the " + std::to_string(format_.sampleFrames) + " samples announced");
    }
    // The header goes out once, with the first block, since all its sizes are known from the
    // announced frames.
    if (written_ == 0) {
        const std::string header = Header(format_);
        out_.Write(header.data(), header.size());
    }
    interleaved_.resize(static_cast<std::size_t>(count) * format_.channels);
    float* out = interleaved_.data();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Frame by frame, one sample of each channel in order_.
        for (std::uint16_t c : order_) *out++ = channels[c][i];
    }
    out_.Write(interleaved_.data(), interleaved_.size() * sizeof(float));
    written_ += count;
}

void WavWriter::Finish() {
    // A short export is an error rather than a header that promises more data than follows.
    if (written_ != format_.sampleFrames) {
        throw HostError("wrote " + std::to_string(written_) + " of " + std::to_string(format_.sampleFrames) +
                        " audio samples");
    }
    // With 0 frames announced the header is written here, leaving a file with an empty data chunk.
    if (written_ == 0) {
        const std::string header = Header(format_);
        out_.Write(header.data(), header.size());
    }
}

}  // namespace host
