#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "AudioTestMedia.h"
#include "audio/CLPCMSource.h"

namespace {

using audio_test::Media;

// The samples ffmpeg decodes from a stream, interleaved, at full 32-bit scale.
std::vector<std::int32_t> Reference(const std::string& name) {
    const std::vector<std::uint32_t> words = audio_test::Words(name + ".s32");
    return std::vector<std::int32_t>(words.begin(), words.end());
}

// Counts what a read costs: packets taken, and restarts of the stream.
class CountingSource : public qivo::CLPCMSource {
public:
    std::uint32_t NextPacket() override {
        ++packets;
        return CLPCMSource::NextPacket();
    }
    int Start() override {
        ++starts;
        return CLPCMSource::Start();
    }
    int Stop() override {
        ++stops;
        return CLPCMSource::Stop();
    }
    int packets = 0, starts = 0, stops = 0;
};

// As the importer opens a transport stream source for a descriptor that names no format: 2
// channels of 16 bits until the first packet says otherwise, and no byte order, which LPCM
// does not need (its samples are big-endian).
void OpenAndStart(qivo::CLPCMSource& source, const std::string& name) {
    ASSERT_EQ(source.Open(Media(name + ".m2ts"), 0, 2, 16, false), 0);
    ASSERT_EQ(source.Start(), 0);
    ASSERT_TRUE(source.BigEndian());
}

// The stream keeps 5.1 as L R C Ls Rs LFE, ffmpeg hands the channels out with LFE fourth; the
// source passes the stream's order on unchanged.
std::uint32_t ReferenceChannel(std::uint32_t channels, std::uint32_t c) {
    constexpr std::uint32_t kFromFiveOne[6] = {0, 1, 2, 4, 5, 3};
    return channels == 6 ? kFromFiveOne[c] : c;
}

// Number of window samples (counted per channel) that differ from the reference at the same
// place; the first difference is reported.
int Mismatches(const qivo::CAudioSource& source, const std::vector<std::int32_t>& reference) {
    const std::uint32_t channels = source.ChannelCount();
    int wrong = 0;
    for (std::int64_t i = 0; i < source.Count(); ++i) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::size_t at =
                static_cast<std::size_t>((source.Position() + i) * channels + ReferenceChannel(channels, c));
            const double got = static_cast<double>(source.Sample(c, i)) * 2147483648.0;
            if (at < reference.size() && got == reference[at]) continue;
            if (wrong++ == 0)
                ADD_FAILURE() << "frame " << source.Position() + i << " channel " << c << ": " << got << " vs "
                              << (at < reference.size() ? std::to_string(reference[at]) : "none");
        }
    }
    return wrong;
}

// Reads the whole stream in consecutive blocks as the host asks for it; the frames delivered.
std::int64_t ReadThrough(qivo::CLPCMSource& source, const std::vector<std::int32_t>& reference,
                         std::uint32_t block) {
    std::int64_t next = 0;
    while (source.Read(next, block) == 0) {
        EXPECT_EQ(source.Position(), next);
        EXPECT_EQ(Mismatches(source, reference), 0) << "block at " << next;
        next += std::min<std::int64_t>(block, source.Count());
    }
    return next;
}

}  // namespace

TEST(CLPCMSource, FormatWord) {
    struct Case {
        std::uint16_t word;
        qivo::AudioFormat expected;
    } cases[] = {
        {0x3140, {48000, 2, 16}},
        {0x1140, {48000, 2, 16}},  // mono travels as two channels
        {0x91C0, {48000, 6, 24}},
        {0x5480, {96000, 4, 20}},
        {0xB500, {192000, 8, 7}},
        {0x0000, {1, 3, 7}},   // no code with a meaning: nothing changes
        {0x2F3F, {1, 3, 7}},   // assignment 2, frequency 15, bits code 0, unused bits set
        {0xC2C0, {1, 3, 24}},  // assignment 12 and frequency 2 have no meaning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        qivo::AudioFormat format{1, 3, 7};
        qivo::CLPCMSource::ApplyFormatWord(c.word, format);
        EXPECT_EQ(format.sampleRate, c.expected.sampleRate);
        EXPECT_EQ(format.channelCount, c.expected.channelCount);
        EXPECT_EQ(format.bitDepth, c.expected.bitDepth);
    }
}

TEST(CLPCMSource, EverySampleEqualsFfmpegsDecode) {
    struct Case {
        const char* name;
        std::uint32_t channels, bits;
    } cases[] = {{"lpcm_51_24", 6, 24}, {"lpcm_51_16", 6, 16}, {"lpcm_20_16", 2, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> reference = Reference(c.name);
        qivo::CLPCMSource source;
        OpenAndStart(source, c.name);
        // The importer's first read: one sample, to learn the format.
        ASSERT_EQ(source.Read(0, 1), 0);
        EXPECT_EQ(source.SampleRate(), 48000u);
        EXPECT_EQ(source.ChannelCount(), c.channels);
        EXPECT_EQ(source.BitDepth(), c.bits);
        EXPECT_EQ(ReadThrough(source, reference, 1000), static_cast<std::int64_t>(reference.size() / c.channels));
    }
}

TEST(CLPCMSource, FirstTimeStampAndChannelMaskOfTheStream) {
    // The mask only where the samples come in WAVE order, which is ffmpeg's order: 3/1 and 2/2
    // as they are, 5.1 with LFE last is not; its loudspeakers are named in its own order.
    struct Case {
        const char* name;
        std::uint64_t mask;
        std::vector<int> positions;
    } cases[] = {{"lpcm_20_16", 0x3, {0, 1}},
                 {"lpcm_31_16", 0x107, {0, 1, 2, 8}},
                 {"lpcm_22_16", 0x603, {0, 1, 9, 10}},
                 {"lpcm_51_24", 0, {0, 1, 2, 9, 10, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qivo::CLPCMSource source;
        OpenAndStart(source, c.name);
        EXPECT_EQ(source.FirstTimeStamp(), qivo::kNoTimeStamp);
        ASSERT_EQ(source.Read(0, 1), 0);
        std::int64_t pts = -1;
        std::ifstream(Media(std::string(c.name) + ".pts")) >> pts;
        EXPECT_EQ(source.FirstTimeStamp(), pts);
        EXPECT_EQ(source.ChannelMask(), c.mask);
        EXPECT_EQ(source.ChannelPositions(), c.positions);
        const std::vector<std::int32_t> reference = Reference(c.name);
        EXPECT_EQ(ReadThrough(source, reference, 1000) * source.ChannelCount(), static_cast<std::int64_t>(reference.size()));
        // A restart does not forget it.
        ASSERT_EQ(source.Read(0, 1), 0);
        EXPECT_EQ(source.FirstTimeStamp(), pts);
    }
}

TEST(CLPCMSource, ReadInsideTheWindowTakesNoPacket) {
    const std::vector<std::int32_t> reference = Reference("lpcm_51_24");
    CountingSource source;
    OpenAndStart(source, "lpcm_51_24");
    ASSERT_EQ(source.Read(100, 50), 0);
    const int packets = source.packets;
    EXPECT_GT(packets, 0);

    ASSERT_EQ(source.Read(100, 50), 0);
    EXPECT_EQ(source.Position(), 100);
    EXPECT_EQ(Mismatches(source, reference), 0);
    ASSERT_EQ(source.Read(120, 10), 0);
    EXPECT_EQ(source.Position(), 120);
    EXPECT_EQ(Mismatches(source, reference), 0);
    EXPECT_EQ(source.packets, packets);
    EXPECT_EQ(source.starts, 1);
}

TEST(CLPCMSource, PositionBehindTheWindowRestartsTheStreamAndSkips) {
    const std::vector<std::int32_t> reference = Reference("lpcm_51_24");
    std::uint64_t packetBytes = 0;
    {
        qivo::CLPCMSource probe;
        OpenAndStart(probe, "lpcm_51_24");
        packetBytes = probe.NextPacket();
        ASSERT_GT(packetBytes, 0u);
    }
    CountingSource source;
    OpenAndStart(source, "lpcm_51_24");
    ASSERT_EQ(source.Read(5000, 100), 0);
    const int packets = source.packets;

    ASSERT_EQ(source.Read(300, 100), 0);
    EXPECT_EQ(source.stops, 1);
    EXPECT_EQ(source.starts, 2);
    // Whole packets from the start up to the end of the request, and no more.
    const std::uint64_t end = (300 + 100) * 18;
    EXPECT_EQ(source.packets - packets, static_cast<int>((end + packetBytes - 1) / packetBytes));
    EXPECT_EQ(source.Position(), 300);
    EXPECT_GE(source.Count(), 100);
    EXPECT_EQ(Mismatches(source, reference), 0);
}

TEST(CLPCMSource, StreamCutInsideAPacketEndsWithTheBytesItHas) {
    const std::vector<std::int32_t> reference = Reference("lpcm_51_24");
    qivo::CLPCMSource source;
    OpenAndStart(source, "lpcm_cut");
    ASSERT_EQ(source.Read(0, 1), 0);
    const std::int64_t frames = ReadThrough(source, reference, 700);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, static_cast<std::int64_t>(reference.size() / 6));
    // The cut packet contributes what it has, not nothing: the count is no whole number of
    // the stream's packets.
    qivo::CLPCMSource probe;
    OpenAndStart(probe, "lpcm_cut");
    const std::int64_t packetFrames = probe.NextPacket() / 18;
    EXPECT_NE(frames % packetFrames, 0);
}

TEST(CLPCMSource, FormatChangeInTheStreamNeverLeadsOutsideTheWindow) {
    const std::vector<std::int32_t> stereo = Reference("lpcm_20_16");
    qivo::CLPCMSource source;
    OpenAndStart(source, "lpcm_change");

    // Through the change as the host reads, each block counted in the format current then.
    std::int64_t next = 0;
    for (int block = 0; block < 1000 && source.Read(next, 500) == 0; ++block) {
        for (std::int64_t i = 0; i < source.Count(); ++i)
            for (std::uint32_t c = 0; c < source.ChannelCount(); ++c) ASSERT_LE(std::abs(source.Sample(c, i)), 1.0f);
        next = source.Position() + source.Count();
    }
    EXPECT_EQ(source.ChannelCount(), 6u);
    EXPECT_EQ(source.BitDepth(), 24u);

    // Back to the beginning: the first packet's format again, and its samples.
    ASSERT_EQ(source.Read(0, 400), 0);
    EXPECT_EQ(source.ChannelCount(), 2u);
    EXPECT_EQ(source.BitDepth(), 16u);
    EXPECT_EQ(Mismatches(source, stereo), 0);

    // Packets taken past the window change the format under it: its samples must stay within its
    // bytes, and a read inside it can no longer be served from it.
    while (source.ChannelCount() == 2) ASSERT_GT(source.NextPacket(), 0u);
    for (std::int64_t i = 0; i < source.Count(); ++i)
        for (std::uint32_t c = 0; c < 6; ++c) ASSERT_LE(std::abs(source.Sample(c, i)), 1.0f);
    // The request is measured in the format current at the call (18 bytes a frame), the window
    // in the one its packets carry (4 bytes).
    ASSERT_EQ(source.Read(50, 10), 0);
    EXPECT_EQ(source.ChannelCount(), 2u);
    EXPECT_EQ(source.Position(), 50 * 18 / 4);
    EXPECT_EQ(Mismatches(source, stereo), 0);
}
