// Two-view streams whose second view predicts from the base view, through the public API. The
// clips (tests/mvc_clips/make_interview_media.sh) make view 1 of copies of the base picture, the base
// picture moved left by 8 luma samples, and the base picture's own slices, so that each view 1
// picture is known from ffmpeg's decode of the encode: the base picture, or the whole coded
// base picture shifted (its right edge repeated) and then cropped.
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/support/FfmpegReference.h"
#include "SdkDecodeLoop.h"

#include <mfxmvc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace mfxsw_test {
namespace {
using qivo::mvc::test::MediaPath;
using qivo_test::FfmpegReference;

std::string Variant(const std::string& variant, const std::string& file) {
    return MediaPath("interview/" + variant + "/" + file);
}

// The clips' shift: a motion vector of 32 quarter samples.
constexpr size_t kShiftLumaSamples = 8;

// dependent_pictures.txt: the coded size, the cropping, and per picture in output order whether
// view 1 shows the base picture shifted.
struct DependentView {
    size_t codedWidth = 0, codedHeight = 0;
    size_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    std::vector<bool> shifted;
};

DependentView ReadDependentView(const std::string& variant) {
    const auto bytes = qivo::mvc::test::ReadFile(Variant(variant, "dependent_pictures.txt"));
    std::istringstream text(std::string(bytes.begin(), bytes.end()));
    DependentView view;
    std::string coded, crop;
    text >> coded >> view.codedWidth >> view.codedHeight >> crop >> view.crop[0] >> view.crop[1] >> view.crop[2] >>
        view.crop[3];
    for (std::string word; text >> word;) view.shifted.push_back(word == "shifted");
    return view;
}

// The visible part of a coded planar 4:2:0 picture, moved left by `shift` luma samples first.
std::vector<uint8_t> Visible(const uint8_t* coded, const DependentView& view, size_t shift) {
    std::vector<uint8_t> out;
    for (int plane = 0; plane < 3; ++plane) {
        const size_t sub = plane ? 2 : 1;
        const size_t w = view.codedWidth / sub, h = view.codedHeight / sub, by = shift / sub;
        for (size_t y = view.crop[2] / sub; y < h - view.crop[3] / sub; ++y)
            for (size_t x = view.crop[0] / sub; x < w - view.crop[1] / sub; ++x)
                out.push_back(coded[y * w + std::min(x + by, w - 1)]);
        coded += w * h;
    }
    return out;
}

// MD5s of view 1's pictures, from ffmpeg's uncropped decode of the encode.
std::vector<std::string> ExpectedDependentView(const std::string& variant) {
    const DependentView view = ReadDependentView(variant);
    const std::string raw = qivo::mvc::test::Run("ffmpeg -nostdin -loglevel error -flags2 +ignorecrop -i '" +
                                                 Variant(variant, "encode.264") +
                                                 "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    const size_t size = view.codedWidth * view.codedHeight * 3 / 2;
    std::vector<std::string> md5s;
    if (size == 0 || raw.size() != size * view.shifted.size()) return md5s;
    for (size_t i = 0; i < view.shifted.size(); ++i) {
        const auto* picture = reinterpret_cast<const uint8_t*>(raw.data()) + i * size;
        md5s.push_back(qivo_test::Md5Hex(Visible(picture, view, view.shifted[i] ? kShiftLumaSamples : 0)));
    }
    return md5s;
}

struct InterViewCase {
    const char* variant;
    const char* encoding;  // the folder of the encode the clip was built of
    mfxStatus expected;    // MFX_ERR_NONE: both views decode as described above
    size_t bufferSize = 1 << 20;  // small buffers cut access units and view headers anywhere
};

void PrintTo(const InterViewCase& c, std::ostream* os) { *os << c.variant << "/" << c.bufferSize; }

// Only P pictures of view 1 refer to the inter-view reference. In the weightb and temporal
// clips every B slice has a single list 0 entry, a picture of its own view, so the inter-view
// reference never enters a list of a picture with implicit weights or temporal direct
// prediction: those clips decode like the others. (In weightp and pyramid it does sit, unused,
// at the end of list 0 of P pictures that have fewer pictures of their own view than active
// entries.) An interlaced (MBAFF) clip and a clip declaring a third view are refused.
const InterViewCase kCases[] = {
    {"cavlc", "cavlc", MFX_ERR_NONE},       // CAVLC, cropped to 316x236, shifted pictures
    {"cabac", "cabac", MFX_ERR_NONE},       // CABAC, shifted pictures, prefix units
    {"cabac", "cabac", MFX_ERR_NONE, 997},
    {"pyramid", "pyramid", MFX_ERR_NONE},   // B pyramid
    {"weightp", "weightp", MFX_ERR_NONE},   // explicit weights, duplicated references
    {"slices", "slices", MFX_ERR_NONE},     // 4 slices per picture, shifted pictures
    {"hd", "hd", MFX_ERR_NONE},             // 1920x1080 coded as 1088, shifted pictures
    {"weightb", "weightb", MFX_ERR_NONE},   // implicit weights
    {"temporal", "temporal", MFX_ERR_NONE}, // temporal direct
    {"temporal_refs", "temporal_refs", MFX_ERR_NONE},  // temporal direct from far references
    {"mbaff", "mbaff", MFX_ERR_UNSUPPORTED},
    {"three_views", "cavlc", MFX_ERR_UNSUPPORTED},
};

class InterViewDecodeTest : public ::testing::TestWithParam<InterViewCase> {};

TEST_P(InterViewDecodeTest, ViewsAlternateBaseAsTheEncodeSecondAsDescribed) {
    const InterViewCase& c = GetParam();
    SdkDecodeLoop::Options options;
    options.multiview = true;
    options.bufferSize = c.bufferSize;
    DecodeRun run = SdkDecodeLoop::Run(Variant(c.variant, "combined.264"), options);
    if (c.expected != MFX_ERR_NONE) {
        EXPECT_EQ(run.status, c.expected) << "at " << run.failedAt;
        EXPECT_TRUE(run.pictures.empty());
        return;
    }
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    EXPECT_EQ(run.header.mfx.CodecProfile, MFX_PROFILE_AVC_STEREO_HIGH);

    const auto base = FfmpegReference::FrameMd5(Variant(c.encoding, "encode.264"), "yuv420p");
    const auto dependent = ExpectedDependentView(c.variant);
    ASSERT_FALSE(base.empty());
    ASSERT_EQ(dependent.size(), base.size());
    ASSERT_EQ(run.pictures.size(), 2 * base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        const DecodedPicture& first = run.pictures[2 * i];
        const DecodedPicture& second = run.pictures[2 * i + 1];
        EXPECT_EQ(first.info.FrameId.ViewId, 0) << "picture " << i;
        EXPECT_EQ(second.info.FrameId.ViewId, 1) << "picture " << i;
        EXPECT_EQ(first.md5, base[i]) << "base picture " << i;
        EXPECT_EQ(second.md5, dependent[i]) << "dependent picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, InterViewDecodeTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<InterViewCase>& info) {
                             const std::string name = info.param.variant;
                             return info.param.bufferSize == (1 << 20)
                                        ? name
                                        : name + "Buffer" + std::to_string(info.param.bufferSize);
                         });

// The expectations themselves: a shifted picture differs from the base picture, every other
// dependent picture equals it, so a decoder that serves the base view twice fails the clips
// with shifted pictures.
TEST(InterViewExpectations, ShiftedPicturesDifferFromTheBasePicture) {
    for (const char* variant : {"cavlc", "hd"}) {
        const auto base = FfmpegReference::FrameMd5(Variant(variant, "encode.264"), "yuv420p");
        const auto dependent = ExpectedDependentView(variant);
        const DependentView view = ReadDependentView(variant);
        ASSERT_EQ(dependent.size(), base.size()) << variant;
        ASSERT_NE(std::count(view.shifted.begin(), view.shifted.end(), true), 0) << variant;
        for (size_t i = 0; i < base.size(); ++i)
            EXPECT_EQ(dependent[i] == base[i], !view.shifted[i]) << variant << " picture " << i;
    }
}

}  // namespace
}  // namespace mfxsw_test
