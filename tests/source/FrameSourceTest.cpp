// The frame source on real clips through Debian's dispatcher and our runtime: every picture it
// serves (in order, from the cache, after a jump, after a reload) must be the picture ffmpeg
// decodes for that number.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "MonoClipSource.h"
#include "common/MediaRuntime.h"
#include "source/FrameSource.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"
#include "tests/support/LogCapture.h"

namespace {

using qivo::FrameSource;
using qivo_test::FfmpegReference;
using qivo_test::LogCapture;
using qivo_test::Md5Hex;

// Returns the path of a fixture clip, through GeneratedMedia with the decoding fixture script and
// the media/decoding folder beside the binary directory.
std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding",
                                     name);
}

// One test clip: the MFX codec id given to the source, whether the file is a transport stream, and
// the pixel format ffmpeg decodes it into for the reference digests.
struct Clip {
    const char* file;
    std::uint32_t codec;
    bool transportStream;
    const char* referenceFormat;  // JPEG keeps its full range
};

// Index 0 is the H.264 elementary clip and index 1 the MPEG-2 one; the single-clip tests below
// pick them by these positions.
const Clip kClips[] = {
    {"h264.264", MFX_CODEC_AVC, false, "yuv420p"},
    {"mpeg2.m2v", MFX_CODEC_MPEG2, false, "yuv420p"},
    {"h264_192.m2ts", MFX_CODEC_AVC, true, "yuv420p"},
    {"jpeg.mjpeg", MFX_CODEC_JPEG, false, "yuvj420p"},
};

class FrameSourceTest : public ::testing::Test {
protected:
    // Configures the source as the descriptor reader would for a mono clip.
    void SetUpSource(const Clip& clip, std::int32_t frames, std::int32_t cache, bool reload) {
        qivo_test::ConfigureMonoClip(source, Media(clip.file), clip.codec, clip.transportStream, frames, cache);
        source.settings.reload = reload;
        // The source writes its log through this raw pointer, which stays valid because log is
        // declared before source and so outlives it.
        source.logFile = log.get();
    }
    // Digest of the picture the source serves for frame, in the same form as the FfmpegReference
    // digests it is compared with.
    std::string Picture(std::int32_t frame) { return qivo_test::ServedPicture(source, frame); }

    // Declared first, so it is constructed before and destroyed after both the log and the source.
    qivo::MediaRuntime runtime;
    LogCapture log;
    FrameSource source;
};

class EveryClip : public FrameSourceTest, public ::testing::WithParamInterface<Clip> {};

TEST_P(EveryClip, ServesFfmpegsPictureForEveryNumberWhateverTheOrder) {
    const Clip clip = GetParam();
    const std::vector<std::string> expected = FfmpegReference::FrameMd5(Media(clip.file), clip.referenceFormat);
    // At least ten frames keep the requests below, from frame 4 up to count - 5, apart from one
    // another and beyond a four-picture cache.
    ASSERT_GE(expected.size(), 10u);
    const auto count = static_cast<std::int32_t>(expected.size());
    SetUpSource(clip, count, 4, true);
    ASSERT_EQ(source.Open(), 0) << log.Text();
    EXPECT_EQ(source.width, 320);
    EXPECT_EQ(source.height, 240);
    EXPECT_EQ(source.totalFrames, count);
    // A 4:2:0 picture is 320 * 240 = 76800 luma bytes plus half as much chroma, 115200 bytes in
    // all.
    EXPECT_EQ(source.FrameSize(), 320 * 240 * 3 / 2);

    // In order, then back inside the cache, a jump forward, and a jump back beyond the cache.
    std::vector<std::int32_t> order;
    for (std::int32_t n = 0; n < 5; ++n) order.push_back(n);
    order.insert(order.end(), {2, 1, 4, count - 2, count - 5, count - 1, 3, 0});
    // Every served picture's digest must equal ffmpeg's digest for that number, whichever route
    // served it.
    for (std::int32_t n : order) EXPECT_EQ(Picture(n), expected[static_cast<std::size_t>(n)]) << "frame " << n;

    // With four cache slots and reload on, the log must show frame 2 served from the cache and the
    // later request for frame 3 reopening the clip.
    const std::string text = log.Text();
    EXPECT_NE(text.find("- GetFrame (2) - from cache\n"), std::string::npos);
    EXPECT_NE(text.find("- GetFrame (3) - reload\n- Close ()\n"), std::string::npos);
    // One past the last frame is out of range and gets no picture at all.
    EXPECT_EQ(source.GetFrame(count), nullptr);
    EXPECT_NE(text.find("- Open ()\n"), std::string::npos);
}

// Test names are built from file names with every non-alphanumeric character replaced by an
// underscore, so h264_192.m2ts becomes h264_192_m2ts.
INSTANTIATE_TEST_SUITE_P(Clips, EveryClip, ::testing::ValuesIn(kClips),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// With one cache slot and reload off, frame 5 requested after frame 9 gets frame 9, the oldest
// cached picture, and the log names the frame actually served.
TEST_F(FrameSourceTest, WithoutReloadABackwardRequestGetsTheOldestCachedPicture) {
    const std::vector<std::string> expected = FfmpegReference::FrameMd5(Media("h264.264"), "yuv420p");
    SetUpSource(kClips[0], static_cast<std::int32_t>(expected.size()), 1, false);
    ASSERT_EQ(source.Open(), 0);
    EXPECT_EQ(Picture(9), expected[9]);
    EXPECT_EQ(Picture(5), expected[9]);
    EXPECT_NE(log.Text().find("- GetFrame (5) - got frame 9\n"), std::string::npos);
}

TEST_F(FrameSourceTest, PicturesBeyondTheStreamAreBlack) {
    const std::vector<std::string> expected = FfmpegReference::FrameMd5(Media("mpeg2.m2v"), "yuv420p");
    const auto count = static_cast<std::int32_t>(expected.size());
    // The source is told of three more frames than the stream holds, so count to count + 2 lie
    // beyond the stream.
    SetUpSource(kClips[1], count + 3, 1, false);
    ASSERT_EQ(source.Open(), 0);
    const std::uint8_t* last = source.GetFrame(count + 2);
    ASSERT_NE(last, nullptr);
    // Limited-range black: bytes 0 to 76799 (luma) must be 16, and bytes 76800 to 115199 (chroma)
    // must be 128.
    const std::size_t luma = 320 * 240;
    for (std::size_t i = 0; i < static_cast<std::size_t>(source.FrameSize()); ++i)
        ASSERT_EQ(last[i], i < luma ? 16 : 128) << "byte " << i;
    // The slot of a black picture holds no frame number.
    source.GetFrame(0);
    // Reload is off and the single slot holds the black picture, so this backward request is
    // served that slot, logged as frame -1.
    EXPECT_NE(log.Text().find("- GetFrame (0) - got frame -1\n"), std::string::npos);
}

TEST_F(FrameSourceTest, TheLogDescribesTheSetUpAndThePictures) {
    // 36 frames and three cache slots match the Frame count and Cache length lines expected below.
    SetUpSource(kClips[0], 36, 3, true);
    ASSERT_EQ(source.Open(), 0);
    source.Close();
    const std::string text = log.Text();
    const std::string runtime = "Media SDK impl\t\tSOFTWARE (";
    const auto implementation = text.find(runtime);
    ASSERT_NE(implementation, std::string::npos) << text;
    // Cuts out the library path between "SOFTWARE (" and the next ")\n", which must name
    // libmfxsw64.so.1.
    const auto path = text.substr(implementation + runtime.size(), text.find(")\n", implementation) - implementation - runtime.size());
    EXPECT_NE(path.find("/libmfxsw64.so.1"), std::string::npos) << path;
    // Each fragment may appear anywhere in the log, but the long entry also fixes the order of the
    // decompressed parameters, up to the Open marker.
    for (const char* line : {"Media SDK version\t1.35\n", "Memory type\t\tSystem\n", "Async depth\t\t4\n",
                             "Input  video\t\tAVC \n", "Source picture:\n", "  Resolution\t\t320x240\n",
                             "  PAR       \t\t1:1\n", "  Structure\t\tProgressive \n",
                             "  Crop X,Y,W,H\t\t0,0,320,240\n", "Frame rate\t\t25.000\n",
                             "Output format\t\tYUV420\n",
                             "Decompressed parameters:\nWidth        = 320\nHeight       = 240\n"
                             "Frame size   = 115200\nFrame count  = 36\nFrame rate   = 25.000\n"
                             "Fieldtype    = progressive\nCache length = 3\n- Open ()\n",
                             "- Close ()\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
}

// Video memory: the runtime decodes into the device's surfaces and the pipeline reads them back
// through the allocator; the pictures are those of system memory.
struct MemoryCase {
    const char* name;
    std::uint32_t memoryType;
    // The set-up report line that must name this memory type.
    const char* reportLine;
};

const MemoryCase kMemoryCases[] = {
    {"Direct3D9", qivo::kMemoryD3D9, "Memory type\t\tD3D9\n"},
    {"Direct3D11", qivo::kMemoryD3D11, "Memory type\t\tD3D11\n"},
};

class VideoMemory : public FrameSourceTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(VideoMemory, ServesFfmpegsPicturesAndSaysWhichMemoryItUses) {
    // The H.264 elementary, H.264 transport stream and JPEG clips are run here; the MPEG-2 clip is
    // not.
    for (const Clip& clip : {kClips[0], kClips[2], kClips[3]}) {
        const std::vector<std::string> expected = FfmpegReference::FrameMd5(Media(clip.file), clip.referenceFormat);
        const auto count = static_cast<std::int32_t>(expected.size());
        SetUpSource(clip, count, 2, true);
        source.settings.memoryType = GetParam().memoryType;
        ASSERT_EQ(source.Open(), 0) << clip.file << log.Text();
        for (std::int32_t n = 0; n < count; ++n) EXPECT_EQ(Picture(n), expected[static_cast<std::size_t>(n)]) << clip.file << " frame " << n;
        // After the full pass the two slots hold the last two frames, so frame 1 lies before the
        // cache and is served through a reload in the chosen memory.
        EXPECT_EQ(Picture(1), expected[1]) << clip.file << " after a reload";
        // Closed before the next clip reconfigures and reopens the same source member.
        source.Close();
    }
    // The log gathers all three clips, so finding the report line once shows which memory type was
    // used.
    EXPECT_NE(log.Text().find(GetParam().reportLine), std::string::npos) << log.Text();
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoMemory, ::testing::ValuesIn(kMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailedOpen {
    const char* name;
    // Edits the working H.264 settings that SetUpSource made, so each case changes one thing in an
    // otherwise good set-up.
    std::function<void(qivo::SourceSettings&)> change;
    std::vector<std::string> lines;  // in the collected error text, in this order
};

class FailedOpens : public FrameSourceTest, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(FailedOpens, ExplainInTheSystemsWords) {
    SetUpSource(kClips[0], 36, 1, true);
    GetParam().change(source.settings);
    std::string message;
    EXPECT_EQ(source.Open(&message), FrameSource::kFailed);
    // Each fragment is searched for after the end of the previous match, so fragments must appear
    // in the listed order and may not overlap.
    std::size_t from = 0;
    for (const std::string& line : GetParam().lines) {
        const auto at = message.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "\nin:\n" << message;
        from = at + line.size();
    }
    // A failed open leaves the source closed, and even frame 0 then gets no picture.
    EXPECT_FALSE(source.IsOpened());
    EXPECT_EQ(source.GetFrame(0), nullptr);
}

// The hardware cases use system memory or a Direct3D 9 device and expect the session start itself
// to be refused; NoFrameCount sets a frame count of zero.
const FailedOpen kFailedOpens[] = {
    {"NoSequenceHeader", [](auto& s) { s.inputFiles = {Media("no_header.264")}; },
     {"ERROR: expect more data at input (-10),\tsrc\\pipeline_decode (123)\n\n",
      "ERROR: expect more data at input (-10),\tsrc\\pipeline_decode (786)\n\n"}},
    {"MissingFile", [](auto& s) { s.inputFiles = {"/nonexistent/missing.264"}; },
     {"ERROR: Cannot open input file /nonexistent/missing.264\n", "ERROR: File reader initialization failed.\n"}},
    {"HardwareWithSystemMemory", [](auto& s) { s.impl = MFX_IMPL_HARDWARE_ANY; },
     {"ERROR: Cannot initialize Intel Media SDK session.\n"}},
    // Hardware through a Direct3D device gets one attempt, which this machine refuses.
    {"HardwareWithDirect3D9Memory", [](auto& s) { s.impl = MFX_IMPL_HARDWARE_ANY; s.memoryType = qivo::kMemoryD3D9; },
     {"ERROR: Cannot initialize Intel Media SDK session.\n"}},
    {"NoFrameCount", [](auto& s) { s.frameCount = 0; }, {"File too small for even one frame."}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpens, ::testing::ValuesIn(kFailedOpens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
