// qivohost end to end on clips made at test time: what it exports equals, picture for picture
// and sample for sample, what ffmpeg decodes and what the source files hold; `info --json`
// reports what the clips are; bad requests are refused in one line. Cases differ only in data.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostMedia.h"
#include "HostRun.h"
#include "host/Host.h"
#include "host/PluginDriver.h"
#include "host/PluginLibrary.h"
#include "tests/support/RawSamples.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/MvcConformance.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

enum class Fixture { kDecoding, kHost };

std::string Media(Fixture fixture, const std::string& name) {
    if (fixture == Fixture::kDecoding) {
        return qivo_test::GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding",
                                         name);
    }
    return qivo_test::GeneratedMedia(QIVO_HOST_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/host", name);
}

// The text with every "{key}" replaced by its value.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        const std::string mark = "{" + key + "}";
        for (auto pos = text.find(mark); pos != std::string::npos; pos = text.find(mark, pos + value.size())) {
            text.replace(pos, mark.size(), value);
        }
    }
    return text;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Per-picture MD5 of the planes of a YUV4MPEG2 stream of 4:2:0 pictures.
std::vector<std::string> Y4mFrameMd5s(const std::string& bytes) {
    std::vector<std::string> md5s;
    const auto headerEnd = bytes.find('\n');
    if (bytes.rfind("YUV4MPEG2 ", 0) != 0 || headerEnd == std::string::npos) {
        ADD_FAILURE() << "not a YUV4MPEG2 stream: " << bytes.substr(0, 40);
        return md5s;
    }
    const std::string header = bytes.substr(0, headerEnd);
    int width = 0, height = 0;
    std::sscanf(std::strstr(header.c_str(), " W"), " W%d", &width);
    std::sscanf(std::strstr(header.c_str(), " H"), " H%d", &height);
    const std::size_t pictureSize = static_cast<std::size_t>(width) * height * 3 / 2;
    std::size_t pos = headerEnd + 1;
    while (pos < bytes.size()) {
        if (bytes.compare(pos, 6, "FRAME\n") != 0 || pos + 6 + pictureSize > bytes.size()) {
            ADD_FAILURE() << "damaged frame " << md5s.size() << " at byte " << pos;
            break;
        }
        md5s.push_back(qivo_test::Md5Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos + 6, pictureSize));
        pos += 6 + pictureSize;
    }
    return md5s;
}

// A raw clip is its own reference: the file cut into pictures.
std::vector<std::string> RawFrameMd5s(const std::string& path, int width, int height) {
    const std::string bytes = ReadFile(path);
    const std::size_t pictureSize = static_cast<std::size_t>(width) * height * 3 / 2;
    std::vector<std::string> md5s;
    for (std::size_t pos = 0; pos + pictureSize <= bytes.size(); pos += pictureSize) {
        md5s.push_back(qivo_test::Md5Hex(reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos, pictureSize));
    }
    return md5s;
}

// ---------------------------------------------------------------------------------------------
// Pictures

struct VideoCase {
    const char* name;
    Fixture fixture;
    const char* file;
    const char* keys;        // [Video] besides the file name
    const char* reference;   // ffmpeg's pixel format; null for raw frames, their own reference
    int frames;
    bool countWrittenBack;   // the open stores "num_frames" in the descriptor
    bool toStandardOutput;
};

const VideoCase kVideoCases[] = {
    {"H264Elementary", Fixture::kDecoding, "h264.264", "codec=h264\nnum_frames=36\n", "yuv420p", 36, false, false},
    {"H264ElementaryToStandardOutput", Fixture::kDecoding, "h264.264", "codec=h264\nnum_frames=36\n", "yuv420p", 36,
     false, true},
    {"Mpeg2Elementary", Fixture::kDecoding, "mpeg2.m2v", "codec=mpeg2\nnum_frames=36\n", "yuv420p", 36, false, false},
    {"H264Ts188", Fixture::kHost, "h264_188.ts", "codec=h264\ncontainer=TS\n", "yuv420p", 36, true, false},
    {"H264Ts192", Fixture::kDecoding, "h264_192.m2ts", "codec=h264\ncontainer=M2TS\n", "yuv420p", 36, true, false},
    {"Mpeg2Ts192", Fixture::kHost, "mpeg2_192.m2ts", "codec=mpeg2\ncontainer=TS\n", "yuv420p", 36, true, false},
    {"Jpeg", Fixture::kDecoding, "jpeg.mjpeg", "codec=jpeg\nnum_frames=12\nframe_rate=25\n", "yuvj420p", 12, false,
     false},
    {"RawYv12", Fixture::kHost, "yv12_720x576.yuv", "width=720\nheight=576\nframe_rate=25\n", nullptr, 5, true, false},
};

class VideoExportTest : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoExportTest, EveryPictureEqualsTheReference) {
    const VideoCase& c = GetParam();
    TempDir dir;
    const std::string media = Media(c.fixture, c.file);
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\nfilename=" + media + "\n" + c.keys);
    const std::string out = dir.File("clip.y4m");

    const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + (c.toStandardOutput ? "-" : out));
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard output carries the pictures and nothing else; the report goes to standard error.
    const std::string y4m = c.toStandardOutput ? run.out : ReadFile(out);
    EXPECT_NE((c.toStandardOutput ? run.err : run.out).find("exported " + std::to_string(c.frames) + " frames"),
              std::string::npos)
        << run.out << run.err;

    const std::vector<std::string> reference =
        c.reference ? qivo_test::FfmpegReference::FrameMd5(media, c.reference) : RawFrameMd5s(media, 720, 576);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(c.frames));
    EXPECT_EQ(Y4mFrameMd5s(y4m), reference);
    if (c.countWrittenBack) {
        EXPECT_NE(ReadFile(descriptor).find("num_frames=" + std::to_string(c.frames)), std::string::npos)
            << ReadFile(descriptor);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoExportTest, ::testing::ValuesIn(kVideoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An editor jumping backwards through a transport stream with a cache of one picture: decoding
// starts again from the beginning, or the oldest cached picture answers, as the clip says.
struct JumpCase {
    const char* name;
    const char* reload;
    std::vector<int> requested;
    std::vector<int> served;
};

const JumpCase kJumpCases[] = {
    {"ReloadOn", "reload=true", {20, 3, 21, 2, 35, 0}, {20, 3, 21, 2, 35, 0}},
    {"ReloadOff", "reload=false", {20, 3, 21, 2, 35, 0}, {20, 20, 21, 21, 35, 35}},
};

class FrameJumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(FrameJumpTest, BackwardRequestsGetThePictureTheClipChose) {
    const JumpCase& c = GetParam();
    TempDir dir;
    const std::string media = Media(Fixture::kHost, "h264_188.ts");
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\nfilename=" + media + "\ncodec=h264\ncontainer=TS\ncache=1\n" + c.reload + "\n");
    std::string list;
    for (int frame : c.requested) list += (list.empty() ? "" : ",") + std::to_string(frame);

    const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m") + " --frames " + list);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> reference = qivo_test::FfmpegReference::FrameMd5(media, "yuv420p");
    ASSERT_EQ(reference.size(), 36u);
    std::vector<std::string> expected;
    for (int frame : c.served) expected.push_back(reference[static_cast<std::size_t>(frame)]);
    EXPECT_EQ(Y4mFrameMd5s(ReadFile(dir.File("clip.y4m"))), expected);
}

INSTANTIATE_TEST_SUITE_P(TransportStream, FrameJumpTest, ::testing::ValuesIn(kJumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Stereo

// The stereo tests' clips (tests/mvc_clips): two x264 encodes and the two-view stream built of them.
using qivo_test::StereoMedia;

enum class Eye { kLeft, kRight };
enum class Stack { kNone, kSideBySide, kTopAndBottom };

struct StereoCase {
    const char* name;
    const char* keys;     // [Video] besides file name, codec, rate and count
    const char* options;  // the export's
    Stack stack;
    Eye first;            // the view alone, or the one on the left or top
};

const StereoCase kStereoCases[] = {
    {"Stream0IsTheLeftView", "", "--stream 0", Stack::kNone, Eye::kLeft},
    {"Stream1IsTheRightView", "", "--stream 1", Stack::kNone, Eye::kRight},
    {"SideBySide", "layout=sbs\n", "", Stack::kSideBySide, Eye::kLeft},
    {"SideBySideSwapped", "layout=sbs\nswapLR=true\n", "", Stack::kSideBySide, Eye::kRight},
    {"TopAndBottom", "layout=tab\n", "", Stack::kTopAndBottom, Eye::kLeft},
    {"TopAndBottomSwapped", "layout=tab\nswapLR=true\n", "", Stack::kTopAndBottom, Eye::kRight},
    {"LeftEye", "layout=l\n", "", Stack::kNone, Eye::kLeft},
    {"RightEye", "layout=r\n", "", Stack::kNone, Eye::kRight},
    // The eye is picked from the composed picture, so swapping the views swaps the eye.
    {"LeftEyeSwapped", "layout=l\nswapLR=true\n", "", Stack::kNone, Eye::kRight},
    {"RightEyeSwapped", "layout=r\nswapLR=true\n", "", Stack::kNone, Eye::kLeft},
};

// MD5s of ffmpeg's pictures of the two encodes, placed as the layout places them.
std::vector<std::string> ComposedMd5s(const StereoCase& c, int width, int height) {
    const std::vector<std::uint8_t> left = qivo_test::FfmpegReference::RawVideo(StereoMedia("left.264"), "yuv420p");
    const std::vector<std::uint8_t> right = qivo_test::FfmpegReference::RawVideo(StereoMedia("right.264"), "yuv420p");
    const std::vector<std::uint8_t>& first = c.first == Eye::kLeft ? left : right;
    const std::vector<std::uint8_t>& second = c.first == Eye::kLeft ? right : left;
    const std::size_t pictureSize = static_cast<std::size_t>(width) * height * 3 / 2;
    std::vector<std::string> md5s;
    for (std::size_t at = 0; at + pictureSize <= first.size() && at + pictureSize <= second.size(); at += pictureSize) {
        std::vector<std::uint8_t> picture;
        std::size_t offset = at;
        for (int plane = 0; plane < 3; ++plane) {
            const std::size_t w = plane ? width / 2 : width, h = plane ? height / 2 : height;
            if (c.stack == Stack::kSideBySide) {
                for (std::size_t row = 0; row < h; ++row) {
                    picture.insert(picture.end(), first.begin() + offset + row * w, first.begin() + offset + (row + 1) * w);
                    picture.insert(picture.end(), second.begin() + offset + row * w, second.begin() + offset + (row + 1) * w);
                }
            } else {
                picture.insert(picture.end(), first.begin() + offset, first.begin() + offset + w * h);
                if (c.stack == Stack::kTopAndBottom)
                    picture.insert(picture.end(), second.begin() + offset, second.begin() + offset + w * h);
            }
            offset += w * h;
        }
        md5s.push_back(qivo_test::Md5Hex(picture));
    }
    return md5s;
}

class StereoExportTest : public ::testing::TestWithParam<StereoCase> {};

// The three ways a descriptor names a stereo pair: one combined stream, the two views' elementary
// streams, the two views' transport streams (where the second view's parameter sets follow the
// base view's first slices).
const char* const kStereoSources[] = {
    "filename=combined.264\n",
    "filename=base.264\nfilename_dep=dependent.264\n",
    "filename=base.ts\nfilename_dep=dependent.ts\ncontainer=TS\n",
};

std::string StereoDescriptor(const TempDir& dir, const std::string& source, const std::string& keys) {
    std::string text = source;
    for (const char* name : {"combined.264", "base.264", "dependent.264", "base.ts", "dependent.ts"}) {
        const auto at = text.find(name);
        if (at != std::string::npos) text.replace(at, std::strlen(name), StereoMedia(name));
    }
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\n" + text + "codec=mvc\nframe_rate=25\nnum_frames=24\n" + keys);
    return descriptor;
}

TEST_P(StereoExportTest, EveryPictureHoldsTheViewsOfTheirOwnEncodes) {
    const StereoCase& c = GetParam();
    const std::vector<std::string> expected = ComposedMd5s(c, 320, 240);
    ASSERT_EQ(expected.size(), 24u);
    for (const char* source : kStereoSources) {
        TempDir dir;
        const std::string descriptor = StereoDescriptor(dir, source, c.keys);
        const RunResult run =
            RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m") + " " + c.options);
        ASSERT_EQ(run.status, 0) << source << run.err;
        EXPECT_EQ(Y4mFrameMd5s(ReadFile(dir.File("clip.y4m"))), expected) << source;
    }
}

TEST(StereoInfoTest, AStereoClipWithoutLayoutIsTwoLabelledStreamsWithTheAudioOnTheFirst) {
    TempDir dir;
    WriteFile(dir.File("audio.pcm"), std::string(48000 / 25 * 24 * 4, '\0'));
    const std::string descriptor = StereoDescriptor(
        dir, kStereoSources[0], "[Audio]\nfilename=audio.pcm\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n");
    const RunResult run = RunHost(dir, dir.Path(), "info " + descriptor + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    ASSERT_EQ(report["streams"].size(), 2u) << run.out;
    const nlohmann::json& left = report["streams"][0];
    const nlohmann::json& right = report["streams"][1];
    EXPECT_EQ(left["label"], "ADBE.Stereoscopic.Left");
    EXPECT_EQ(right["label"], "ADBE.Stereoscopic.Right");
    // Each stream runs at the picture rate, not at the rate of the views together.
    for (const nlohmann::json* stream : {&left, &right}) {
        EXPECT_EQ((*stream)["rateNumerator"], 25);
        EXPECT_EQ((*stream)["rateDenominator"], 1);
    }
    EXPECT_EQ(left["hasAudio"], true);
    EXPECT_EQ(right["hasAudio"], false);
}

// The host asks for streams until one answers that none follows; asked beyond that, the
// plug-in says there is no such stream.
TEST(StereoInfoTest, TheStreamsAnswerAnotherFollowsThenLastThenNoSuchStream) {
    TempDir dir;
    const std::string descriptor = StereoDescriptor(dir, kStereoSources[0], "");
    host::Host host;
    const host::PluginLibrary library = host::PluginLibrary::Load(std::string(QIVO_BIN_DIR) + "/libQIVOImport.so");
    ASSERT_TRUE(library.Loaded()) << library.Error();
    host::PluginDriver driver(host, library.Entry());
    host::ClipState clip;
    ASSERT_EQ(driver.Open(descriptor, clip), host::kResultSuccess);
    const std::int32_t expected[] = {host::kResultAnotherStream, host::kResultSuccess, host::kResultNoMoreStreams};
    for (std::int32_t stream = 0; stream < 3; ++stream) {
        host::FileInfoRecord info;
        EXPECT_EQ(driver.ClipInfo(clip, stream, info), expected[stream]) << "stream " << stream;
    }
    EXPECT_EQ(driver.Close(clip), host::kResultSuccess);
}

// The conformance stream whose second view predicts from the base view: each view exports.
TEST(StereoInfoTest, ASecondViewPredictedFromTheBaseViewExportsAsItsOwnStream) {
    const std::string sample = std::string(QIVO_SAMPLES_DIR) + "/MVCDS-4.264";
    TempDir dir;
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\nfilename=" + sample + "\ncodec=mvc\nnum_frames=9\nframe_rate=25\nlog_file=clip.log\n");
    const std::vector<std::string> expected[] = {qivo_test::FfmpegReference::FrameMd5(sample, "yuv420p"),
                                                 qivo_test::SecondViewOfTheMvcConformanceSample()};
    for (int stream = 0; stream < 2; ++stream) {
        const std::string out = dir.File("view" + std::to_string(stream) + ".y4m");
        const RunResult run =
            RunHost(dir, dir.Path(), "export " + descriptor + " --stream " + std::to_string(stream) + " -o " + out);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Y4mFrameMd5s(ReadFile(out)), expected[stream]) << "stream " << stream;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StereoExportTest, ::testing::ValuesIn(kStereoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip whose second view predicts from the base view (tests/mvc_clips/make_interview_media.sh,
// variant cabac, 320x240 and not cropped): view 1 shows the base picture, or on the pictures
// dependent_pictures.txt calls "shifted" the base picture moved left by 8 samples with its right
// edge repeated, which ffmpeg's filters make of the encode's pictures.
struct InterViewSource {
    const char* name;
    const char* keys;  // [Video] naming the two views' files in {dir}
};

const InterViewSource kInterViewSources[] = {
    {"ElementaryStreams", "filename={dir}/base.264\nfilename_dep={dir}/dependent.264\n"},
    {"TransportStreams", "filename={dir}/base.ts\nfilename_dep={dir}/dependent.ts\ncontainer=TS\n"},
};

void PrintTo(const InterViewSource& source, std::ostream* os) { *os << source.name; }

class InterViewExportTest : public ::testing::TestWithParam<InterViewSource> {};

TEST_P(InterViewExportTest, SideBySideHoldsTheBasePictureAndTheSecondViewAsBuilt) {
    const std::string clip = StereoMedia("interview/cabac");
    const int width = 320, height = 240;
    const std::size_t pictureSize = width * height * 3 / 2;
    const std::vector<std::uint8_t> base = qivo_test::FfmpegReference::RawVideo(clip + "/encode.264", "yuv420p");
    const std::vector<std::uint8_t> shifted = qivo_test::FfmpegReference::RawVideo(
        clip + "/encode.264", "yuv420p", "crop=iw-8:ih:8:0,pad=iw+8:ih:0:0,fillborders=right=8:mode=smear");
    std::vector<bool> isShifted;
    std::istringstream described(ReadFile(clip + "/dependent_pictures.txt"));
    std::string line;
    std::getline(described, line);  // the coded size and cropping
    while (std::getline(described, line)) isShifted.push_back(line == "shifted");
    ASSERT_EQ(isShifted.size(), 24u);
    ASSERT_EQ(base.size(), 24 * pictureSize);
    ASSERT_EQ(shifted.size(), base.size());

    std::vector<std::string> expected;
    for (std::size_t i = 0; i < isShifted.size(); ++i) {
        const std::uint8_t* left = base.data() + i * pictureSize;
        const std::uint8_t* right = (isShifted[i] ? shifted : base).data() + i * pictureSize;
        std::vector<std::uint8_t> picture;
        for (int plane = 0; plane < 3; ++plane) {
            const std::size_t w = plane ? width / 2 : width, h = plane ? height / 2 : height;
            for (std::size_t row = 0; row < h; ++row) {
                picture.insert(picture.end(), left + row * w, left + (row + 1) * w);
                picture.insert(picture.end(), right + row * w, right + (row + 1) * w);
            }
            left += w * h;
            right += w * h;
        }
        expected.push_back(qivo_test::Md5Hex(picture));
    }

    TempDir dir;
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\n" + Fill(GetParam().keys, {{"dir", clip}}) +
                              "codec=mvc\nframe_rate=25\nnum_frames=24\nlayout=sbs\n");
    const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Y4mFrameMd5s(ReadFile(dir.File("clip.y4m"))), expected);
}

INSTANTIATE_TEST_SUITE_P(InputPaths, InterViewExportTest, ::testing::ValuesIn(kInterViewSources),
                         [](const auto& info) { return std::string(info.param.name); });

// What the runtime cannot decode exactly it refuses, and the clip's log says why.
TEST(InterViewExportTest, ARefusedClipSaysWhyInItsLog) {
    const struct {
        const char* variant;
        const char* reason;
    } cases[] = {
        {"mbaff", "ERROR: The dependent view may code fields or macroblock-adaptive frames; only frame "
                  "pictures are decoded.\n"},
        {"three_views", "ERROR: The stream has 3 views; two are decoded.\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string descriptor = dir.File("clip.qivo");
        WriteFile(descriptor, "[Video]\nfilename=" + StereoMedia(std::string("interview/") + c.variant) +
                                  "/combined.264\ncodec=mvc\nframe_rate=25\nnum_frames=12\nlog_file=clip.log\n");
        const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m"));
        EXPECT_EQ(run.status, 1) << c.variant;
        EXPECT_FALSE(Exists(dir.File("clip.y4m"))) << c.variant;
        EXPECT_NE(ReadFile(dir.File("clip.log")).find(c.reason), std::string::npos) << c.variant << ": " << run.err;
    }
}

// ---------------------------------------------------------------------------------------------
// Audio

using qivo_test::ReadRawSamples;
using qivo_test::SampleFormat;

struct Wave {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;
};

// A WAVE file of IEEE float samples as qivohost writes it, plain (fmt of 18 bytes) or extensible
// (40 bytes, for more than two channels of a known layout); anything else fails the test.
Wave ReadWave(const std::string& bytes) {
    Wave wave;
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16); };
    const std::size_t fmt = bytes.size() >= 20 ? u32(16) : 0;
    const std::size_t header = 12 + 8 + fmt + 12 + 8;
    if ((fmt != 18 && fmt != 40) || bytes.size() < header || bytes.compare(0, 4, "RIFF") != 0 ||
        bytes.compare(8, 8, "WAVEfmt ") != 0 || bytes.compare(20 + fmt, 4, "fact") != 0 ||
        bytes.compare(32 + fmt, 4, "data") != 0) {
        ADD_FAILURE() << "not a float WAVE file of qivohost's layout";
        return wave;
    }
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u16(20), fmt == 18 ? 3 : 0xFFFE);  // IEEE float, or extensible with the float sub-format
    if (fmt == 40) EXPECT_EQ(u16(44), 3);
    EXPECT_EQ(u16(34), 32);  // bits per sample
    wave.channels = u16(22);
    wave.sampleRate = static_cast<int>(u32(24));
    EXPECT_EQ(u32(28), u32(24) * u16(22) * 4);
    EXPECT_EQ(u32(36 + fmt), bytes.size() - header);
    EXPECT_EQ(static_cast<std::uint64_t>(u32(28 + fmt)) * wave.channels * 4, bytes.size() - header);  // fact
    wave.samples.resize((bytes.size() - header) / 4);
    std::memcpy(wave.samples.data(), bytes.data() + header, wave.samples.size() * 4);
    return wave;
}

struct AudioCase {
    const char* name;
    const char* file;
    const char* keys;  // [Audio] besides the file name
    const char* reference;
    SampleFormat format;
    std::vector<int> order;  // channels of the reference as the audio file stores them
    int channels;
    double scale;            // full scale of the integer samples
    const char* selection;   // the export's frame options
    std::vector<int> frames; // the frames they select of the 12
};

// Video of 12 frames at 25 per second: 23040 sample frames at 48 kHz, of which the audio files'
// 0.4 s fill 19200; the rest must be silence.
const std::vector<int> kAllFrames = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

const AudioCase kAudioCases[] = {
    {"Raw16BitLittleEndian", "pcm16le.raw", "sample_rate=48000\nnum_channels=2\nbit_depth=16\n", "pcm16le.raw",
     SampleFormat::kS16Le, {}, 2, 32768, "", kAllFrames},
    {"Raw16BitLittleEndianRun", "pcm16le.raw", "sample_rate=48000\nnum_channels=2\nbit_depth=16\n", "pcm16le.raw",
     SampleFormat::kS16Le, {}, 2, 32768, "--start 3 --count 4", {3, 4, 5, 6}},
    {"Raw24BitBigEndian", "pcm24be.raw", "sample_rate=48000\nnum_channels=2\nbit_depth=24\nendian=big\n",
     "pcm24be.raw", SampleFormat::kS24Be, {}, 2, 8388608, "", kAllFrames},
    // The packet header's 48 kHz, 6 channels and 24 bits override the descriptor's numbers.
    // Blu-ray LPCM stores 5.1 as L R C Ls Rs LFE; the plug-in hands channels over in the file's
    // order and names them, and qivohost writes them in the WAVE mask's order, FL FR FC LFE SL SR,
    // which is the order of the source the stream was made from.
    {"LpcmInTransportStream", "lpcm.m2ts", "container=TS\nsample_rate=44100\nnum_channels=2\nbit_depth=16\n",
     "lpcm_source.s24le", SampleFormat::kS24Le, {}, 6, 8388608, "", kAllFrames},
    {"LpcmInTransportStreamJumping", "lpcm.m2ts", "container=TS\n", "lpcm_source.s24le", SampleFormat::kS24Le,
     {}, 6, 8388608, "--frames 9,2,3,11", {9, 2, 3, 11}},
    {"LpcmInTransportStreamRanges", "lpcm.m2ts", "container=TS\n", "lpcm_source.s24le", SampleFormat::kS24Le,
     {}, 6, 8388608, "--frames 9-11,2,4-3", {9, 10, 11, 2, 4, 3}},
};

class AudioExportTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioExportTest, EverySampleEqualsTheSource) {
    const AudioCase& c = GetParam();
    TempDir dir;
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, 12);
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=" +
                              Media(Fixture::kHost, c.file) + "\n" + c.keys);

    const RunResult run = RunHost(dir, dir.Path(), "export " + descriptor + " -o " + dir.File("clip.y4m") + " --audio " +
                                                       dir.File("clip.wav") + " " + c.selection);
    ASSERT_EQ(run.status, 0) << run.err;
    const Wave wave = ReadWave(ReadFile(dir.File("clip.wav")));
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.sampleRate, 48000);

    const std::vector<std::int32_t> source = ReadRawSamples(Media(Fixture::kHost, c.reference), c.format, c.channels, c.order);
    ASSERT_EQ(source.size(), 19200u * c.channels);
    constexpr std::size_t kPerFrame = 1920;
    std::vector<std::int32_t> expected;
    for (int frame : c.frames) {
        for (std::size_t i = frame * kPerFrame * c.channels; i < (frame + 1) * kPerFrame * c.channels; ++i) {
            expected.push_back(i < source.size() ? source[i] : 0);
        }
    }
    ASSERT_EQ(wave.samples.size(), expected.size());
    std::size_t mismatches = 0, first = expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (static_cast<double>(wave.samples[i]) * c.scale != expected[i]) {
            if (mismatches++ == 0) first = i;
        }
    }
    EXPECT_EQ(mismatches, 0u) << "first at sample " << first << " of " << expected.size();
}

INSTANTIATE_TEST_SUITE_P(Sources, AudioExportTest, ::testing::ValuesIn(kAudioCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Clip information

struct InfoCase {
    const char* name;
    const char* media;       // from the decoding tests' clips, or null
    int rawWidth, rawHeight, rawFrames;  // a raw clip made here when there is no media
    const char* audio;       // a raw audio file of the host fixture, or null
    const char* descriptor;  // with {video} and {audio} for the files
    const char* expected;    // JSON the report must contain
};

const InfoCase kInfoCases[] = {
    {"H264At25", "h264.264", 0, 0, 0, nullptr, "[Video]\nfilename={video}\ncodec=h264\nnum_frames=36\n",
     R"({"result": 0, "frames": 36, "description": "Field Type: Progressive\nCodec: H.264\nNumber of Frames: 36\nCache: 1\n",
         "streams": [{"hasVideo": true, "width": 320, "height": 240, "rateNumerator": 25, "rateDenominator": 1,
                      "duration": 36, "fieldType": 0, "parNum": 1, "parDen": 1, "pixelFormat": "yv12",
                      "label": null, "hasAudio": false}]})"},
    {"NtscRate", nullptr, 64, 48, 300, nullptr, "[Video]\nfilename={video}\nwidth=64\nheight=48\nframe_rate=30000/1001\n",
     R"({"frames": 300, "streams": [{"rateNumerator": 30000, "rateDenominator": 1001, "duration": 300300}]})"},
    {"AudioAsLongAsTheVideo", nullptr, 64, 48, 250, "pcm16le.raw",
     "[Video]\nfilename={video}\nwidth=64\nheight=48\nframe_rate=25\n"
     "[Audio]\nfilename={audio}\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n",
     R"({"streams": [{"hasAudio": true, "sampleRate": 48000, "channels": 2, "audioSamples": 480000}]})"},
    {"ProgressiveSd", nullptr, 320, 240, 1, nullptr, "[Video]\nfilename={video}\nwidth=320\nheight=240\nframe_rate=25\n",
     R"({"pixelFormat": "yv12", "streams": [{"fieldType": 0, "pixelFormat": "yv12"}]})"},
    {"ProgressiveAtTheSdLimit", nullptr, 1024, 640, 1, nullptr,
     "[Video]\nfilename={video}\nwidth=1024\nheight=640\nframe_rate=25\n", R"({"pixelFormat": "yv12"})"},
    {"ProgressiveHd", nullptr, 1280, 720, 1, nullptr, "[Video]\nfilename={video}\nwidth=1280\nheight=720\nframe_rate=50\n",
     R"({"pixelFormat": "yv17", "streams": [{"rateNumerator": 50, "rateDenominator": 1}]})"},
    {"InterlacedSd", nullptr, 720, 576, 1, nullptr,
     "[Video]\nfilename={video}\nwidth=720\nheight=576\nframe_rate=25\nfield_type=TFF\nPAR=16:15\n",
     R"({"pixelFormat": "yvi2", "streams": [{"fieldType": 1, "parNum": 16, "parDen": 15}]})"},
    {"InterlacedHd", nullptr, 1920, 1080, 1, nullptr,
     "[Video]\nfilename={video}\nwidth=1920\nheight=1080\nframe_rate=30000/1001\nfield_type=BFF\n",
     R"({"pixelFormat": "yvi7", "streams": [{"fieldType": 2}]})"},
    {"RawDescription", nullptr, 64, 48, 100, nullptr, "[Video]\nfilename={video}\nwidth=64\nheight=48\nframe_rate=25\ncache=1\n",
     R"({"description": "Field Type: Progressive\nCodec: Uncompressed YV12\nNumber of Frames: 100\nCache: 1\n"})"},
};

// Every key of `expected` is in `actual` with the same value; lists match item by item.
void ExpectContains(const nlohmann::json& actual, const nlohmann::json& expected, const std::string& where = "") {
    if (expected.is_object()) {
        ASSERT_TRUE(actual.is_object()) << where;
        for (const auto& [key, value] : expected.items()) {
            ASSERT_TRUE(actual.contains(key)) << where << "/" << key;
            ExpectContains(actual[key], value, where + "/" + key);
        }
    } else if (expected.is_array()) {
        ASSERT_TRUE(actual.is_array()) << where;
        ASSERT_EQ(actual.size(), expected.size()) << where;
        for (std::size_t i = 0; i < expected.size(); ++i) ExpectContains(actual[i], expected[i], where + "/" + std::to_string(i));
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

class InfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoTest, ReportsWhatTheClipIs) {
    const InfoCase& c = GetParam();
    TempDir dir;
    std::string video = dir.File("video.yuv");
    if (c.media) {
        video = Media(Fixture::kDecoding, c.media);
    } else {
        qivo_test::WriteRawClip(video, c.rawWidth, c.rawHeight, c.rawFrames);
    }
    const std::string audio = c.audio ? Media(Fixture::kHost, c.audio) : "";
    const std::string descriptor = dir.File("clip.qivo");
    WriteFile(descriptor, Fill(c.descriptor, {{"video", video}, {"audio", audio}}));

    const RunResult run = RunHost(dir, dir.Path(), "info " + descriptor + " --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json report = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    ExpectContains(report, nlohmann::json::parse(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Clips, InfoTest, ::testing::ValuesIn(kInfoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Refusals

struct FailureCase {
    const char* name;
    const char* args;     // with {clip}, {bad}, {long} and {dir}
    const char* message;  // how the one line on standard error starts
};

const FailureCase kFailureCases[] = {
    {"UnknownOption", "export {clip} -o {dir}/o.y4m --bogus", "qivohost: unknown option --bogus"},
    {"FrameNotANumber", "export {clip} -o {dir}/o.y4m --frames 3,x", "qivohost: --frames: 'x' is neither a frame number nor a range such as 200-210"},
    {"StreamBeyondTheClip", "export {clip} -o {dir}/o.y4m --stream 1", "qivohost: --stream 1: the clip has 1 stream"},
    {"FrameBeyondTheEnd", "export {clip} -o {dir}/o.y4m --frames 2,36",
     "qivohost: frame 36 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
    {"RunBeyondTheEnd", "export {clip} -o {dir}/o.y4m --start 30 --count 7",
     "qivohost: frame 36 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
    {"UnwritableOutput", "export {clip} -o {dir}/missing/o.y4m",
     "qivohost: cannot write {dir}/missing/o.y4m: No such file or directory"},
    {"NoOutput", "export {clip}", "qivohost: export needs -o OUT.y4m (or -o - for standard output)"},
    {"FramesWithARun", "export {clip} -o {dir}/o.y4m --frames 1 --start 2",
     "qivohost: --frames cannot be combined with --start or --count"},
    {"PathTooLongForTheHost", "info {long}", "qivohost: {long}: path longer than the host's 259 characters"},
    {"MediaThatIsNotThere", "info {dir}/clip.ts", "qivohost: {dir}/clip.ts: cannot open it: No such file or directory"},
    {"ClipThatCannotOpen", "export {bad} -o {dir}/o.y4m",
     "qivohost: cannot open {bad}: 2, the clip cannot be opened; log {dir}/bad.log: ERROR: "},
};

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, SaysWhyInOneLineAndWritesNothing) {
    const FailureCase& c = GetParam();
    TempDir dir;
    const std::map<std::string, std::string> names = {{"clip", dir.File("clip.qivo")},
                                                      {"bad", dir.File("bad.qivo")},
                                                      {"dir", dir.Path()},
                                                      {"long", dir.File(std::string(260, 'a') + ".qivo")}};
    WriteFile(names.at("clip"), "[Video]\nfilename=" + Media(Fixture::kDecoding, "h264.264") + "\ncodec=h264\nnum_frames=36\n");
    // No picture can be found in it: the decoder's start fails, and the log says how.
    WriteFile(names.at("bad"), "[Video]\nfilename=" + Media(Fixture::kDecoding, "no_header.264") +
                                   "\ncodec=h264\nnum_frames=10\nlog_file=bad.log\n");

    const RunResult run = RunHost(dir, dir.Path(), Fill(c.args, names));
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.err.size();) {
        const std::size_t end = run.err.find('\n', start);
        const std::string line = run.err.substr(start, end - start);
        // The plug-in's own load and unload messages are not the host's to count.
        if (line.rfind("Adobe Premiere: ", 0) != 0) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind(Fill(c.message, names), 0), 0u) << lines[0];
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(Exists(dir.File("o.y4m")));
}

INSTANTIATE_TEST_SUITE_P(Requests, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
