// A descriptor's mistakes, and values the stream states otherwise, through qivohost as a user
// meets them: one "WARNING: " line each in the clip's log and the same line on standard error,
// and the clip opens or is refused exactly as without them.

#include <gtest/gtest.h>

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

// The lines of a text that start with `prefix`, without it.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return lines;
}

struct WarningCase {
    const char* name;
    bool mjpeg;         // the motion JPEG stream (no rate) rather than the H.264 transport stream
    const char* lines;  // of section "Video" after "filename" (and, for the stream, codec and container)
    std::vector<std::string> warnings;
    int status;
};

const WarningCase kCases[] = {
    {"KeysAndValuesNotRead", false, "feild_type=BFF\ncache=eight\n",
     {"\"feild_type\" is no key of section \"Video\" — did you mean field_type?",
      "cache \"eight\" is not a whole number: 1 is used."},
     0},
    // The H.264 stream is 320x240, 25 pictures a second, progressive, square pixels.
    {"ValuesTheStreamStatesOtherwise", false, "width=720\nheight=240\nframe_rate=30\nfield_type=BFF\nPAR=4:3\n",
     {"width 720 given, the stream says 320; the stream's is used.",
      "frame_rate 30 given, the stream says 25; the stream's is used.",
      "field_type BFF given, the stream says progressive; the stream's is used.",
      "PAR 4:3 given, the stream says 1:1; the stream's is used."},
     0},
    {"ValuesTheStreamStatesAlike", false, "width=320\nframe_rate=25/1\nfield_type=progressive\nPAR=2:2\n", {}, 0},
    // Motion JPEG states no rate: the descriptor's is used, without a word.
    {"ValuesOnlyTheDescriptorStates", true, "frame_rate=24\nfield_type=progressive\n", {}, 0},
    // An unknown codec still makes a raw clip, which this one cannot be; the warning says why.
    {"AnUnknownCodecExplainsTheRefusal", false, "codec=H.264\n",
     {"codec \"H.264\" is none of mpeg2, h264, mvc, vc1, jpeg (did you mean h264?): the clip is read as raw YV12 "
      "frames."},
     1},
};

class DescriptorWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(DescriptorWarning, OneLineEachInTheLogAndOnStandardError) {
    const WarningCase& c = GetParam();
    TempDir dir;
    const std::string media = c.mjpeg ? "filename=" + DecodingMedia("jpeg.mjpeg") + "\ncodec=jpeg\nnum_frames=12\n"
                                      : "filename=" + HostMedia("h264_188.ts") + "\n";
    const std::string stream = c.mjpeg || std::string(c.lines).find("codec=") != std::string::npos
                                   ? ""
                                   : "codec=h264\ncontainer=TS\n";
    for (const bool withLog : {true, false}) {
        SCOPED_TRACE(withLog ? "with a log" : "without a log");
        WriteFile(dir.File("clip.qivo"),
                  "[Video]\n" + media + stream + c.lines + (withLog ? "log_file=clip.log\n" : ""));
        const RunResult run = RunHost(dir, dir.Path(), "info clip.qivo");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(LinesAfter(run.err, "QIVO: WARNING: "), c.warnings) << run.err;
        if (withLog) {
            EXPECT_EQ(LinesAfter(ReadFile(dir.File("clip.log")), "WARNING: "), c.warnings);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, DescriptorWarning, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
