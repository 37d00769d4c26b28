// Files a descriptor names by relative paths lie in the descriptor's folder, whatever the
// working folder of the host: qivohost started from three folders exports the same pictures and
// sound and writes the same log, with "/" or "\" between the parts, and a refused clip's log is
// found the same way.

#include <gtest/gtest.h>

#include <string>

#include "HostRun.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

std::string HostMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/host", name);
}

class RelativePath : public ::testing::Test {
protected:
    void SetUp() override {
        // dir/media holds the files, dir/clips/sub the descriptor, dir/elsewhere nothing.
        dir_.Folder("media");
        dir_.Folder("clips");
        dir_.Folder("elsewhere");
        clipFolder_ = dir_.Folder("clips/sub");
        dir_.Folder("clips/sub/logs");
        WriteFile(dir_.File("media/clip.ts"), ReadFile(HostMedia("h264_188.ts")));
        WriteFile(dir_.File("media/sound.pcm"), ReadFile(HostMedia("pcm16le.raw")));
    }

    // Exports the descriptor from the working folder `cwd`, naming it by `name` there.
    RunResult Export(const std::string& cwd, const std::string& name, const std::string& out) {
        return RunHost(dir_, cwd, "export '" + name + "' -o '" + out + ".y4m' --audio '" + out + ".wav'");
    }

    TempDir dir_;
    std::string clipFolder_;
};

TEST_F(RelativePath, FromThreeWorkingFoldersWithEitherSeparator) {
    const struct {
        const char* name;
        const char* video;
        const char* audio;
        const char* log;
    } separators[] = {
        {"slashes", "../../media/clip.ts", "../../media/sound.pcm", "logs/clip.log"},
        {"backslashes", "..\\..\\media\\clip.ts", "..\\..\\media\\sound.pcm", "logs\\clip.log"},
        {"both", "..\\../media\\clip.ts", "../..\\media/sound.pcm", "./logs\\clip.log"},
    };
    const std::string descriptor = clipFolder_ + "/clip.qivo";
    const struct {
        const char* what;
        std::string cwd, name;
    } starts[] = {
        {"the descriptor's folder", clipFolder_, "clip.qivo"},
        {"a folder above it", dir_.Path(), "clips/sub/clip.qivo"},
        {"another folder", dir_.File("elsewhere"), descriptor},
    };
    std::string pictures, sound;
    for (const auto& s : separators) {
        WriteFile(descriptor, std::string("[Video]\nfilename=") + s.video + "\ncodec=h264\ncontainer=TS\nlog_file=" +
                                  s.log + "\n[Audio]\nfilename=" + s.audio +
                                  "\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n");
        for (const auto& start : starts) {
            SCOPED_TRACE(std::string(s.name) + ", from " + start.what);
            std::remove(dir_.File("clips/sub/logs/clip.log").c_str());
            const RunResult run = Export(start.cwd, start.name, dir_.File("out"));
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find("exported 36 frames"), std::string::npos) << run.out;
            const std::string y4m = ReadFile(dir_.File("out.y4m")), wav = ReadFile(dir_.File("out.wav"));
            if (pictures.empty()) {
                pictures = y4m;
                sound = wav;
            }
            EXPECT_EQ(y4m, pictures);
            EXPECT_EQ(wav, sound);
            EXPECT_GT(wav.size(), 44u);
            EXPECT_NE(ReadFile(dir_.File("clips/sub/logs/clip.log")).find("Decompressed parameters"), std::string::npos);
        }
    }
    // The count was written back into the descriptor, wherever the run started.
    EXPECT_NE(ReadFile(descriptor).find("num_frames=36"), std::string::npos);
}

TEST_F(RelativePath, ARefusedClipsLogIsFoundInTheDescriptorsFolder) {
    WriteFile(clipFolder_ + "/missing.qivo",
              "[Video]\nfilename=..\\missing.ts\ncodec=h264\ncontainer=TS\nlog_file=logs\\missing.log\n");
    const RunResult run = RunHost(dir_, dir_.File("elsewhere"), "info '" + clipFolder_ + "/missing.qivo'");
    EXPECT_EQ(run.status, 1);
    const std::string log = clipFolder_ + "/logs/missing.log";
    EXPECT_NE(run.err.find("; log " + log + ": ERROR: Cannot open video file " + clipFolder_ + "/../missing.ts: "),
              std::string::npos)
        << run.err;
}

}  // namespace
