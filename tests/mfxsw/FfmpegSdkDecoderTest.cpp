// Debian's ffmpeg decoding through its own Media SDK decoders on our runtime gets every picture
// its software decoders get: an SDK application we did not write, with its own reading of the
// SDK's rules (see FfmpegSdkClient.h for how it runs here).
#include "tests/support/FfmpegReference.h"
#include "FfmpegSdkClient.h"
#include "SdkDecodeLoop.h"
#include "TestMedia.h"

#include <mfxjpeg.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace mfxsw_test {
using qivo_test::FfmpegReference;
namespace {

struct ClientCase {
    const char* name;
    mfxU32 codec;
    bool sample;  // from the shared samples rather than generated
};

void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

std::string PathOf(const ClientCase& c) { return c.sample ? Sample(c.name) : Fixture(c.name); }

std::string TestName(const ::testing::TestParamInfo<ClientCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class FfmpegSdkDecoderTest : public ::testing::TestWithParam<ClientCase> {};

TEST_P(FfmpegSdkDecoderTest, EveryPictureEqualsTheSoftwareDecode) {
    const ClientCase& c = GetParam();
    std::string path = PathOf(c);
    ASSERT_FALSE(path.empty()) << "sample " << c.name << " is missing from the repository's samples";
    FfmpegSdkClient::Result ours = FfmpegSdkClient::FrameMd5(path, c.codec, ReferenceFormat(c.codec));
    ASSERT_EQ(ours.exitStatus, 0) << ours.log;
    std::vector<std::string> expected = FfmpegReference::FrameMd5(path, ReferenceFormat(c.codec));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(ours.md5.size(), expected.size()) << ours.log;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ours.md5[i], expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Clips, FfmpegSdkDecoderTest,
    ::testing::Values(ClientCase{"avc_progressive.264", MFX_CODEC_AVC, false},
                      ClientCase{"avc_mbaff.264", MFX_CODEC_AVC, false},
                      ClientCase{"avc_cropped.264", MFX_CODEC_AVC, false},
                      ClientCase{"avc_lowdelay.264", MFX_CODEC_AVC, false},
                      // Full range: both sides squeeze it into video range alike.
                      ClientCase{"avc_colour.264", MFX_CODEC_AVC, false},
                      ClientCase{"HCAFF1_HHI.264", MFX_CODEC_AVC, true},
                      // The base view: neither decoder shows the second.
                      ClientCase{"MVCDS-4.264", MFX_CODEC_AVC, true},
                      ClientCase{"mpeg2_progressive.m2v", MFX_CODEC_MPEG2, false},
                      ClientCase{"mpeg2_interlaced.m2v", MFX_CODEC_MPEG2, false},
                      ClientCase{"mpeg2_lowdelay.m2v", MFX_CODEC_MPEG2, false},
                      ClientCase{"mpeg2_colour.m2v", MFX_CODEC_MPEG2, false},
                      ClientCase{"vc1_ap_720p_from_wmv.vc1", MFX_CODEC_VC1, true},
                      ClientCase{"jpeg_420.mjpeg", MFX_CODEC_JPEG, false},
                      // ffmpeg does not know the pictures are fields: each is a picture.
                      ClientCase{"jpeg_fields.mjpeg", MFX_CODEC_JPEG, false}),
    TestName);

class FfmpegSdkDecoder422Test : public ::testing::TestWithParam<ClientCase> {};

// 4:2:2 pictures reach ffmpeg as the runtime's NV12: each equals the picture the runtime's
// public API gives for it (whose luma equals the software decode, see Decode422Test).
TEST_P(FfmpegSdkDecoder422Test, EveryPictureEqualsThePublicApisPicture) {
    const ClientCase& c = GetParam();
    std::string path = PathOf(c);
    FfmpegSdkClient::Result ours = FfmpegSdkClient::FrameMd5(path, c.codec, ReferenceFormat(c.codec));
    ASSERT_EQ(ours.exitStatus, 0) << ours.log;
    SdkDecodeLoop::Options options;
    options.codec = c.codec;
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    ASSERT_FALSE(run.pictures.empty());
    ASSERT_EQ(ours.md5.size(), run.pictures.size()) << ours.log;
    for (size_t i = 0; i < run.pictures.size(); ++i)
        EXPECT_EQ(ours.md5[i], run.pictures[i].md5) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Clips, FfmpegSdkDecoder422Test,
                         ::testing::Values(ClientCase{"jpeg_422.mjpeg", MFX_CODEC_JPEG, false},
                                           ClientCase{"mpeg2_422.m2v", MFX_CODEC_MPEG2, false},
                                           ClientCase{"mpeg2_422_1080i.m2v", MFX_CODEC_MPEG2, false}),
                         TestName);

}  // namespace
}  // namespace mfxsw_test
