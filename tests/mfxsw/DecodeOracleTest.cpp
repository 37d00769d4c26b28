// Every picture the runtime decodes equals, byte for byte, what ffmpeg makes of the same file
// on the same libavcodec (visible area, planar 4:2:0).
#include "tests/support/FfmpegReference.h"
#include "SdkDecodeLoop.h"
#include "TestMedia.h"

#include <mfxjpeg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mfxsw_test {
using qivo_test::FfmpegReference;
using qivo_test::Md5Hex;
namespace {

struct OracleCase {
    const char* name;
    mfxU32 codec;
    bool sample;          // from the shared samples rather than generated
    bool interlaced;      // some output pictures must be marked as field pairs
};

std::string PathOf(const OracleCase& c) { return c.sample ? Sample(c.name) : Fixture(c.name); }

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class DecodeOracleTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(DecodeOracleTest, EveryPictureEqualsFfmpeg) {
    const OracleCase& c = GetParam();
    std::string path = PathOf(c);
    ASSERT_FALSE(path.empty()) << "sample " << c.name << " is missing from the repository's samples";
    SdkDecodeLoop::Options options;
    options.codec = c.codec;
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    std::vector<std::string> expected = FfmpegReference::FrameMd5(path, ReferenceFormat(c.codec));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(run.pictures.size(), expected.size());
    bool sawInterlaced = false;
    for (size_t i = 0; i < std::min(expected.size(), run.pictures.size()); ++i) {
        EXPECT_EQ(run.pictures[i].md5, expected[i]) << "picture " << i;
        EXPECT_EQ(run.pictures[i].info.FourCC, static_cast<mfxU32>(MFX_FOURCC_NV12));
        EXPECT_EQ(run.pictures[i].info.FrameId.ViewId, 0);
        mfxU16 fields = MFX_PICSTRUCT_FIELD_TFF | MFX_PICSTRUCT_FIELD_BFF;
        if (run.pictures[i].info.PicStruct & fields) sawInterlaced = true;
    }
    EXPECT_EQ(sawInterlaced, c.interlaced);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, DecodeOracleTest,
    ::testing::Values(OracleCase{"avc_progressive.264", MFX_CODEC_AVC, false, false},
                      OracleCase{"avc_mbaff.264", MFX_CODEC_AVC, false, true},
                      OracleCase{"avc_cropped.264", MFX_CODEC_AVC, false, false},
                      OracleCase{"HCAFF1_HHI.264", MFX_CODEC_AVC, true, true},
                      OracleCase{"MVCDS-4.264", MFX_CODEC_AVC, true, false},
                      OracleCase{"mpeg2_progressive.m2v", MFX_CODEC_MPEG2, false, false},
                      OracleCase{"mpeg2_interlaced.m2v", MFX_CODEC_MPEG2, false,
                                 true},
                      OracleCase{"vc1_ap_720p_from_wmv.vc1", MFX_CODEC_VC1, true, false},
                      OracleCase{"jpeg_420.mjpeg", MFX_CODEC_JPEG, false, false}),
    [](const ::testing::TestParamInfo<OracleCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Surfaces reached only through the application's allocator get the same pictures, and the
// runtime asks that allocator for them once at Init and gives them back at Close.
TEST(DecodeVideoMemoryTest, PicturesThroughTheAllocatorEqualFfmpeg) {
    std::string path = Fixture("avc_progressive.264");
    SdkDecodeLoop::Options options;
    options.videoMemory = true;
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    const mfxU16 decoderTarget = MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET | MFX_MEMTYPE_FROM_DECODE |
                                 MFX_MEMTYPE_EXTERNAL_FRAME;
    EXPECT_EQ(run.request.Type, decoderTarget);
    std::vector<std::string> expected = FfmpegReference::FrameMd5(path, "yuv420p");
    ASSERT_EQ(run.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.pictures[i].md5, expected[i]) << "picture " << i;

    // The loop's own Alloc came first; the runtime's is the second, for the same surfaces.
    EXPECT_EQ(run.afterInit.allocCalls, 2);
    EXPECT_EQ(run.afterInit.requestTypes, (std::vector<mfxU16>{decoderTarget, decoderTarget}));
    EXPECT_EQ(run.afterInit.freeCalls, 0);
    EXPECT_EQ(run.afterInit.held, 2);
    EXPECT_EQ(run.afterInit.locksHeld, 0);
    // Close gives back exactly what Init took, with every Lock undone.
    EXPECT_EQ(run.afterClose.allocCalls, 2);
    EXPECT_EQ(run.afterClose.freeCalls, 1);
    EXPECT_EQ(run.afterClose.held, 1) << "the runtime's Free named its own response";
    EXPECT_EQ(run.afterClose.locksHeld, 0);
    // Each picture is written and read only under a Lock: at least one of the runtime's and
    // one of the loop's.
    EXPECT_GE(run.afterClose.lockCalls, static_cast<int>(2 * expected.size()));
}

// Two consecutive field pictures fill one surface, woven as ffmpeg's weave filter weaves them.
TEST(DecodeJpegFieldsTest, FieldPairsAreWovenIntoOneSurface) {
    std::string path = Fixture("jpeg_fields.mjpeg");
    for (auto [order, first] : {std::pair{mfxU16{MFX_PICSTRUCT_FIELD_TFF}, "top"},
                                std::pair{mfxU16{MFX_PICSTRUCT_FIELD_BFF}, "bottom"}}) {
        SCOPED_TRACE(first);
        SdkDecodeLoop::Options options;
        options.codec = MFX_CODEC_JPEG;
        options.jpegFieldOrder = order;
        DecodeRun run = SdkDecodeLoop::Run(path, options);
        ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
        EXPECT_EQ(run.header.mfx.FrameInfo.CropH, 120);
        std::vector<std::string> expected = FfmpegReference::FrameMd5(
            path, "yuvj420p", std::string("weave=first_field=") + first);
        ASSERT_EQ(run.pictures.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(run.pictures[i].md5, expected[i]) << "picture " << i;
            EXPECT_EQ(run.pictures[i].info.PicStruct, order);
            EXPECT_EQ(run.pictures[i].info.CropH, 240);
        }
    }
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

struct Case422 {
    const char* name;
    mfxU32 codec;
    bool interlaced;
    double minimumPsnr;  // of the chroma, against ffmpeg's conversion of the same kind
};

void PrintTo(const Case422& c, std::ostream* os) { *os << c.name; }

class Decode422Test : public ::testing::TestWithParam<Case422> {};

// 4:2:2 pictures become NV12 by averaging chroma rows in pairs, of the same field in an
// interlaced picture; luma is untouched. The chroma is compared with ffmpeg's own conversion
// (swscale's, field by field for interlaced pictures), which filters differently.
TEST_P(Decode422Test, LumaEqualsFfmpegAndChromaIsClose) {
    const Case422& c = GetParam();
    std::string path = Fixture(c.name);
    SdkDecodeLoop::Options options;
    options.codec = c.codec;
    options.keepPlanes = true;
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    // Described as what the surfaces receive.
    for (const mfxFrameInfo* info : {&run.header.mfx.FrameInfo, &run.request.Info}) {
        EXPECT_EQ(info->FourCC, static_cast<mfxU32>(MFX_FOURCC_NV12));
        EXPECT_EQ(info->ChromaFormat, MFX_CHROMAFORMAT_YUV420);
    }
    if (c.codec == MFX_CODEC_JPEG) {
        EXPECT_EQ(run.header.mfx.JPEGChromaFormat, MFX_CHROMAFORMAT_YUV422H);
    }
    const char* format = ReferenceFormat(c.codec);
    std::vector<uint8_t> reference = qivo_test::FfmpegReference::RawVideo(path, format, c.interlaced ? "scale=interl=1" : "");
    ASSERT_FALSE(run.pictures.empty());
    const size_t frameSize = run.pictures[0].planes.size();
    ASSERT_EQ(reference.size(), frameSize * run.pictures.size());
    const mfxFrameInfo& info = run.pictures[0].info;
    EXPECT_EQ((info.PicStruct & MFX_PICSTRUCT_FIELD_TFF) != 0, c.interlaced);
    const size_t luma = size_t(info.CropW) * info.CropH;
    double worst = INFINITY;
    for (size_t i = 0; i < run.pictures.size(); ++i) {
        const uint8_t* ours = run.pictures[i].planes.data();
        const uint8_t* theirs = reference.data() + i * frameSize;
        EXPECT_EQ(0, std::memcmp(ours, theirs, luma)) << "luma of picture " << i;
        worst = std::min(worst, Psnr(ours + luma, theirs + luma, frameSize - luma));
    }
    std::printf("%s: 4:2:2 -> 4:2:0 chroma PSNR against ffmpeg (%s%s), worst picture: %.2f dB\n",
                c.name, format, c.interlaced ? ", field by field" : "", worst);
    RecordProperty("chroma_psnr_db", std::to_string(worst));
    EXPECT_GT(worst, c.minimumPsnr);
    if (c.interlaced) {
        // Averaging rows of different fields would bring the colour of one field into the
        // other: ffmpeg's frame-wise conversion, which does that, must be further away.
        std::vector<uint8_t> mixed = qivo_test::FfmpegReference::RawVideo(path, format);
        ASSERT_EQ(mixed.size(), reference.size());
        double fieldWise = 0, frameWise = 0;
        for (size_t i = 0; i < run.pictures.size(); ++i) {
            const uint8_t* ours = run.pictures[i].planes.data() + luma;
            fieldWise += Psnr(ours, reference.data() + i * frameSize + luma, frameSize - luma);
            frameWise += Psnr(ours, mixed.data() + i * frameSize + luma, frameSize - luma);
        }
        EXPECT_GT(fieldWise, frameWise);
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, Decode422Test,
                         ::testing::Values(Case422{"jpeg_422.mjpeg", MFX_CODEC_JPEG, false, 40.0},
                                           Case422{"mpeg2_422.m2v", MFX_CODEC_MPEG2, false, 40.0},
                                           Case422{"mpeg2_422_1080i.m2v", MFX_CODEC_MPEG2, true, 38.0}),
                         [](const ::testing::TestParamInfo<Case422>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace mfxsw_test
