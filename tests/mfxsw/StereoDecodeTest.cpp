// Two-view streams through the public API: each view of a stereo clip whose second view
// predicts only from itself equals ffmpeg's decode of the encode it was built from, and the
// surfaces alternate between the views. A second view that predicts from the base view is
// decoded too (its own clips are in InterViewDecodeTest).
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/MvcConformance.h"
#include "OpenDecoder.h"
#include "SdkDecodeLoop.h"
#include "TestMedia.h"

#include <mfxmvc.h>

#include <gtest/gtest.h>

namespace mfxsw_test {
namespace {
using qivo::mvc::test::MediaPath;
using qivo_test::FfmpegReference;

struct StereoCase {
    const char* name;
    size_t bufferSize;  // small buffers cut access units and view headers anywhere
};

void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.name << "/" << c.bufferSize; }

class StereoDecodeTest : public ::testing::TestWithParam<StereoCase> {};

TEST_P(StereoDecodeTest, ViewsAlternateAndEqualTheirOwnEncodes) {
    SdkDecodeLoop::Options options;
    options.multiview = true;
    options.bufferSize = GetParam().bufferSize;
    const std::string dir = std::string(GetParam().name);
    DecodeRun run = SdkDecodeLoop::Run(MediaPath(dir + "combined.264"), options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    EXPECT_EQ(run.header.mfx.CodecProfile, MFX_PROFILE_AVC_STEREO_HIGH);
    // Two views need two surfaces for every one a single view needs.
    EXPECT_EQ(run.request.NumFrameSuggested, 2 * options.asyncDepth);

    const auto left = FfmpegReference::FrameMd5(MediaPath("left.264"), "yuv420p");
    const auto right = FfmpegReference::FrameMd5(MediaPath("right.264"), "yuv420p");
    ASSERT_FALSE(left.empty());
    ASSERT_EQ(left.size(), right.size());
    ASSERT_EQ(run.pictures.size(), 2 * left.size());
    for (size_t i = 0; i < left.size(); ++i) {
        const DecodedPicture& base = run.pictures[2 * i];
        const DecodedPicture& second = run.pictures[2 * i + 1];
        EXPECT_EQ(base.info.FrameId.ViewId, 0) << "picture " << i;
        EXPECT_EQ(second.info.FrameId.ViewId, 1) << "picture " << i;
        EXPECT_EQ(base.md5, left[i]) << "left picture " << i;
        EXPECT_EQ(second.md5, right[i]) << "right picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, StereoDecodeTest,
                         ::testing::Values(StereoCase{"", 1 << 20}, StereoCase{"", 997},
                                           StereoCase{"prefix/", 1 << 20}),
                         [](const ::testing::TestParamInfo<StereoCase>& info) {
                             return std::string(info.param.name[0] ? "PrefixUnits" : "Plain") +
                                    std::to_string(info.param.bufferSize);
                         });

// Without the view description the application asks for the base view alone, as before.
TEST(StereoDecodeTest, WithoutTheViewDescriptionOnlyTheBaseViewIsDecoded) {
    DecodeRun run = SdkDecodeLoop::Run(MediaPath("combined.264"), SdkDecodeLoop::Options{});
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    const auto left = FfmpegReference::FrameMd5(MediaPath("left.264"), "yuv420p");
    ASSERT_EQ(run.pictures.size(), left.size());
    for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(run.pictures[i].md5, left[i]) << i;
}

// The conformance stream whose second view (view id 2) predicts from the base view.
TEST(StereoDecodeTest, ASecondViewPredictedFromTheBaseViewIsDecoded) {
    std::string path = Sample("MVCDS-4.264");
    ASSERT_FALSE(path.empty()) << "sample MVCDS-4.264 is missing from the repository's samples";
    SdkDecodeLoop::Options options;
    options.multiview = true;
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    const auto base = FfmpegReference::FrameMd5(path, "yuv420p");
    ASSERT_EQ(base.size(), qivo_test::SecondViewOfTheMvcConformanceSample().size());
    ASSERT_EQ(run.pictures.size(), 2 * base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        EXPECT_EQ(run.pictures[2 * i].info.FrameId.ViewId, 0) << i;
        EXPECT_EQ(run.pictures[2 * i + 1].info.FrameId.ViewId, 2) << i;
        EXPECT_EQ(run.pictures[2 * i].md5, base[i]) << "base picture " << i;
        EXPECT_EQ(run.pictures[2 * i + 1].md5, qivo_test::SecondViewOfTheMvcConformanceSample()[i]) << "second view " << i;
    }
}

// An application that gives only the view count at Init leaves the dependencies to the stream's
// own subset SPS, which the first picture brings.
TEST(StereoDecodeTest, InterViewPredictionFoundInTheStreamIsFollowedFromTheFirstPicture) {
    std::string path = Sample("MVCDS-4.264");
    ASSERT_FALSE(path.empty()) << "sample MVCDS-4.264 is missing from the repository's samples";
    mfxExtMVCSeqDesc desc{};
    desc.Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
    desc.Header.BufferSz = sizeof desc;
    desc.NumView = 2;
    mfxExtBuffer* ext[] = {&desc.Header};
    OpenDecoder::Options options;
    options.adjust = [&ext](mfxVideoParam& par) {
        par.ExtParam = ext;
        par.NumExtParam = 1;
    };
    OpenDecoder decoder(path, MFX_CODEC_AVC, options);
    ASSERT_EQ(decoder.headerStatus, MFX_ERR_NONE);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    std::vector<mfxU16> views;
    for (int i = 0; i < 4; ++i) {
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        ASSERT_EQ(decoder.Next(&out, &sync), MFX_ERR_NONE) << i;
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 60000), MFX_ERR_NONE);
        views.push_back(out->Info.FrameId.ViewId);
    }
    EXPECT_EQ(views, (std::vector<mfxU16>{0, 2, 0, 2}));
}

}  // namespace
}  // namespace mfxsw_test
