// What the producer tells MLT about a clip: size, rate, field order, pixel aspect, length in the
// profile's frames and the audio format, as the loader and editors read them; and melt, given no
// profile, makes one from them.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "InProcessMlt.h"
#include "Melt.h"
#include "TestClips.h"
#include "tests/support/TestFiles.h"
#include "TestMedia.h"

namespace {

using namespace qivo_mlt_test;

struct PropertiesCase {
    const char* name;
    int width, height, frames;  // the raw clip made for the case
    const char* video;          // [Video] besides the file name
    std::string (*audio)();     // the transport stream of its audio, if it has any
    const char* profile;
    std::map<std::string, std::string> expected;
};

const PropertiesCase kCases[] = {
    {"ProgressiveSquarePixelsNoAudio", 320, 240, 36, "width=320\nheight=240\nframe_rate=25\n", nullptr, kProfile320p25,
     {{"width", "320"}, {"height", "240"}, {"frame_rate_num", "25"}, {"frame_rate_den", "1"}, {"progressive", "1"},
      {"top_field_first", "0"}, {"aspect_ratio", "1"}, {"length", "36"}, {"out", "35"},
      {"audio_frequency", "(none)"}, {"audio_channels", "(none)"}}},
    {"InterlacedTopFirstWithLpcm", 720, 576, 5, "width=720\nheight=576\nframe_rate=25\nfield_type=TFF\nPAR=16:15\n",
     [] { return HostMedia("lpcm.m2ts"); }, kProfile576i25,
     {{"width", "720"}, {"height", "576"}, {"progressive", "0"}, {"top_field_first", "1"},
      {"aspect_ratio", "1.06667"}, {"meta.media.sample_aspect_num", "16"}, {"meta.media.sample_aspect_den", "15"},
      {"length", "5"}, {"audio_frequency", "48000"}, {"audio_channels", "6"}, {"channel_layout", "5.1(side)"}}},
    // 300 frames at 30000/1001 last 10.01 s: 250.25 frames at 25, so 251 positions start in it.
    {"NtscBottomFirstInAPalProfile", 64, 48, 300, "width=64\nheight=48\nframe_rate=30000/1001\nfield_type=BFF\n",
     nullptr, kProfile64p25,
     {{"frame_rate_num", "30000"}, {"frame_rate_den", "1001"}, {"progressive", "0"}, {"top_field_first", "0"},
      {"length", "251"}, {"meta.media.frame_rate_num", "30000"}, {"meta.media.frame_rate_den", "1001"}}},
    // AC-3 5.1 decodes in libavcodec's order, which is MLT's: FL FR FC LFE SL SR, MLT's 5.1(side).
    {"Ac3FivePointOne", 64, 48, 25, "width=64\nheight=48\nframe_rate=25\n", [] { return AudioMedia("ac3_51.ts"); },
     kProfile64p25, {{"audio_frequency", "48000"}, {"audio_channels", "6"}, {"channel_layout", "5.1(side)"}}},
};

std::string WriteClip(const qivo_test::TempDir& dir, const PropertiesCase& c) {
    qivo_test::WriteRawClip(dir.File("video.yuv"), c.width, c.height, c.frames);
    std::string descriptor = std::string("[Video]\nfilename=video.yuv\n") + c.video;
    if (c.audio) descriptor += "[Audio]\nfilename=" + c.audio() + "\ncontainer=TS\n";
    qivo_test::WriteFile(dir.File("clip.qivo"), descriptor);
    return dir.File("clip.qivo");
}

class PropertiesTest : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(PropertiesTest, TellMltWhatTheClipIs) {
    const PropertiesCase& c = GetParam();
    qivo_test::TempDir dir;
    const std::string clip = WriteClip(dir, c);
    std::vector<std::string> names;
    for (const auto& [name, value] : c.expected) names.push_back(name);
    EXPECT_EQ(InProcessMlt::Get().Properties(c.profile, "qivo:" + clip, names), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Clips, PropertiesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeltProfileTest, MeltMakesTheProfileOfTheClipWhenGivenNone) {
    qivo_test::TempDir dir;
    WriteClip(dir, kCases[1]);
    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo -consumer xml");
    ASSERT_FALSE(run.crashed) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(R"(<profile description="automatic" width="720" height="576" progressive="0" )"
                           R"(sample_aspect_num="16" sample_aspect_den="15" display_aspect_num="4" )"
                           R"(display_aspect_den="3" frame_rate_num="25" frame_rate_den="1")"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(R"(<property name="mlt_service">qivo</property>)"), std::string::npos) << run.out;
}

// in and out beyond the clip's end are taken back to its last frame, with a warning; values
// within it pass as they are, without a word.
TEST(InOutTest, BeyondTheEndAreClampedWithAWarning) {
    qivo_test::TempDir dir;
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 36);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    const std::string beyond = " is beyond the clip's end: the clip has 36 frames, 0 to 35; ";
    const struct {
        const char* args;
        const char* producer;  // the producer's element as melt's XML writes it
        std::vector<std::string> warnings;
    } cases[] = {
        {"in=3 out=7", R"(<producer id="producer0" in="3" out="7">)", {}},
        {"in=30 out=35", R"(<producer id="producer0" in="30" out="35">)", {}},
        {"in=30 out=120", R"(<producer id="producer0" in="30" out="35">)", {"out 120" + beyond + "out 35 is used\n"}},
        {"in=36 out=40", R"(<producer id="producer0" in="35" out="35">)",
         {"in 36" + beyond + "in 35 is used\n", "out 40" + beyond + "out 35 is used\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const MeltRun run = Melt::Run(dir.Path(), std::string("clip.qivo ") + c.args + " -consumer xml");
        ASSERT_FALSE(run.crashed) << run.err;
        EXPECT_NE(run.out.find(c.producer), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find("beyond") == std::string::npos, c.warnings.empty()) << run.err;
        for (const std::string& warning : c.warnings) EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
    }
}

}  // namespace
