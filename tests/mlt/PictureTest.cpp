// Pictures through MLT: every picture the producer hands over equals ffmpeg's decode of the
// media (or the raw clip itself), for whole clips, a cut deep inside a clip, a playlist of three
// cuts, a profile at another rate than the clip's, and a transport stream given bare. Once through Debian's melt with the
// command an editor's export uses, once read straight from MLT's frames in this process.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InProcessMlt.h"
#include "Pictures.h"
#include "Melt.h"
#include "TestClips.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace qivo_mlt_test;

struct CutOf {
    const char* clip;
    int in = -1, out = -1;
    // The media itself is given to the producer, which probes a descriptor for it.
    bool bare = false;
};

// What the producer is given for a cut: the clip's descriptor, or its bare media.
std::string Resource(const std::string& folder, const CutOf& cut) {
    const TestClip& clip = ClipNamed(cut.clip);
    return cut.bare ? clip.media() : WriteDescriptor(folder, clip);
}

// Frames first to last of a clip, each shown `times` times.
struct Shown {
    const char* clip;
    int first, last;
    int times = 1;
};

struct PictureCase {
    const char* name;
    const char* profile;
    std::vector<CutOf> cuts;
    std::vector<Shown> expected;
    // The consumer's field order, which MLT profiles do not hold: without it MLT's field order
    // filter moves an interlaced picture down a line to make it bottom field first.
    const char* topFieldFirst = nullptr;
};

const PictureCase kCases[] = {
    {"H264TransportStream", kProfile320p25, {{"h264ts"}}, {{"h264ts", 0, 35}}},
    {"Mpeg2Elementary", kProfile320p25, {{"mpeg2"}}, {{"mpeg2", 0, 35}}},
    {"RawYv12Interlaced", kProfile576i25, {{"yv12"}}, {{"yv12", 0, 4}}, "1"},
    {"CutInsideTheClip", kProfile320p2997, {{"ntsc", 100, 120}}, {{"ntsc", 100, 120}}},
    {"PlaylistOfThreeCuts",
     kProfile320p25,
     {{"h264ts", 30, 35}, {"mpeg2", 3, 7}, {"h264", 0, 2}},
     {{"h264ts", 30, 35}, {"mpeg2", 3, 7}, {"h264", 0, 2}}},
    {"ProfileAtTwiceTheClipRate", kProfile320p50, {{"h264ts", 0, 9}}, {{"h264ts", 0, 4, 2}}},
    {"BareTransportStream", kProfile320p25, {{"h264ts", -1, -1, true}}, {{"h264ts", 0, 35}}},
};

std::vector<std::string> ExpectedFrames(const PictureCase& c) {
    std::vector<std::string> frames;
    for (const Shown& shown : c.expected) {
        const Pictures& pictures = ExpectedPictures(ClipNamed(shown.clip));
        for (int f = shown.first; f <= shown.last; ++f) {
            for (int t = 0; t < shown.times; ++t) frames.push_back(pictures.frames.at(static_cast<std::size_t>(f)));
        }
    }
    return frames;
}

// The V plane the picture comparisons expect from melt is where MLT itself puts it, whoever
// produced the picture: MLT's own avformat producer reading a YUV4MPEG2 file gives the same
// export. When MLT places V after all of U, this fails, and the exports equal ffmpeg's outright.
TEST(MeltItself, WritesTheVPlaneOfAnUnconvertedPictureWhereItsPlaneArithmeticPutsIt) {
    qivo_test::TempDir dir;
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 3 "
                             "-pix_fmt yuv420p '" + dir.File("in.y4m") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    qivo_test::WriteFile(dir.File("clip.profile"), kProfile320p25);
    const MeltRun run = Melt::Run(dir.Path(), "in.y4m -profile clip.profile -consumer avformat:out.y4m "
                                              "pix_fmt=yuv420p mlt_image_format=yuv420p");
    ASSERT_EQ(run.status, 0) << run.err;
    const Pictures in = ReadY4m(qivo_test::ReadFile(dir.File("in.y4m")));
    const Pictures out = ReadY4m(qivo_test::ReadFile(dir.File("out.y4m")));
    ASSERT_EQ(out.frames.size(), in.frames.size());
    for (std::size_t i = 0; i < in.frames.size(); ++i) {
        EXPECT_EQ(out.frames[i], AsMeltWrites(in.frames[i], in.width, in.height)) << "picture " << i;
        EXPECT_NE(out.frames[i], in.frames[i]) << "picture " << i;
    }
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, MeltWritesEveryPictureOfTheCuts) {
    const PictureCase& c = GetParam();
    qivo_test::TempDir dir;
    qivo_test::WriteFile(dir.File("clip.profile"), c.profile);
    std::string args;
    for (const CutOf& cut : c.cuts) {
        args += "'qivo:" + Resource(dir.Path(), cut) + "' ";
        if (cut.in >= 0) args += "in=" + std::to_string(cut.in) + " out=" + std::to_string(cut.out) + " ";
    }
    args += "-profile '" + dir.File("clip.profile") + "' -consumer avformat:" + dir.File("out.y4m") +
            " pix_fmt=yuv420p mlt_image_format=yuv420p";
    if (c.topFieldFirst) args += std::string(" top_field_first=") + c.topFieldFirst;

    const MeltRun run = Melt::Run(dir.Path(), args);
    ASSERT_FALSE(run.crashed) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // The host says so when the plug-in leaves its memory or suites behind once the clips are closed.
    EXPECT_EQ(run.err.find("plug-in left"), std::string::npos) << run.err;
    const Pictures written = ReadY4m(qivo_test::ReadFile(dir.File("out.y4m")));
    const TestClip& first = ClipNamed(c.cuts.front().clip);
    EXPECT_EQ(written.width, first.width);
    EXPECT_EQ(written.height, first.height);
    std::vector<std::string> expected;
    for (const std::string& picture : ExpectedFrames(c)) expected.push_back(AsMeltWrites(picture, first.width, first.height));
    EXPECT_EQ(Md5s(written.frames), Md5s(expected)) << run.err;
}

TEST_P(PictureTest, MltFramesHoldEveryPictureOfTheCuts) {
    const PictureCase& c = GetParam();
    qivo_test::TempDir dir;
    std::vector<Cut> cuts;
    for (const CutOf& cut : c.cuts) {
        cuts.push_back({"qivo:" + Resource(dir.Path(), cut), cut.in, cut.out});
    }
    const std::string consumer = c.topFieldFirst ? std::string("consumer.top_field_first=") + c.topFieldFirst : "";
    EXPECT_EQ(Md5s(InProcessMlt::Get().Render(c.profile, cuts, consumer)), Md5s(ExpectedFrames(c)));
}

INSTANTIATE_TEST_SUITE_P(Clips, PictureTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
