// A clip's frame count against what its media holds, through qivohost: a count stored while the
// file was still being written is made again once the file has another size; a count beyond
// the stream's pictures exports every frame the clip declares, the missing ones black, and says
// once, in the log and on standard error, how many pictures the stream held.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

std::string DecodingMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding",
                                     name);
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size())) ++n;
    return n;
}

// The value of a key line "key=value" of a descriptor; empty when absent.
std::string Value(const std::string& descriptor, const std::string& key) {
    const auto at = descriptor.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 2;
    return descriptor.substr(start, descriptor.find('\n', start) - start);
}

// Whether each picture of a Y4M stream of 4:2:0 pictures of this size is black.
std::vector<bool> BlackPictures(const std::string& y4m, std::size_t width, std::size_t height) {
    const std::size_t luma = width * height, picture = luma * 3 / 2;
    std::vector<bool> black;
    for (std::size_t pos = y4m.find("FRAME\n"); pos != std::string::npos && pos + 6 + picture <= y4m.size();
         pos = y4m.find("FRAME\n", pos + 6 + picture)) {
        const std::string_view planes(y4m.data() + pos + 6, picture);
        black.push_back(planes.substr(0, luma).find_first_not_of('\x10') == std::string_view::npos &&
                        planes.substr(luma).find_first_not_of('\x80') == std::string_view::npos);
    }
    return black;
}

TEST(StoredFrameCount, ATransportStreamCountedWhileHalfWrittenIsCountedAgainWhenComplete) {
    TempDir dir;
    const std::string whole = ReadFile(HostMedia("h264_188.ts"));
    const std::string half = whole.substr(0, whole.size() / 2 / 188 * 188);
    WriteFile(dir.File("clip.ts"), half);
    WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.ts\ncodec=h264\ncontainer=TS\nlog_file=clip.log\n");

    RunResult run = RunHost(dir, dir.Path(), "info clip.qivo");
    ASSERT_EQ(run.status, 0) << run.err;
    std::string descriptor = ReadFile(dir.File("clip.qivo"));
    const int counted = std::atoi(Value(descriptor, "num_frames").c_str());
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 36);
    EXPECT_EQ(Value(descriptor, "counted_size"), std::to_string(half.size()));

    // The recording goes on: the next open sees another size and counts again.
    WriteFile(dir.File("clip.ts"), whole);
    run = RunHost(dir, dir.Path(), "info clip.qivo");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(", 36 frames"), std::string::npos) << run.out;
    descriptor = ReadFile(dir.File("clip.qivo"));
    EXPECT_EQ(Value(descriptor, "num_frames"), "36");
    EXPECT_EQ(Value(descriptor, "counted_size"), std::to_string(whole.size()));
    EXPECT_NE(ReadFile(dir.File("clip.log"))
                  .find("The media file has " + std::to_string(whole.size()) + " bytes, " + std::to_string(half.size()) +
                        " when its " + std::to_string(counted) + " pictures were counted: counting again."),
              std::string::npos);

    // At the size it was counted at, the count stands.
    run = RunHost(dir, dir.Path(), "info clip.qivo");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("clip.log")).find("counting again"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("clip.qivo")), descriptor);
}

TEST(StoredFrameCount, AStreamEndingBeforeTheCountIsSaidOnceAndItsFramesAreBlack) {
    TempDir dir;
    // 36 pictures; the descriptor claims 50. The requests run past the end, go back to the start
    // (a reload: the cache holds one picture) and past the end again.
    WriteFile(dir.File("clip.qivo"),
              "[Video]\nfilename=" + DecodingMedia("h264.264") + "\ncodec=h264\nnum_frames=50\nlog_file=clip.log\n");
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o out.y4m --frames 0-39,0,45-49");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string line = "The stream holds 36 pictures, \"num_frames\" says 50: frames 36 to 49 are black.";
    EXPECT_EQ(Count(run.err, "QIVO: WARNING: " + line + "\n"), 1u) << run.err;
    EXPECT_EQ(Count(ReadFile(dir.File("clip.log")), "WARNING: " + line + "\n"), 1u);
    const std::vector<bool> black = BlackPictures(ReadFile(dir.File("out.y4m")), 320, 240);
    ASSERT_EQ(black.size(), 46u);
    for (std::size_t i = 0; i < black.size(); ++i) {
        const bool beyond = (i >= 36 && i < 40) || i >= 41;
        EXPECT_EQ(black[i], beyond) << "picture " << i << " of the export";
    }
}

TEST(StoredFrameCount, ARawFileShorterThanItsCountIsSaidAtOpenAndItsFramesAreBlack) {
    TempDir dir;
    qivo_test::WriteRawClip(dir.File("clip.yuv"), 64, 48, 3);
    const struct {
        int declared;
        const char* line;
    } cases[] = {
        {5, "The file holds 3 pictures, \"num_frames\" says 5: frames 3 to 4 are black."},
        {4, "The file holds 3 pictures, \"num_frames\" says 4: frame 3 is black."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\nnum_frames=" +
                                             std::to_string(c.declared) + "\n");
        const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o out.y4m");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Count(run.err, std::string("QIVO: WARNING: ") + c.line + "\n"), 1u) << run.err;
        // The file's frames are filled with their numbers, none of them black.
        std::vector<bool> expected(static_cast<std::size_t>(c.declared), true);
        expected[0] = expected[1] = expected[2] = false;
        EXPECT_EQ(BlackPictures(ReadFile(dir.File("out.y4m")), 64, 48), expected);
    }
}

}  // namespace
