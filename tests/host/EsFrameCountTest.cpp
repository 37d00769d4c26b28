// An elementary stream whose descriptor has no num_frames, through qivohost: the first open counts
// its pictures and writes the count back beside the file's size, the count is ffmpeg's, the
// export is the same as with the right num_frames typed by hand, and the stream holds exactly
// the counted pictures (a larger num_frames makes the plug-in say how many it held).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include "HostMedia.h"
#include "HostRun.h"
#include "tests/support/FfmpegReference.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

// The value of a key line "key=value" of a descriptor; empty when absent.
std::string Value(const std::string& descriptor, const std::string& key) {
    const auto at = descriptor.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    const auto start = at + key.size() + 2;
    return descriptor.substr(start, descriptor.find('\n', start) - start);
}

long long FileSize(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct EsCase {
    const char* name;
    std::function<std::string()> media;
    const char* keys;     // [Video] besides file name and log: codec, rate, a dependent view
    const char* pixFmt;   // of ffmpeg's decode, the oracle of the count
};

void PrintTo(const EsCase& c, std::ostream* os) { *os << c.name; }

const EsCase kCases[] = {
    {"H264", [] { return qivo_test::DecodingMedia("h264.264"); }, "codec=h264\n", "yuv420p"},
    {"H264Paff", [] { return qivo_test::SampleMedia("HCAFF1_HHI.264"); }, "codec=h264\nframe_rate=25\n", "yuv420p"},
    {"Mpeg2", [] { return qivo_test::DecodingMedia("mpeg2.m2v"); }, "codec=mpeg2\n", "yuv420p"},
    {"Vc1", [] { return qivo_test::SampleMedia("vc1_ap_720p_from_wmv.vc1"); }, "codec=vc1\n", "yuv420p"},
    {"Jpeg", [] { return qivo_test::DecodingMedia("jpeg.mjpeg"); }, "codec=jpeg\nframe_rate=25\n", "yuvj420p"},
    {"MvcOneStream", [] { return qivo_test::StereoMedia("combined.264"); }, "codec=mvc\nframe_rate=25\n", "yuv420p"},
    {"MvcTwoFiles", [] { return qivo_test::StereoMedia("base.264"); },
     "codec=mvc\nframe_rate=25\nfilename_dep=dependent.264\n", "yuv420p"},
};

class EsFrameCount : public ::testing::TestWithParam<EsCase> {};

TEST_P(EsFrameCount, IsCountedAtTheFirstOpenStoredAndExportsAsTheRightCount) {
    const EsCase& c = GetParam();
    const std::string media = c.media();
    const std::string folder = media.substr(0, media.rfind('/'));
    const int pictures = static_cast<int>(qivo_test::FfmpegReference::FrameMd5(media, c.pixFmt).size());
    ASSERT_GT(pictures, 0);

    TempDir dir;
    const std::string keys = "[Video]\nfilename=" + media + "\n" + c.keys;
    // filename_dep is relative to the descriptor's folder; the stereo files lie together.
    const auto descriptor = [&](const std::string& extra) {
        std::string text = keys + extra;
        const auto dep = text.find("filename_dep=");
        if (dep != std::string::npos) text.insert(dep + 13, folder + "/");
        return text;
    };
    WriteFile(dir.File("counted.qivo"), descriptor("log_file=counted.log\n"));
    RunResult run = RunHost(dir, dir.Path(), "export counted.qivo -o counted.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string stored = ReadFile(dir.File("counted.qivo"));
    EXPECT_EQ(Value(stored, "num_frames"), std::to_string(pictures)) << stored;
    EXPECT_EQ(Value(stored, "counted_size"), std::to_string(FileSize(media))) << stored;

    WriteFile(dir.File("typed.qivo"), descriptor("num_frames=" + std::to_string(pictures) + "\n"));
    run = RunHost(dir, dir.Path(), "export typed.qivo -o typed.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string exported = ReadFile(dir.File("counted.y4m"));
    EXPECT_FALSE(exported.empty());
    EXPECT_TRUE(exported == ReadFile(dir.File("typed.y4m"))) << "the counted clip's export differs";

    // The stream ends where the count says, not later and not sooner.
    WriteFile(dir.File("long.qivo"), descriptor("num_frames=" + std::to_string(pictures + 2) + "\n"));
    run = RunHost(dir, dir.Path(), "export long.qivo -o long.y4m");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The stream holds " + std::to_string(pictures) + " pictures"), std::string::npos)
        << run.err;

    // The next open takes the stored count and leaves the descriptor as it is.
    run = RunHost(dir, dir.Path(), "info counted.qivo");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("counted.qivo")), stored);
}

INSTANTIATE_TEST_SUITE_P(Streams, EsFrameCount, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EsCase>& info) { return std::string(info.param.name); });

// A stream in which no picture is found (its parameter sets alone) gets no count, and is refused
// as it is with a num_frames.
TEST(EsFrameCountRefusal, AStreamWithoutPicturesIsRefusedAndGetsNoCount) {
    TempDir dir;
    const std::string stream = ReadFile(qivo_test::DecodingMedia("h264.264"));
    const auto firstIdrSlice = stream.find(std::string("\0\0\1\x65", 4));
    ASSERT_NE(firstIdrSlice, std::string::npos);
    WriteFile(dir.File("headers.264"), stream.substr(0, firstIdrSlice));
    const std::string text = "[Video]\nfilename=headers.264\ncodec=h264\nframe_rate=25\nlog_file=clip.log\n";
    WriteFile(dir.File("clip.qivo"), text);
    const RunResult run = RunHost(dir, dir.Path(), "info clip.qivo");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFile(dir.File("clip.qivo")), text);
}

}  // namespace
