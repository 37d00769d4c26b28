// Two-view stereo clips without a layout are two host streams; the producer's "stream" property
// picks the one MLT sees. The clips are the stereo tests' own (tests/mvc_clips/make_mvc_media.sh).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Melt.h"
#include "TestClips.h"
#include "tests/support/TestFiles.h"
#include "TestMedia.h"

namespace {

using namespace qivo_mlt_test;

constexpr int kWidth = 320, kHeight = 240;

// Stream `stream` of the clip through melt, as the pictures melt writes.
std::vector<std::string> MeltPictures(const qivo_test::TempDir& dir, const std::string& clip, int stream) {
    qivo_test::WriteFile(dir.File("clip.profile"), kProfile320p25);
    const std::string out = "stream" + std::to_string(stream) + ".y4m";
    const MeltRun run = Melt::Run(dir.Path(), clip + " stream=" + std::to_string(stream) +
                                                  " -profile clip.profile -consumer avformat:" + out +
                                                  " pix_fmt=yuv420p mlt_image_format=yuv420p");
    EXPECT_FALSE(run.crashed) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadY4m(qivo_test::ReadFile(dir.File(out))).frames;
}

std::vector<std::string> AsMeltWritesAll(const std::vector<std::string>& pictures) {
    std::vector<std::string> written;
    for (const std::string& picture : pictures) written.push_back(AsMeltWrites(picture, kWidth, kHeight));
    return written;
}

// The right eye of a stereo stream is the second host stream: stream=1 shows it.
TEST(StereoTest, StreamOneShowsTheRightEye) {
    qivo_test::TempDir dir;
    qivo_test::WriteFile(dir.File("clip.qivo"),
                         "[Video]\nfilename=" + StereoMedia("combined.264") + "\ncodec=mvc\nnum_frames=24\n");
    qivo_test::WriteFile(dir.File("clip.profile"), kProfile320p25);
    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo stream=1 -profile clip.profile -consumer avformat:right.y4m "
                                              "pix_fmt=yuv420p mlt_image_format=yuv420p");
    ASSERT_FALSE(run.crashed) << run.err;
    ASSERT_EQ(run.err.find("qivo: cannot open"), std::string::npos) << run.err;
    const Pictures right = DecodedPictures(StereoMedia("right.264"), kWidth, kHeight);
    ASSERT_EQ(right.frames.size(), 24u);
    EXPECT_EQ(Md5s(ReadY4m(qivo_test::ReadFile(dir.File("right.y4m"))).frames), Md5s(AsMeltWritesAll(right.frames)));
}

// Whatever the decoding makes of the views, melt shows each host stream exactly as the host
// program exports it: frame n of stream s is the plug-in's picture 2n + s.
TEST(StereoTest, EachStreamIsTheHostsStream) {
    qivo_test::TempDir dir;
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=" + StereoMedia("base.264") +
                                                    "\nfilename_dep=" + StereoMedia("dependent.264") +
                                                    "\ncodec=mvc\nnum_frames=24\n");
    std::vector<std::string> hostStreams[2];
    for (int stream : {0, 1}) {
        SCOPED_TRACE("stream " + std::to_string(stream));
        const std::string exported = dir.File("host" + std::to_string(stream) + ".y4m");
        const std::string command = "'" + std::string(QIVO_BIN_DIR) + "/qivohost' export '" + dir.File("clip.qivo") +
                                    "' -o '" + exported + "' --stream " + std::to_string(stream) + " 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<std::string> host = ReadY4m(qivo_test::ReadFile(exported)).frames;
        ASSERT_EQ(host.size(), 24u);
        EXPECT_EQ(Md5s(MeltPictures(dir, "clip.qivo", stream)), Md5s(AsMeltWritesAll(host)));
        hostStreams[stream] = Md5s(host);
    }
    // Otherwise a producer that ignores the property would pass.
    EXPECT_NE(hostStreams[0], hostStreams[1]);
}

}  // namespace
