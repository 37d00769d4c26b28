// The audio streams of a transport stream through qivohost: "track" picks one of them, info lists
// them, and a stream the plug-in cannot decode is refused at open with its reason, never played
// as silence.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HostRun.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"
#include "tests/support/TestFiles.h"

namespace {

using qivo_test::FfmpegReference;
using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_TIMING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/timing", name);
}

// A descriptor of 10 raw frames at 25 per second with the audio keys given: the audio comes from
// another file than the pictures, so its sample 0 is the stream's first sample.
std::string Descriptor(const TempDir& dir, const std::string& audioKeys) {
    // Ten 64x48 raw frames, so the export asks for ten frames of audio; log_file=clip.log sends
    // the log to clip.log in the run folder, where AudioRefused reads it.
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 10);
    const std::string path = dir.File("clip.qivo");
    WriteFile(path, "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\nlog_file=clip.log\n[Audio]\n" +
                        audioKeys);
    return path;
}

// Takes every byte after the first "data" tag and its 4-byte size field as 32-bit floats, reading
// to the end of the file rather than to the chunk's stated size. With the tag at offset 36,
// samples start at 44. A string without "data" gives an empty vector.
std::vector<float> WaveSamples(const std::string& bytes) {
    const auto data = bytes.find("data");
    if (data == std::string::npos) return {};
    std::vector<float> samples((bytes.size() - data - 8) / 4);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 4);
    return samples;
}

// The audio tests' streams, one of each codec, with ffmpeg's decode of each (.f32).
std::string CodecMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_AUDIO_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/audio", name);
}

// Reads a raw .f32 file as floats: a 38402-byte file gives 9600 floats, and the 2 leftover bytes
// are dropped.
std::vector<float> Floats(const std::string& bytes) {
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// channels sets how many floats one video frame's audio spans (1920 per channel).
struct CodecCase {
    const char* name;
    const char* file;
    int channels;
};

// Four seconds each: 100 frames of 1920 sample frames.
const CodecCase kCodecs[] = {
    {"Ac3FivePointOne", "ac3_51.ts", 6}, {"EnhancedAc3", "eac3_51.m2ts", 6}, {"Mp2", "mp2.ts", 2},
    {"AacAdts", "aac.ts", 2},            {"AacLatm", "aac_latm.ts", 1},      {"Dts", "dts_51.ts", 6},
};

class CodecTable : public ::testing::TestWithParam<CodecCase> {};

// qivohost's WAVE holds ffmpeg's samples bit for bit, and frames asked for in any order hold
// the samples of those frames.
TEST_P(CodecTable, ExportEqualsFfmpegsDecodeInAnyOrder) {
    // Trace for Ac3FivePointOne: perFrame is 1920 × 6 = 11520 floats, so the full export must hold
    // 1,152,000.
    const CodecCase& c = GetParam();
    TempDir dir;
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 100);
    WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=" +
                                         CodecMedia(c.file) + "\ncontainer=TS\n");
    const std::string file = c.file;
    // The reference sits beside the stream under the same stem: "ac3_51.ts" gives "ac3_51.f32".
    const std::vector<float> reference = Floats(ReadFile(CodecMedia(file.substr(0, file.rfind('.')) + ".f32")));
    const std::size_t perFrame = 1920 * static_cast<std::size_t>(c.channels);
    // Where ffmpeg's decode ends before frame 100, the export is expected to hold zeros there.
    auto expected = [&](std::size_t frame, std::size_t i) {
        const std::size_t at = frame * perFrame + i;
        return at < reference.size() ? reference[at] : 0.0f;
    };

    RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o /dev/null --audio all.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<float> all = WaveSamples(ReadFile(dir.File("all.wav")));
    ASSERT_EQ(all.size(), 100 * perFrame);
    std::size_t mismatches = 0;
    // Exact float comparison; each unequal sample adds 1 to the count, so one report covers the
    // whole stream.
    for (std::size_t i = 0; i < all.size(); ++i) mismatches += all[i] != expected(i / perFrame, i % perFrame);
    EXPECT_EQ(mismatches, 0u) << "of " << all.size() << " samples";

    // Out of order, repeated neighbours (3, 4, 5), and both ends (0 and 99), so each frame's audio
    // must be found by position and not by following on from the one before.
    const std::vector<std::size_t> frames = {90, 3, 57, 4, 5, 20, 99, 0};
    run = RunHost(dir, dir.Path(), "export clip.qivo -o /dev/null --audio some.wav --frames 90,3,57,4,5,20,99,0");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<float> some = WaveSamples(ReadFile(dir.File("some.wav")));
    ASSERT_EQ(some.size(), frames.size() * perFrame);
    mismatches = 0;
    // Index i falls in slot i / perFrame of the requested list: the first perFrame floats must
    // equal frame 90 of the full export, the next perFrame frame 3, and so on.
    for (std::size_t i = 0; i < some.size(); ++i) mismatches += some[i] != all[frames[i / perFrame] * perFrame + i % perFrame];
    EXPECT_EQ(mismatches, 0u) << "of " << some.size() << " samples";
}

// Names the instances after the case, as Codecs/CodecTable.Mp2.
INSTANTIATE_TEST_SUITE_P(Codecs, CodecTable, ::testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

// track is zero-based: track=1 takes the second audio stream, which ffmpeg calls 0:a:1.
TEST(AudioTrack, TrackOnePicksTheSecondAudioStream) {
    TempDir dir;
    const std::string clip = Descriptor(dir, "filename=" + Media("two_tracks.ts") + "\ncontainer=TS\ntrack=1\n");
    const RunResult run = RunHost(dir, dir.Path(), "export " + clip + " -o /dev/null --audio clip.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<float> exported = WaveSamples(ReadFile(dir.File("clip.wav")));
    // MPEG audio is decoded in floating point, whose frames depend on no rounding carried over.
    const std::vector<float> second = FfmpegReference::AudioF32(Media("two_tracks.ts"), "0:a:1", "-c:a mp2float");
    // 10 frames × 1920 × 2 channels = 38400 floats; ffmpeg decodes the whole stream, so only its
    // first 38400 are compared.
    ASSERT_EQ(exported.size(), 10u * 1920 * 2);
    ASSERT_GE(second.size(), exported.size());
    EXPECT_TRUE(std::equal(exported.begin(), exported.end(), second.begin()));
}

// Without a track key the first stream is in use, and the Channels line shows the layout of that
// 5.1 AC-3 stream rather than of the stereo MP2.
TEST(AudioTrack, InfoListsTheAudioStreams) {
    TempDir dir;
    const std::string clip = Descriptor(dir, "filename=" + Media("two_tracks.ts") + "\ncontainer=TS\n");
    const RunResult run = RunHost(dir, dir.Path(), "info " + clip);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Audio 0: AC-3, 48000 Hz, 6 ch, eng (in use)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Audio 1: MP2, 48000 Hz, 2 ch, deu\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Channels: FL FR FC LFE SL SR\n"), std::string::npos) << run.out;
}

struct RefusedCase {
    const char* name;
    const char* keys;
    const char* logged;
};

// {file} is replaced with the fixture's path before the log and stderr are searched.
const RefusedCase kRefused[] = {
    {"TrackThatDoesNotExist", "track=5\n",
     "\"track\" 5 in section \"Audio\": the transport stream {file} has 2 audio streams (0 to 1)."},
    // Opus: private data whose registration this importer does not know.
    {"StreamTheImporterCannotDecode", "",
     "The transport stream {file} has no audio stream this importer reads. PID 257: stream type 0x06 (private data)"},
};

class AudioRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(AudioRefused, OpenFailsWithTheReasonInTheLog) {
    const RefusedCase& c = GetParam();
    TempDir dir;
    // Only TrackThatDoesNotExist uses the two-stream file; any other case opens opus.ts.
    const std::string file = Media(std::string(c.name) == "TrackThatDoesNotExist" ? "two_tracks.ts" : "opus.ts");
    const std::string clip = Descriptor(dir, "filename=" + file + "\ncontainer=TS\n" + c.keys);
    const RunResult run = RunHost(dir, dir.Path(), "export " + clip + " -o /dev/null --audio clip.wav");
    // Exit status 1 is a refusal; the same text must appear in clip.log after an "ERROR: " prefix
    // and in the host's stderr.
    EXPECT_EQ(run.status, 1);
    std::string logged = c.logged;
    logged.replace(logged.find("{file}"), 6, file);
    const std::string log = ReadFile(dir.File("clip.log"));
    EXPECT_NE(log.find("ERROR: " + logged), std::string::npos) << log;
    EXPECT_NE(run.err.find(logged), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
