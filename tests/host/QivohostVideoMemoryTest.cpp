// qivohost end to end with the clip decoded into video memory: the export is byte for byte the
// export of the same clip in system memory, and the clip's log says which memory served it.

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

// One clip to test: the name that labels its test instance, the generated media file, and the
// extra [Video] keys its descriptor needs.
struct MemoryCase {
    const char* name;
    const char* file;
    const char* keys;  // [Video] besides the file name and the memory
};

const MemoryCase kMemoryCases[] = {
    {"H264Elementary", "h264.264", "codec=h264\nnum_frames=36\n"},
    {"H264Transport", "h264_192.m2ts", "codec=h264\ncontainer=M2TS\n"},
    {"Mpeg2Elementary", "mpeg2.m2v", "codec=mpeg2\nnum_frames=36\n"},
    {"Jpeg", "jpeg.mjpeg", "codec=jpeg\nnum_frames=12\nframe_rate=25\n"},
};

class VideoMemoryExport : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(VideoMemoryExport, EqualsTheSystemMemoryExportByteForByte) {
    const MemoryCase& c = GetParam();
    const std::string media = qivo_test::GeneratedMedia(
        QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding", c.file);
    // Holds the first export, from system memory since "system" comes first in the loop; the d3d9
    // and d3d11 exports are compared against it.
    std::string system;
    for (const char* memory : {"system", "d3d9", "d3d11"}) {
        // Each memory gets its own folder, so one run's export and log cannot pass for another's.
        TempDir dir;
        const std::string descriptor = dir.File("clip.qivo");
        WriteFile(descriptor, "[Video]\nfilename=" + media + "\nmemory=" + memory + "\nlog_file=" + dir.File("clip.log") +
                                  "\n" + c.keys);
        const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m"));
        ASSERT_EQ(run.status, 0) << memory << "\n" << run.err;
        const std::string exported = ReadFile(dir.File("clip.y4m"));
        // Makes sure something was exported; without it, two empty exports would compare equal.
        ASSERT_GT(exported.size(), 1000u) << memory;
        const std::string log = ReadFile(dir.File("clip.log"));
        // Turns the descriptor's value into the name the log prints, e.g. "d3d11" into "D3D11".
        const std::string name = memory == std::string("d3d9") ? "D3D9" : memory == std::string("d3d11") ? "D3D11" : "System";
        EXPECT_NE(log.find("Memory type\t\t" + name + "\n"), std::string::npos) << memory << "\n" << log;
        // Non-empty only after the first pass, because the assertion above rejects an empty
        // export.
        if (system.empty()) {
            system = exported;
        } else {
            // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two whole Y4M files.
            EXPECT_TRUE(exported == system) << memory << " differs from system memory";
        }
    }
}

// Names each instance after its clip, e.g.
// Clips/VideoMemoryExport.EqualsTheSystemMemoryExportByteForByte/Jpeg.
INSTANTIATE_TEST_SUITE_P(Clips, VideoMemoryExport, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
