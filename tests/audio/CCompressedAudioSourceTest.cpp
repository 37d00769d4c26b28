#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioTestMedia.h"
#include "audio/CCompressedAudioSource.h"

namespace {

using audio_test::Media;
using Words = std::vector<std::uint32_t>;

std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

// The first time stamp ffprobe reports for a fixture's audio.
std::int64_t FirstPts(const std::string& file) {
    std::ifstream in(Media(Stem(file) + ".pts"));
    std::int64_t pts = -1;
    in >> pts;
    return pts;
}

// Where two sample sequences first differ, in words; empty when they are equal.
std::string Difference(const Words& got, const Words& expected, std::uint32_t channels) {
    const std::size_t common = std::min(got.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (got[i] == expected[i]) continue;
        float g, e;
        std::memcpy(&g, &got[i], 4);
        std::memcpy(&e, &expected[i], 4);
        return "sample frame " + std::to_string(i / channels) + " channel " + std::to_string(i % channels) + ": " +
               std::to_string(g) + " instead of " + std::to_string(e);
    }
    if (got.size() != expected.size())
        return std::to_string(got.size() / channels) + " sample frames instead of " +
               std::to_string(expected.size() / channels);
    return {};
}

// Opens and starts a source as the importer does for a descriptor that names no format.
void OpenAndStart(qivo::CCompressedAudioSource& source, const std::string& path) {
    ASSERT_EQ(source.Open(path, 0, 0, 0, false), 0);
    ASSERT_EQ(source.Start(), 0) << source.Refusal();
    EXPECT_EQ(source.Refusal(), "");
}

// Every sample of the window, interleaved.
Words Window(const qivo::CAudioSource& source) {
    Words samples;
    for (std::int64_t i = 0; i < source.Count(); ++i)
        for (std::uint32_t c = 0; c < source.ChannelCount(); ++c) samples.push_back(Bits(source.Sample(c, i)));
    return samples;
}

// The whole stream, read straight on in blocks as a host plays it.
Words ReadThrough(qivo::CAudioSource& source, std::uint32_t block) {
    Words samples;
    for (std::int64_t next = 0; source.Read(next, block) == 0; next += source.Count()) {
        EXPECT_EQ(source.Position(), next);
        const Words window = Window(source);
        samples.insert(samples.end(), window.begin(), window.end());
    }
    return samples;
}

struct Codec {
    const char* file;
    const char* name;
    std::uint8_t streamType;
    std::uint32_t sampleRate, channels;
    std::uint64_t mask;
};

// One of each codec, as ffmpeg writes it: AC-3 marked by stream type and by a DVB descriptor,
// E-AC-3 in 192-byte packets, MPEG audio of both layers, AAC in ADTS and LATM.
const Codec kCodecs[] = {
    {"ac3_51.ts", "AC-3", 0x81, 48000, 6, 0x60F},      {"ac3_dvb.ts", "AC-3", 0x06, 48000, 2, 0x3},
    {"eac3_51.m2ts", "E-AC-3", 0x84, 48000, 6, 0x60F}, {"mp2.ts", "MP2", 0x03, 48000, 2, 0x3},
    {"mp3.ts", "MP3", 0x03, 44100, 2, 0x3},            {"aac.ts", "AAC", 0x0F, 48000, 2, 0x3},
    {"aac_latm.ts", "AAC LATM", 0x11, 48000, 1, 0x4},  {"dts_51.ts", "DTS", 0x82, 48000, 6, 0x60F},
    {"truehd.m2ts", "TrueHD", 0x83, 48000, 2, 0x3},
};

}  // namespace

TEST(CCompressedAudioSource, EverySampleEqualsFfmpegsDecode) {
    for (const Codec& c : kCodecs) {
        SCOPED_TRACE(c.file);
        qivo::CCompressedAudioSource source;
        OpenAndStart(source, Media(c.file));
        EXPECT_EQ(source.CodecName(), c.name);
        EXPECT_EQ(source.StreamType(), c.streamType);
        // ffmpeg's PIDs: 0x1100 on in 192-byte packets, the video first otherwise.
        EXPECT_EQ(source.Pid(), c.streamType == 0x84 || c.streamType == 0x83 ? 0x1100 : 0x101);
        EXPECT_EQ(source.SampleRate(), c.sampleRate);
        EXPECT_EQ(source.ChannelCount(), c.channels);
        EXPECT_EQ(source.BitDepth(), 32u);
        EXPECT_TRUE(source.Format().floatingPoint);
        EXPECT_EQ(source.ChannelMask(), c.mask);
        EXPECT_EQ(source.FirstTimeStamp(), FirstPts(c.file));
        const Words reference = audio_test::Words(Stem(c.file) + ".f32");
        ASSERT_GT(reference.size(), std::size_t{c.sampleRate} * c.channels);
        EXPECT_EQ(Difference(ReadThrough(source, 1000), reference, c.channels), "");
    }
}
