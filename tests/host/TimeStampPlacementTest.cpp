// Transport streams whose pictures and sound are placed by their presentation time stamps, through
// qivohost as a user runs it: frame n is ffmpeg's picture stamped t0 + n frame durations (t0 the
// stamp of frame 0), frames no picture is stamped for are black and said so in the log, and audio
// sample 0 is the sound at t0, to the sample.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "HostRun.h"
#include "Y4mPictures.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using qivo_test::FfmpegReference;
using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

constexpr std::int64_t kFrameTicks = 3600;  // 25 pictures a second at 90 kHz
constexpr int kWidth = 320, kHeight = 240;
constexpr std::size_t kPictureBytes = kWidth * kHeight * 3 / 2;

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_TIMING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/timing", name);
}

std::vector<std::string> Pictures(const std::string& y4m) {
    std::vector<std::string> md5s;
    for (const std::string& picture : qivo_test::Y4mPictures(y4m, kPictureBytes))
        md5s.push_back(qivo_test::Md5Hex(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()));
    return md5s;
}

std::string BlackPicture() {
    std::vector<std::uint8_t> black(kPictureBytes, 128);
    std::memset(black.data(), 16, kWidth * kHeight);
    return qivo_test::Md5Hex(black);
}

// Interleaved float samples of qivohost's WAVE file: after the header, up to the data chunk.
std::vector<float> WaveSamples(const std::string& bytes, int* channels) {
    const auto data = bytes.find("data");
    if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos) {
        ADD_FAILURE() << "not a WAVE file";
        return {};
    }
    *channels = static_cast<std::uint8_t>(bytes[22]);
    std::vector<float> samples((bytes.size() - data - 8) / 4);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 4);
    return samples;
}

struct Export {
    RunResult run;
    std::vector<std::string> pictures;
    std::vector<float> samples;
    int channels = 0;
    std::string log;
};

Export ExportClip(const TempDir& dir, const std::string& media, const char* codec, bool audio) {
    std::string text = "[Video]\nfilename=" + media + "\ncodec=" + codec + "\ncontainer=TS\nlog_file=clip.log\n";
    if (audio) text += "[Audio]\nfilename=" + media + "\ncontainer=TS\n";
    WriteFile(dir.File("clip.qivo"), text);
    Export result;
    result.run = RunHost(dir, dir.Path(),
                         "export clip.qivo -o clip.y4m" + std::string(audio ? " --audio clip.wav" : ""));
    result.pictures = Pictures(ReadFile(dir.File("clip.y4m")));
    if (audio) result.samples = WaveSamples(ReadFile(dir.File("clip.wav")), &result.channels);
    result.log = ReadFile(dir.File("clip.log"));
    return result;
}

// The stamp of frame 0 among ffmpeg's pictures, and the frames that are black; every other frame
// must be ffmpeg's picture at t0 + n frame durations.
std::int64_t CheckPlacement(const Export& exported, const std::map<std::int64_t, std::string>& reference,
                            std::vector<int>* black) {
    std::int64_t t0 = -1;
    for (const auto& [pts, md5] : reference)
        if (!exported.pictures.empty() && md5 == exported.pictures[0]) t0 = pts;
    EXPECT_GE(t0, 0) << "frame 0 is none of ffmpeg's pictures";
    const std::string blackPicture = BlackPicture();
    for (std::size_t n = 0; n < exported.pictures.size(); ++n) {
        const auto it = reference.find(t0 + static_cast<std::int64_t>(n) * kFrameTicks);
        if (it == reference.end()) {
            EXPECT_EQ(exported.pictures[n], blackPicture) << "frame " << n << " has no picture stamped for it";
            black->push_back(static_cast<int>(n));
        } else {
            EXPECT_EQ(exported.pictures[n], it->second) << "frame " << n;
        }
    }
    return t0;
}

struct PlacedCase {
    const char* name;
    const char* file;
    const char* codec;
    std::vector<int> black;  // frames without a picture: lost ones, then those after the stream's end
    const char* logged;      // what the log says of them
};

const PlacedCase kPlacedCases[] = {
    // Pictures 60 and 61 were never coded: the later ones keep their own frames. The counting
    // pass counts 80 packets, so the last two pictures lie beyond the clip.
    {"PicturesDroppedInTheMiddle", "dropped.ts", "mpeg2", {60, 61}, "Frames 60 and 61 are black: no picture"},
    // A capture that starts inside a GOP: frame 0 is the first picture that decodes; the count
    // includes the packets of the pictures before it, which leave the last frames black.
    {"CaptureCutInsideAGop", "cut.ts", "h264", {80, 81, 82, 83, 84, 85, 86, 87, 88, 89},
     "WARNING: The stream holds 80 pictures, \"num_frames\" says 90: frames 80 to 89 are black.\n"},
};

class PlacedTest : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(PlacedTest, FrameNIsThePictureStampedT0PlusNFrames) {
    const PlacedCase& c = GetParam();
    TempDir dir;
    const Export exported = ExportClip(dir, Media(c.file), c.codec, false);
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    std::vector<int> black;
    CheckPlacement(exported, FfmpegReference::FrameMd5ByPts(Media(c.file), "yuv420p"), &black);
    EXPECT_EQ(black, c.black);
    EXPECT_NE(exported.log.find(c.logged), std::string::npos) << exported.log;
    EXPECT_EQ(exported.log.find("order of decoding"), std::string::npos) << exported.log;
}

INSTANTIATE_TEST_SUITE_P(Clips, PlacedTest, ::testing::ValuesIn(kPlacedCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AlignedCase {
    const char* name;
    const char* file;
    const char* codec;
    // The decoder ffmpeg needs to give the same sound: AC-3's noise seeded per frame, MPEG audio
    // decoded in floating point, as the plug-in decodes them for random access.
    const char* decoderOptions;
};

const AlignedCase kAlignedCases[] = {
    {"SoundStartsAfterThePictures", "audio_late.ts", "h264", "-cons_noisegen 1"},
    {"SoundStartsBeforeThePictures", "audio_early.ts", "h264", "-cons_noisegen 1"},
    {"CaptureCutInsideAGop", "cut.ts", "h264", "-cons_noisegen 1"},
    {"PicturesDroppedInTheMiddle", "dropped.ts", "mpeg2", "-c:a mp2float"},
};

class AlignedTest : public ::testing::TestWithParam<AlignedCase> {};

// Sample i of the export is ffmpeg's sample i + offset, the offset being the time from the
// sound's first sample to frame 0 at 48 kHz; before the sound starts, digital zero.
TEST_P(AlignedTest, AudioSampleZeroIsTheSoundAtFrameZero) {
    const AlignedCase& c = GetParam();
    TempDir dir;
    const Export exported = ExportClip(dir, Media(c.file), c.codec, true);
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    std::vector<int> black;
    const std::int64_t t0 = CheckPlacement(exported, FfmpegReference::FrameMd5ByPts(Media(c.file), "yuv420p"), &black);
    const std::int64_t a0 = FfmpegReference::StartPts(Media(c.file), "a:0");
    const std::int64_t offset = static_cast<std::int64_t>(std::llround((t0 - a0) * 48000.0 / 90000.0));
    const std::vector<float> sound = FfmpegReference::AudioF32(Media(c.file), "0:a:0", c.decoderOptions);
    ASSERT_GT(exported.channels, 0);
    const std::size_t channels = static_cast<std::size_t>(exported.channels);
    ASSERT_EQ(exported.samples.size(), exported.pictures.size() * 1920 * channels);
    std::size_t mismatches = 0, first = 0;
    for (std::size_t i = 0; i < exported.samples.size(); ++i) {
        const std::int64_t at = static_cast<std::int64_t>(i / channels) + offset;
        const std::size_t index = static_cast<std::size_t>(at) * channels + i % channels;
        const float expected = at < 0 || index >= sound.size() ? 0.0f : sound[index];
        if (exported.samples[i] != expected && mismatches++ == 0) first = i;
    }
    EXPECT_EQ(mismatches, 0u) << "first at sample frame " << first / channels << "; offset " << offset;
    EXPECT_NE(exported.log.find("Audio offset = " + std::to_string(offset) + " samples"), std::string::npos)
        << exported.log;
    std::printf("%s: frame 0 at %lld, sound at %lld: %lld samples %s; black frames:", c.name, static_cast<long long>(t0),
                static_cast<long long>(a0), static_cast<long long>(offset < 0 ? -offset : offset),
                offset < 0 ? "of silence first" : "dropped");
    for (int frame : black) std::printf(" %d", frame);
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(Clips, AlignedTest, ::testing::ValuesIn(kAlignedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two recordings joined, the second one's clock far ahead: from the jump on the pictures are
// numbered as they come, said once, and none is lost.
TEST(TimeStampJump, FallsBackToDecodingOrderAndLosesNoPicture) {
    TempDir dir;
    const Export exported = ExportClip(dir, Media("jump.ts"), "mpeg2", false);
    ASSERT_EQ(exported.run.status, 0) << exported.run.err;
    std::vector<std::string> inOrder;
    for (const auto& [pts, md5] : FfmpegReference::FrameMd5ByPts(Media("jump.ts"), "yuv420p")) inOrder.push_back(md5);
    EXPECT_EQ(exported.pictures, inOrder);
    const std::string line = "Frames from 30 on follow the order of decoding: the time stamps jump.";
    const auto said = exported.log.find(line);
    EXPECT_NE(said, std::string::npos) << exported.log;
    EXPECT_EQ(exported.log.find("order of decoding", said + line.size()), std::string::npos) << "said once";
}

}  // namespace
