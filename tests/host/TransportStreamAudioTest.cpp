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
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 10);
    const std::string path = dir.File("clip.qivo");
    WriteFile(path, "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\nlog_file=clip.log\n[Audio]\n" +
                        audioKeys);
    return path;
}

std::vector<float> WaveSamples(const std::string& bytes) {
    const auto data = bytes.find("data");
    if (data == std::string::npos) return {};
    std::vector<float> samples((bytes.size() - data - 8) / 4);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 4);
    return samples;
}

TEST(AudioTrack, TrackOnePicksTheSecondAudioStream) {
    TempDir dir;
    const std::string clip = Descriptor(dir, "filename=" + Media("two_tracks.ts") + "\ncontainer=TS\ntrack=1\n");
    const RunResult run = RunHost(dir, dir.Path(), "export " + clip + " -o /dev/null --audio clip.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<float> exported = WaveSamples(ReadFile(dir.File("clip.wav")));
    // MPEG audio is decoded in floating point, whose frames depend on no rounding carried over.
    const std::vector<float> second = FfmpegReference::AudioF32(Media("two_tracks.ts"), "0:a:1", "-c:a mp2float");
    ASSERT_EQ(exported.size(), 10u * 1920 * 2);
    ASSERT_GE(second.size(), exported.size());
    EXPECT_TRUE(std::equal(exported.begin(), exported.end(), second.begin()));
}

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
    const std::string file = Media(std::string(c.name) == "TrackThatDoesNotExist" ? "two_tracks.ts" : "opus.ts");
    const std::string clip = Descriptor(dir, "filename=" + file + "\ncontainer=TS\n" + c.keys);
    const RunResult run = RunHost(dir, dir.Path(), "export " + clip + " -o /dev/null --audio clip.wav");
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
