// The host program end to end: it loads the plug-in from its own folder, opens a descriptor
// through it and reports what the plug-in answered.

#include <gtest/gtest.h>

#include <string>

#include "HostRun.h"

namespace {

using qivo_test::RunHost;
using qivo_test::RunResult;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
}

TEST(QivohostTest, OpensADescriptorInAnotherFolderWithABareFileName) {
    qivo_test::TempDir dir;
    const std::string clips = dir.Folder("clips");
    const std::string elsewhere = dir.Folder("elsewhere");
    qivo_test::WriteRawClip(clips + "/clip.yuv", 64, 48, 5);
    const std::string descriptor = clips + "/clip.qivo";
    qivo_test::WriteFile(descriptor, "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=30000/1001\n");
    // A file of the same name in the working folder must not be the one opened.
    qivo_test::WriteRawClip(elsewhere + "/clip.yuv", 64, 48, 9);

    const RunResult run = RunHost(dir, elsewhere, "open '" + descriptor + "'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("start-up (0): 0, success"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("file format (14), index 0: 0, success; type 'QIVO', \"QIVO Import Descriptor\", "
                           "\"QIVO File\", extensions \"qivo\""),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("open (39) " + descriptor + ": 0, success; file type 'QIVO'"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("close (9): 0, success"), std::string::npos) << run.out;
    EXPECT_NE(qivo_test::ReadFile(descriptor).find("num_frames=5"), std::string::npos);

    // One message when the plug-in is loaded and one when it is released, naming the file.
    EXPECT_EQ(Count(run.err, "Adobe Premiere: loading library libQIVOImport.so.\n"), 1) << run.err;
    EXPECT_EQ(Count(run.err, "Adobe Premiere: releasing library libQIVOImport.so.\n"), 1) << run.err;
    EXPECT_EQ(Count(run.err, "Adobe Premiere:"), 2) << run.err;
}

TEST(QivohostTest, ReportsARefusedOpen) {
    qivo_test::TempDir dir;
    const std::string descriptor = dir.File("broken.qivo");
    qivo_test::WriteFile(descriptor, "[Video]\nfilename=missing.264\ncodec=h264\n");
    const RunResult run = RunHost(dir, dir.Path(), "open '" + descriptor + "'");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("open (39) " + descriptor + ": 2, the clip cannot be opened"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("close (9): 0, success"), std::string::npos) << run.out;
}

// No command or an unknown one: the usage on standard error and status 2; asked for, the same
// text on standard output and status 0. A file the plug-in does not claim is refused by name.
TEST(QivohostTest, UsageAndForeignFiles) {
    const std::string usage =
        "usage:\n"
        "  qivohost open DESCRIPTOR\n"
        "  qivohost info CLIP.qivo [--json] [--verbose]\n"
        "  qivohost export CLIP.qivo -o OUT.y4m|- [--audio OUT.wav] [--stream N] [--start F] [--count N] "
        "[--frames LIST] [--seek start|keyframe] [--verbose]\n";
    qivo_test::TempDir dir;
    for (const char* args : {"", "play x.qivo"}) {
        SCOPED_TRACE(args);
        const RunResult run = RunHost(dir, dir.Path(), args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, usage);
    }
    for (const char* args : {"help", "--help"}) {
        SCOPED_TRACE(args);
        const RunResult run = RunHost(dir, dir.Path(), args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, usage);
        EXPECT_EQ(run.err, "");
    }
    const RunResult foreign = RunHost(dir, dir.Path(), "open clip.txt");
    EXPECT_EQ(foreign.status, 2);
    EXPECT_TRUE(foreign.err.ends_with("\nqivohost: clip.txt is not a file of this importer (extensions \"qivo\")\n"))
        << foreign.err;
    EXPECT_EQ(foreign.out.find("open (39)"), std::string::npos) << "nothing is opened: " << foreign.out;
}

}  // namespace
