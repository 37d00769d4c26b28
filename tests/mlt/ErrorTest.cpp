// Clips that cannot be imported: melt says why, naming the file, with the plug-in's result and
// the clip log's failure lines; it does not crash and writes nothing. Debian's melt skips a clip
// it cannot load and exits with status 0 all the same, so the messages are what tells.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "Melt.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace qivo_mlt_test;

// The text with every "{dir}" replaced by the folder.
std::string InFolder(std::string text, const std::string& folder) {
    for (auto pos = text.find("{dir}"); pos != std::string::npos; pos = text.find("{dir}", pos + folder.size())) {
        text.replace(pos, 5, folder);
    }
    return text;
}

struct ErrorCase {
    const char* name;
    const char* descriptor;  // written as {dir}/clip.qivo; none when null
    const char* clip;        // as given to melt
    std::vector<const char*> said;  // lines melt's standard error must hold
};

const ErrorCase kCases[] = {
    {"MissingMediaFile", "[Video]\nfilename=missing.264\ncodec=h264\nnum_frames=10\n", "{dir}/clip.qivo",
     {"Cannot open video file {dir}/missing.264: No such file or directory",
      "qivo: cannot open {dir}/clip.qivo: 2, the clip cannot be opened\n", "Failed to load \"{dir}/clip.qivo\""}},
    {"MissingMediaFileWithItsLog", "[Video]\nfilename=missing.264\ncodec=h264\nnum_frames=10\nlog_file=clip.log\n",
     "{dir}/clip.qivo",
     {"qivo: cannot open {dir}/clip.qivo: 2, the clip cannot be opened; log {dir}/clip.log: ERROR: Cannot open "
      "video file {dir}/missing.264: No such file or directory.\n"}},
    {"MissingDescriptor", nullptr, "{dir}/clip.qivo",
     {"qivo: {dir}/clip.qivo: cannot open it: No such file or directory\n", "Failed to load \"{dir}/clip.qivo\""}},
    {"NeitherDescriptorNorMedia", "[Video]\nfilename=missing.264\n", "qivo:{dir}/clip.txt",
     {"qivo: {dir}/clip.txt: it is none of the media this importer reads: looked for a transport stream"}},
};

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, MeltSaysWhyAndWritesNothing) {
    const ErrorCase& c = GetParam();
    qivo_test::TempDir dir;
    if (c.descriptor) {
        qivo_test::WriteFile(dir.File("clip.qivo"), c.descriptor);
        qivo_test::WriteFile(dir.File("clip.txt"), c.descriptor);
    }
    const MeltRun run = Melt::Run(dir.Path(), InFolder(c.clip, dir.Path()) + " -consumer avformat:out.y4m");
    EXPECT_FALSE(run.crashed) << run.err;
    for (const char* line : c.said) EXPECT_NE(run.err.find(InFolder(line, dir.Path())), std::string::npos) << run.err;
    struct stat st {};
    EXPECT_NE(::stat(dir.File("out.y4m").c_str(), &st), 0) << "melt wrote a file";
}

INSTANTIATE_TEST_SUITE_P(Clips, ErrorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A stream the clip does not have: every frame asked of it is refused, said, and melt goes on.
TEST(StreamErrorTest, AStreamBeyondTheClipIsRefusedFrameByFrame) {
    qivo_test::TempDir dir;
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 3);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo stream=3 -consumer avformat:out.y4m");
    EXPECT_FALSE(run.crashed) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("stream 3: the clip has 1 stream\n"), std::string::npos) << run.err;
}

}  // namespace
