// The host program end to end: it loads the plug-in from its own folder, opens a descriptor
// through it and reports what the plug-in answered.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "HostRun.h"
#include "platform/PipeServer.h"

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
}

// The plug-in's debugger messages (one when it is loaded and one when it is released, naming
// its file) reach standard error only when asked for.
TEST(QivohostTest, DebuggerMessagesOnlyWhenAskedFor) {
    qivo_test::TempDir dir;
    qivo_test::WriteRawClip(dir.File("clip.yuv"), 64, 48, 5);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    const struct {
        const char* args;
        const char* environment;
        bool shown;
    } cases[] = {
        {"open clip.qivo", "env -u QIVO_DEBUG", false},
        {"info clip.qivo", "env -u QIVO_DEBUG", false},
        {"export clip.qivo -o o.y4m", "QIVO_DEBUG=0", false},
        {"export clip.qivo -o o.y4m", "QIVO_DEBUG=", false},
        {"open clip.qivo", "QIVO_DEBUG=1", true},
        {"info clip.qivo --verbose", "env -u QIVO_DEBUG", true},
        {"export clip.qivo -o o.y4m -v", "env -u QIVO_DEBUG", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + " " + c.args);
        const RunResult run = RunHost(dir, dir.Path(), c.args, c.environment);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.err, "Adobe Premiere: loading library libQIVOImport.so.\n"), c.shown ? 1 : 0) << run.err;
        EXPECT_EQ(Count(run.err, "Adobe Premiere: releasing library libQIVOImport.so.\n"), c.shown ? 1 : 0) << run.err;
        EXPECT_EQ(Count(run.err, "Adobe Premiere:"), c.shown ? 2 : 0) << run.err;
    }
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
        "  qivohost info CLIP.qivo|MEDIA [--json] [--verbose]\n"
        "  qivohost export CLIP.qivo|MEDIA -o OUT.y4m|- [--audio OUT.wav] [--stream N] [--start F] [--count N] "
        "[--frames LIST] [--seek start|keyframe] [--verbose]\n"
        "  qivohost probe MEDIA [MEDIA2] [-o CLIP.qivo] [--verbose]\n";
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
    const RunResult foreign = RunHost(dir, dir.Path(), "open clip.txt", "env -u QIVO_DEBUG");
    EXPECT_EQ(foreign.status, 2);
    EXPECT_EQ(foreign.err, "qivohost: clip.txt is not a file of this importer (extensions \"qivo\")\n");
    EXPECT_EQ(foreign.out.find("open (39)"), std::string::npos) << "nothing is opened: " << foreign.out;
}

// Sound asked for of a clip that has none: said once, and the pictures are exported all the same.
TEST(QivohostTest, AudioOfAClipWithoutAudioIsWarnedAboutAndThePicturesExported) {
    qivo_test::TempDir dir;
    qivo_test::WriteRawClip(dir.File("clip.yuv"), 64, 48, 5);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o o.y4m --audio o.wav --frames 4-2");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("qivohost: the clip has no audio; o.wav is not written\n"), std::string::npos) << run.err;
    EXPECT_EQ(Count(run.err, "qivohost:"), 1) << run.err;
    EXPECT_EQ(run.out, "exported 3 frames of 64x48 to o.y4m\n");
    EXPECT_EQ(Count(qivo_test::ReadFile(dir.File("o.y4m")), "FRAME\n"), 3);
    EXPECT_NE(::access(dir.File("o.wav").c_str(), F_OK), 0) << "a WAVE file was written";
}

// A person at a terminal sees a line of progress once a run has taken a second, wiped before
// the run's own report; the plain file or pipe of every other test sees none of it. `script`
// gives the run a terminal and keeps what it showed.
std::string OnATerminal(const qivo_test::TempDir& dir, const std::string& command) {
    const std::string shown = dir.File("terminal.txt");
    const std::string line = "cd '" + dir.Path() + "' && script -qfec \"" + command + "\" /dev/null >'" + shown + "'";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return qivo_test::ReadFile(shown);
}

TEST(QivohostProgressTest, ALongExportShowsItsFramesOnATerminal) {
    qivo_test::TempDir dir;
    // 100 pictures of 4608 bytes overfill a pipe whose reader waits two seconds before it reads.
    qivo_test::WriteRawClip(dir.File("clip.yuv"), 64, 48, 100);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    const std::string shown =
        OnATerminal(dir, "'" + qivo_test::kQivohost + "' export clip.qivo -o - | (sleep 2; cat >/dev/null)");
    EXPECT_NE(shown.find("\rexport: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\rexport: 100/100 frames\033[K\r\033[Kexported 100 frames of 64x48 to standard output\r\n"),
              std::string::npos)
        << shown;

    const std::string quick = OnATerminal(dir, "'" + qivo_test::kQivohost + "' export clip.qivo -o /dev/null");
    EXPECT_NE(quick.find("exported 100 frames of 64x48 to /dev/null\r\n"), std::string::npos) << quick;
    EXPECT_EQ(quick.find("export: "), std::string::npos) << quick;
}

// The open of a clip can take long (the first open of a long transport stream counts its
// frames); the host hears nothing until it returns, and shows the time meanwhile. Here the open
// waits for the server of its audio pipe, which comes only once the terminal shows the time: a
// server started after a fixed delay came before the open on a loaded machine, and the open was
// then too quick to show anything.
TEST(QivohostProgressTest, ALongOpenShowsItsTimeOnATerminal) {
    qivo_test::TempDir dir;
    const std::string pipe = "\\\\.\\pipe\\qivo-slow-open-" + std::to_string(::getpid());
    qivo_test::WriteRawClip(dir.File("clip.yuv"), 64, 48, 5);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n"
                                                "[Audio]\nfilename=" + pipe + "\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n");
    std::thread server([&] {
        // The open waits up to a minute for its pipe; half of that is enough to see the line.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp &&
               qivo_test::ReadFile(dir.File("terminal.txt")).find("opening clip.qivo: 1 s") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::PipeServer made = platform::PipeServer::Create(pipe, 0);
        if (!made) return;
        platform::FileHandle client = made.Connect();
        const std::string samples(48000 * 4, '\0');
        if (client.Valid()) client.WriteAll(samples.data(), samples.size());
    });
    const std::string shown = OnATerminal(dir, "'" + qivo_test::kQivohost + "' info clip.qivo");
    server.join();
    EXPECT_NE(shown.find("\ropening clip.qivo: 1 s\033[K"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[Kclip: clip.qivo\r\n"), std::string::npos) << shown;
}

}  // namespace
