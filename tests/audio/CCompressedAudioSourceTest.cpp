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
#include "audio/ListTsAudioTracks.h"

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

// A started source of a fixture.
struct Started {
    explicit Started(const std::string& file) { OpenAndStart(source, Media(file)); }
    qivo::CCompressedAudioSource source;
};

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

TEST(CCompressedAudioSource, BluRayTrueHdIsReadWithoutItsAc3Version) {
    Started s("truehd_core.m2ts");
    EXPECT_EQ(s.source.CodecName(), "TrueHD");
    EXPECT_EQ(s.source.ChannelCount(), 2u);
    EXPECT_EQ(Difference(ReadThrough(s.source, 1000), audio_test::Words("truehd.f32"), 2), "");
}

TEST(CCompressedAudioSource, AnyOrderOfReadsGivesTheSameSamples) {
    // Positions as a share of the stream and frames on from there: jumps far ahead and far back
    // of the decoding, reads inside the last window and a step back behind it, blocks across
    // frame boundaries and across the end, and past the end.
    struct Request {
        double share;
        std::int64_t frames;
        std::uint32_t count;
    } requests[] = {
        {0.5, 0, 3000},    {0.5, 100, 50},      {0.02, 0, 2000},  {1.0, -500, 2000}, {0.33, 1, 777},
        {0.5, -10, 40},    {0.5, -3000, 40},    {0.0, 0, 1},      {0.75, 0, 4615},   {0.25, 1535, 3},
        {0.9, 0, 20000},   {1.0, 10, 10},       {0.1, 1151, 2},   {0.6, 0, 1},       {0.0, 0, 48000},
    };
    const char* files[] = {"ac3_51.ts",      "eac3_51.m2ts", "mp2.ts",           "mp3.ts",
                           "aac.ts",         "aac_latm.ts",  "dts_51.ts",        "truehd.m2ts",
                           "truehd_core.m2ts", "aac_noise.ts", "ac3_damaged.ts", "mp2_damaged.ts"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Started straight(file);
        const std::uint32_t channels = straight.source.ChannelCount();
        const Words whole = ReadThrough(straight.source, 4096);
        const auto frames = static_cast<std::int64_t>(whole.size() / channels);
        Started jumping(file);
        for (const Request& r : requests) {
            const std::int64_t first = static_cast<std::int64_t>(r.share * static_cast<double>(frames)) + r.frames;
            SCOPED_TRACE(testing::Message() << "frames " << first << " + " << r.count);
            const std::int64_t expected = std::clamp<std::int64_t>(frames - first, 0, r.count);
            ASSERT_EQ(jumping.source.Read(first, r.count), expected > 0 ? 0 : 1);
            EXPECT_EQ(jumping.source.Position(), first);
            ASSERT_EQ(jumping.source.Count(), expected);
            const Words part(whole.begin() + first * channels, whole.begin() + (first + expected) * channels);
            EXPECT_EQ(Difference(Window(jumping.source), part, channels), "");
        }
    }
}

TEST(CCompressedAudioSource, CutAndDamagedStreamsGiveWhatFfmpegDecodesOfThem) {
    // Cut inside a transport packet, and with frames damaged in the middle: the frames that
    // cannot be decoded are skipped as libavcodec skips them.
    const char* files[] = {"ac3_cut.ts", "aac_latm_cut.ts", "ac3_damaged.ts", "mp2_damaged.ts"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Started s(file);
        const Words reference = audio_test::Words(Stem(file) + ".f32");
        const std::uint32_t channels = s.source.ChannelCount();
        EXPECT_EQ(Difference(ReadThrough(s.source, 1000), reference, channels), "");
        // The end stays where it is, and the stream can be read again from anywhere.
        const auto frames = static_cast<std::int64_t>(reference.size() / channels);
        EXPECT_EQ(s.source.Read(frames, 10), 1);
        EXPECT_EQ(s.source.Count(), 0);
        ASSERT_EQ(s.source.Read(frames / 3, 10), 0);
        EXPECT_EQ(Difference(Window(s.source), Words(reference.begin() + frames / 3 * channels,
                                                     reference.begin() + (frames / 3 + 10) * channels),
                             channels),
                  "");
    }
}

TEST(CCompressedAudioSource, LimitedReadingEndsAsTheFileWereCutThere) {
    // ac3_cut.ts holds 904 whole transport packets of ac3_51.ts.
    qivo::CCompressedAudioSource source;
    source.LimitReading(904 * 188);
    OpenAndStart(source, Media("ac3_51.ts"));
    EXPECT_EQ(Difference(ReadThrough(source, 1000), audio_test::Words("ac3_cut.f32"), 6), "");
}

TEST(CCompressedAudioSource, StartOffsetPutsSilenceBeforeTheStreamOrSkipsItsStart) {
    Started straight("ac3_51.ts");
    const Words whole = ReadThrough(straight.source, 4096);
    constexpr std::uint32_t kChannels = 6;
    const auto slice = [&](std::int64_t from, std::int64_t frames) {
        return Words(whole.begin() + from * kChannels, whole.begin() + (from + frames) * kChannels);
    };
    Started s("ac3_51.ts");
    s.source.SetStartOffset(-1000);
    ASSERT_EQ(s.source.Read(600, 1000), 0);
    EXPECT_EQ(s.source.Position(), 600);
    ASSERT_EQ(s.source.Count(), 1000);
    Words expected(400 * kChannels, Bits(0.0f));
    const Words start = slice(0, 600);
    expected.insert(expected.end(), start.begin(), start.end());
    EXPECT_EQ(Difference(Window(s.source), expected, kChannels), "");

    s.source.SetStartOffset(700);
    ASSERT_EQ(s.source.Read(0, 100), 0);
    EXPECT_EQ(s.source.Position(), 0);
    EXPECT_EQ(Difference(Window(s.source), slice(700, 100), kChannels), "");
}

TEST(CCompressedAudioSource, StreamsThatCannotBePlayedAreRefusedWithTheirReason) {
    struct Case {
        const char* file;
        int pid;  // -1: the program's first compressed audio stream
        const char* reason;
    } cases[] = {
        {"tracks.ts", 0x101, "stream type 0x06 (private data) has no AC-3, E-AC-3, DTS or AAC descriptor"},
        {"ac3_51.ts", 0x100, "stream type 0x02 is not audio this importer reads; it reads MPEG audio"},
        {"ac3_51.ts", 0x1234, "PID 0x1234 is not in the program of "},
        {"lpcm_20_16.m2ts", -1, "has no compressed audio stream this importer reads"},
        {"lpcm_20_16.m2ts", 0x1100, "is LPCM, not compressed audio"},
        // Every byte of its 4 seconds at 384 kbit/s read, and no frame header in them.
        {"ac3_wiped.ts", -1, "(AC-3) of "},
        {"ac3_wiped.ts", -1, ": no frame of the 192000 bytes of the stream read decodes; the clip's audio cannot"},
        {"ac3_51.f32", -1, "neither 188- nor 192-byte packets"},
        {"absent.ts", -1, "Cannot read "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        qivo::CCompressedAudioSource source;
        ASSERT_EQ(source.Open(Media(c.file), 48000, 2, 16, false), 0);
        if (c.pid >= 0) source.SelectPid(static_cast<std::uint16_t>(c.pid));
        EXPECT_EQ(source.Start(), -1);
        EXPECT_NE(source.Refusal().find(c.reason), std::string::npos) << source.Refusal();
        EXPECT_EQ(source.Read(0, 100), -1);
        EXPECT_EQ(source.Count(), 0);
        EXPECT_EQ(source.Sample(0, 0), 0.0f);
    }
}

TEST(ListTsAudioTracks, ListsTheProgramsAudioWithWhatItsFirstFramesSay) {
    struct Case {
        const char* file;
        std::vector<qivo::TsAudioTrack> tracks;
    } cases[] = {
        // LPCM as private data without a descriptor is no track.
        {"tracks.ts",
         {{0, 0x102, 0x81, "AC-3", 48000, 6, "deu", ""},
          {1, 0x103, 0x03, "MP2", 44100, 1, "", ""},
          {2, 0x104, 0x0F, "AAC", 48000, 6, "fra", ""}}},
        // Here MP2 and AAC are the private data.
        {"tracks.m2ts", {{0, 0x1100, 0x80, "LPCM", 48000, 6, "eng", ""}, {1, 0x1101, 0x81, "AC-3", 48000, 6, "deu", ""}}},
        // A stream whose frames all lost their headers is listed with its reason.
        {"ac3_wiped.ts", {{0, 0x101, 0x81, "AC-3", 0, 0, "", "no frame of the 192000 bytes of the stream read decodes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<qivo::TsAudioTrack> tracks;
        std::string error;
        ASSERT_TRUE(qivo::ListTsAudioTracks(Media(c.file), &tracks, &error)) << error;
        EXPECT_EQ(error, "");
        ASSERT_EQ(tracks.size(), c.tracks.size());
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const qivo::TsAudioTrack& got = tracks[i];
            const qivo::TsAudioTrack& want = c.tracks[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(got.index, want.index);
            EXPECT_EQ(got.pid, want.pid);
            EXPECT_EQ(got.streamType, want.streamType);
            EXPECT_EQ(got.codec, want.codec);
            EXPECT_EQ(got.sampleRate, want.sampleRate);
            EXPECT_EQ(got.channelCount, want.channelCount);
            EXPECT_EQ(got.language, want.language);
            if (want.refusal.empty()) {
                EXPECT_EQ(got.refusal, "");
            } else {
                EXPECT_NE(got.refusal.find(want.refusal), std::string::npos) << got.refusal;
            }
        }
    }
    // A file that is not there has no reason beyond that; one that is no transport stream has.
    std::vector<qivo::TsAudioTrack> tracks;
    std::string error;
    EXPECT_FALSE(qivo::ListTsAudioTracks(Media("absent.ts"), &tracks, &error));
    EXPECT_EQ(error, "");
    EXPECT_FALSE(qivo::ListTsAudioTracks(Media("ac3_51.f32"), &tracks, &error));
    EXPECT_NE(error.find("neither 188- nor 192-byte packets"), std::string::npos) << error;
}

TEST(CCompressedAudioSource, AacNoiseIsTheSameInAnyOrderAndFfmpegsDecodeAtTheStart) {
    // The noise AAC substitutes for bands comes from a generator that runs on from frame to frame
    // and that libavcodec cannot seed per frame. Past the first half second it is what a decoder
    // started shortly before makes of it, whatever the order of reads (see the test above), so
    // it differs from ffmpeg's decode from the start, by other noise of the same strength.
    Started s("aac_noise.ts");
    const Words reference = audio_test::Words("aac_noise.f32");
    const Words whole = ReadThrough(s.source, 4096);
    ASSERT_EQ(whole.size(), reference.size());
    constexpr std::size_t kHalfSecond = 24000 * 2;
    EXPECT_EQ(Difference(Words(whole.begin(), whole.begin() + kHalfSecond),
                         Words(reference.begin(), reference.begin() + kHalfSecond), 2),
              "");
}
