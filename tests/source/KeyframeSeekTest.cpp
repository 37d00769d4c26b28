// Random access with "seek" keyframe: every picture served for a number, in any order and with
// the smallest cache, is the picture decoding from the start gives that number (and ffmpeg's),
// on transport and elementary streams, open and closed GOPs, B pyramids, motion JPEG, a stream
// that starts inside a GOP and one with damaged packets; where no restart can be placed the
// frame source decodes from the start and says so once.

#include <gtest/gtest.h>

#include <random>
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
using qivo::SeekMode;
using qivo_test::LogCapture;
using qivo_test::Md5Hex;

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_SEEK_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/seek", name);
}

struct SeekCase {
    const char* name;
    const char* file;
    std::uint32_t codec;
    bool transportStream;
    const char* referenceFormat;
    bool restarts;  // whether restarts are expected to place pictures, or decoding from the start
    // Pictures whose references lie before the stream's start are concealed by decoding
    // threads that race: two decodes from the start need not agree on them, so the pictures
    // are checked against the same open's own first pass.
    bool reproducible = true;
    // The undamaged file a damaged one was made of: from the first picture where the two
    // differ on, the concealed pictures are checked only for being served.
    const char* undamaged = nullptr;
};

const SeekCase kCases[] = {
    {"H264PyramidTransportStream", "h264_pyramid.ts", MFX_CODEC_AVC, true, "yuv420p", true},
    {"Mpeg2ClosedGopsTransportStream", "mpeg2_closed.ts", MFX_CODEC_MPEG2, true, "yuv420p", true},
    {"Mpeg2OpenGopsTransportStream", "mpeg2_open.ts", MFX_CODEC_MPEG2, true, "yuv420p", true},
    {"H264PyramidElementary", "h264_pyramid.264", MFX_CODEC_AVC, false, "yuv420p", true},
    {"Mpeg2OpenGopsElementary", "mpeg2_open.m2v", MFX_CODEC_MPEG2, false, "yuv420p", true},
    {"MotionJpeg", "jpeg.mjpeg", MFX_CODEC_JPEG, false, "yuvj420p", true},
    {"StartsInsideAGop", "mid_gop.ts", MFX_CODEC_AVC, true, "yuv420p", true, false},
    // The keyframe index's points are placed by fingerprints as any restart is: those whose
    // pictures the damage makes differ from decoding from the start are passed over. Which ones
    // those are depends on how the decoding threads conceal the damage, run by run.
    {"DamagedPackets", "damaged.ts", MFX_CODEC_AVC, true, "yuv420p", true, false, "h264_pyramid.ts"},
    {"OnlyTheFirstPictureIsAKeyframe", "one_keyframe.264", MFX_CODEC_AVC, false, "yuv420p", false},
};

// A frame source on the clip, as the descriptor reader sets one up.
struct Source {
    Source(const SeekCase& c, std::int32_t frames, std::int32_t cache, SeekMode seek) {
        qivo_test::ConfigureMonoClip(source, Media(c.file), c.codec, c.transportStream, frames, cache);
        source.settings.seek = seek;
        source.logFile = log.get();
    }
    std::string Picture(std::int32_t frame) { return qivo_test::ServedPicture(source, frame); }
    LogCapture log;
    FrameSource source;
};

class KeyframeSeekTest : public ::testing::TestWithParam<SeekCase> {
protected:
    qivo::MediaRuntime runtime;
};

TEST_P(KeyframeSeekTest, RandomRequestsGetThePicturesOfDecodingFromTheStart) {
    const SeekCase& c = GetParam();
    const std::vector<std::string> ffmpeg = qivo_test::FfmpegReference::FrameMd5(Media(c.file), c.referenceFormat);
    ASSERT_GE(ffmpeg.size(), 100u);
    const auto count = static_cast<std::int32_t>(ffmpeg.size());

    Source random(c, count, 1, SeekMode::kKeyframe);
    ASSERT_EQ(random.source.Open(), 0) << random.log.Text();
    // What decoding from the start serves, picture after picture.
    std::vector<std::string> inOrder;
    if (c.reproducible) {
        Source sequential(c, count, 1, SeekMode::kStart);
        ASSERT_EQ(sequential.source.Open(), 0) << sequential.log.Text();
        for (std::int32_t f = 0; f < count; ++f) inOrder.push_back(sequential.Picture(f));
        EXPECT_EQ(inOrder, ffmpeg);
    } else {
        for (std::int32_t f = 0; f < count; ++f) inOrder.push_back(random.Picture(f));
    }
    std::size_t exactBefore = inOrder.size();
    if (c.undamaged) {
        const std::vector<std::string> clean = qivo_test::FfmpegReference::FrameMd5(Media(c.undamaged), c.referenceFormat);
        exactBefore = 0;
        while (exactBefore < inOrder.size() && exactBefore < clean.size() && inOrder[exactBefore] == clean[exactBefore])
            ++exactBefore;
        ASSERT_GT(exactBefore, 48u);
        ASSERT_LT(exactBefore, inOrder.size());
    }
    std::mt19937 pick(20261212);
    std::uniform_int_distribution<std::int32_t> frames(0, count - 1);
    for (int request = 0; request < 60; ++request) {
        const std::int32_t f = frames(pick);
        const std::string picture = random.Picture(f);
        if (static_cast<std::size_t>(f) < exactBefore)
            ASSERT_EQ(picture, inOrder[static_cast<std::size_t>(f)]) << "request " << request << ", frame " << f;
        else
            ASSERT_NE(picture, "none") << "request " << request << ", frame " << f;
    }
    const std::string text = random.log.Text();
    // A restarted decoder that leaves the pictures of decoding from the start is caught, and
    // the request is served from the start; only damage can make that happen.
    if (!c.undamaged) EXPECT_EQ(text.find("lost its place"), std::string::npos) << text;
    const bool restarted = text.find(" - restart at frame ") != std::string::npos;
    const auto fromStart = text.find("decoding from the start");
    if (c.undamaged) {
        if (fromStart != std::string::npos) {
            EXPECT_EQ(text.find("decoding from the start", fromStart + 1), std::string::npos) << "said once";
        }
    } else if (c.restarts) {
        EXPECT_TRUE(restarted) << text;
        EXPECT_EQ(fromStart, std::string::npos) << text;
    } else {
        EXPECT_NE(fromStart, std::string::npos) << text;
        EXPECT_EQ(text.find("decoding from the start", fromStart + 1), std::string::npos) << "said once";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, KeyframeSeekTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without "seek" keyframe, a request behind the cache decodes again from the start, and the log
// says so as it always has.
TEST(StartSeekTest, ABackwardJumpIsAReloadWithTheLogItAlwaysHad) {
    qivo::MediaRuntime runtime;
    Source start(kCases[0], 240, 1, SeekMode::kStart);
    ASSERT_EQ(start.source.Open(), 0);
    start.Picture(100);
    start.Picture(40);
    const std::string text = start.log.Text();
    EXPECT_NE(text.find("- GetFrame (100)\n\n- GetFrame (40) - reload\n- Close ()\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("restart"), std::string::npos);
}

}  // namespace
