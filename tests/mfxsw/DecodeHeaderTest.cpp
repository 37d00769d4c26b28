// DecodeHeader describes the stream as the SDK does and leaves the bitstream at the header.
#include "SdkSession.h"
#include "TestMedia.h"

#include <mfxjpeg.h>
#include <mfxmvc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace mfxsw_test {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Wraps the vector as a bitstream with nothing consumed: offset 0, and length and capacity both
// equal to the vector's size. The bitstream borrows the vector's storage, so the vector must
// outlive it and must not be resized while it is in use.
mfxBitstream Over(std::vector<uint8_t>& bytes, mfxU16 flags = 0) {
    mfxBitstream bs{};
    bs.Data = bytes.data();
    bs.DataLength = bs.MaxLength = static_cast<mfxU32>(bytes.size());
    bs.DataFlag = flags;
    return bs;
}

// The picture description DecodeHeader must report for one stream; sample picks the repository's
// samples over the local fixtures when looking up the file by name.
struct HeaderCase {
    const char* name;
    bool sample;
    mfxU32 codec;
    mfxU16 width, height, cropX, cropY, cropW, cropH;
    mfxU32 rateN, rateD;
    mfxU16 aspectW, aspectH, picStruct;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class DecodeHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

// A successful header search must fill the frame info from the stream. It must keep fields the
// application set and leave the bitstream offset at the header, since the header starts the file.
TEST_P(DecodeHeaderTest, DescribesTheStream) {
    const HeaderCase& c = GetParam();
    std::string path = c.sample ? Sample(c.name) : Fixture(c.name);
    ASSERT_FALSE(path.empty()) << "sample " << c.name << " is missing from the repository's samples";
    std::vector<uint8_t> bytes = ReadFile(path);
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxBitstream bs = Over(bytes);
    mfxVideoParam par{};
    par.mfx.CodecId = c.codec;
    // An arbitrary nonzero marker, checked afterwards to show DecodeHeader leaves application
    // fields alone.
    par.AsyncDepth = 7;
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    const mfxFrameInfo& fi = par.mfx.FrameInfo;
    EXPECT_EQ(fi.Width, c.width);
    EXPECT_EQ(fi.Height, c.height);
    EXPECT_EQ(fi.CropX, c.cropX);
    EXPECT_EQ(fi.CropY, c.cropY);
    EXPECT_EQ(fi.CropW, c.cropW);
    EXPECT_EQ(fi.CropH, c.cropH);
    EXPECT_EQ(fi.FrameRateExtN, c.rateN);
    EXPECT_EQ(fi.FrameRateExtD, c.rateD);
    EXPECT_EQ(fi.AspectRatioW, c.aspectW);
    EXPECT_EQ(fi.AspectRatioH, c.aspectH);
    EXPECT_EQ(fi.PicStruct, c.picStruct);
    EXPECT_EQ(fi.FourCC, static_cast<mfxU32>(MFX_FOURCC_NV12));
    EXPECT_EQ(fi.ChromaFormat, MFX_CHROMAFORMAT_YUV420);
    EXPECT_EQ(fi.BitDepthLuma, 8);
    EXPECT_EQ(par.AsyncDepth, 7) << "application fields stay as they were";
    EXPECT_EQ(bs.DataOffset, 0u) << "the header at the start of the file is not consumed";
}

// Field-capable streams report an unknown picture structure and leave the structure to each
// picture.
constexpr mfxU16 kProg = MFX_PICSTRUCT_PROGRESSIVE, kField = MFX_PICSTRUCT_UNKNOWN;

// Sizes are aligned while crops keep the coded size. For example, avc_cropped shows 200x118, which
// rounds up to multiples of 16 as 208x128. The field-capable 320x240 streams round their height to
// a multiple of 32, giving 256.
INSTANTIATE_TEST_SUITE_P(
    Streams, DecodeHeaderTest,
    ::testing::Values(
        HeaderCase{"avc_progressive.264", false, MFX_CODEC_AVC, 320, 240, 0, 0, 320, 240, 25, 1, 1, 1, kProg},
        // Field-capable sequences are aligned to 32 rows and leave the structure to each picture.
        HeaderCase{"avc_mbaff.264", false, MFX_CODEC_AVC, 320, 256, 0, 0, 320, 240, 25, 1, 1, 1, kField},
        HeaderCase{"avc_cropped.264", false, MFX_CODEC_AVC, 208, 128, 0, 0, 200, 118, 25, 1, 1, 1, kProg},
        HeaderCase{"HCAFF1_HHI.264", true, MFX_CODEC_AVC, 352, 288, 0, 0, 352, 288, 0, 0, 0, 0, kField},
        HeaderCase{"mpeg2_progressive.m2v", false, MFX_CODEC_MPEG2, 320, 240, 0, 0, 320, 240, 25, 1, 1, 1, kProg},
        HeaderCase{"mpeg2_interlaced.m2v", false, MFX_CODEC_MPEG2, 320, 256, 0, 0, 320, 240, 25, 1, 1, 1, kField},
        HeaderCase{"vc1_ap_720p_from_wmv.vc1", true, MFX_CODEC_VC1, 1280, 720, 0, 0, 1280, 720, 30000, 1001, 0, 0, kProg},
        HeaderCase{"jpeg_420.mjpeg", false, MFX_CODEC_JPEG, 320, 240, 0, 0, 320, 240, 0, 0, 1, 1, kProg},
        HeaderCase{"jpeg_422.mjpeg", false, MFX_CODEC_JPEG, 320, 240, 0, 0, 320, 240, 0, 0, 1, 1, kProg}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) {
        // Test names may hold only letters, digits and underscores, so "avc_progressive.264"
        // becomes "avc_progressive_264".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The colour fields DecodeHeader must write into the video signal buffer for one fixture.
struct SignalCase {
    const char* name;
    mfxU32 codec;
    mfxU16 fullRange, description, primaries, transfer, matrix;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class VideoSignalTest : public ::testing::TestWithParam<SignalCase> {};

// The colour description clients label their pictures by (ffmpeg takes the range from it).
TEST_P(VideoSignalTest, DecodeHeaderReportsTheStreamsColour) {
    const SignalCase& c = GetParam();
    std::vector<uint8_t> bytes = ReadFile(Fixture(c.name));
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    // DecodeHeader fills this buffer only because it is attached to par; the id and size identify
    // its type.
    mfxExtVideoSignalInfo signal{};
    signal.Header.BufferId = MFX_EXTBUFF_VIDEO_SIGNAL_INFO;
    signal.Header.BufferSz = sizeof signal;
    mfxExtBuffer* ext[] = {&signal.Header};
    mfxVideoParam par{};
    par.mfx.CodecId = c.codec;
    par.ExtParam = ext;
    par.NumExtParam = 1;
    mfxBitstream bs = Over(bytes);
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    EXPECT_EQ(signal.VideoFullRange, c.fullRange);
    EXPECT_EQ(signal.ColourDescriptionPresent, c.description);
    EXPECT_EQ(signal.ColourPrimaries, c.primaries);
    EXPECT_EQ(signal.TransferCharacteristics, c.transfer);
    EXPECT_EQ(signal.MatrixCoefficients, c.matrix);
}

// 1 is BT.709 in the tables these streams code, 2 "unspecified".
INSTANTIATE_TEST_SUITE_P(
    Streams, VideoSignalTest,
    ::testing::Values(SignalCase{"avc_progressive.264", MFX_CODEC_AVC, 0, 0, 2, 2, 2},
                      SignalCase{"avc_colour.264", MFX_CODEC_AVC, 1, 1, 1, 1, 1},
                      SignalCase{"mpeg2_colour.m2v", MFX_CODEC_MPEG2, 0, 1, 1, 1, 1},
                      SignalCase{"jpeg_420.mjpeg", MFX_CODEC_JPEG, 1, 0, 2, 2, 2}),
    [](const ::testing::TestParamInfo<SignalCase>& info) {
        // Same renaming as for the header cases: every non-alphanumeric character becomes an
        // underscore.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Bytes before the header are skipped, the header itself stays for decoding; a header cut by
// the end of the buffer asks for more data without losing its start.
TEST(DecodeHeaderPositionTest, SkipsToTheHeaderAndKeepsIt) {
    // Each stream is placed after 1000 bytes of 0x55, which holds neither a zero nor a 0xFF byte,
    // so no start code or marker can appear before the real header.
    for (auto [name, codec] : {std::pair{"avc_progressive.264", mfxU32{MFX_CODEC_AVC}},
                               std::pair{"mpeg2_progressive.m2v", mfxU32{MFX_CODEC_MPEG2}},
                               std::pair{"jpeg_420.mjpeg", mfxU32{MFX_CODEC_JPEG}}}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> stream = ReadFile(Fixture(name));
        std::vector<uint8_t> bytes(1000 + stream.size(), 0x55);
        std::copy(stream.begin(), stream.end(), bytes.begin() + 1000);
        SdkSession session;
        ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
        mfxVideoParam par{};
        par.mfx.CodecId = codec;

        // The 1000 filler bytes plus only the first 10 bytes of the stream, which is too little
        // for a whole header. The filler must be dropped (offset 1000) while the 10 header bytes
        // stay (length 10), ready to be joined with more data.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 1010);
        mfxBitstream partial = Over(cut);
        EXPECT_EQ(MFXVideoDECODE_DecodeHeader(session, &partial, &par), MFX_ERR_MORE_DATA);
        EXPECT_EQ(partial.DataOffset, 1000u);
        EXPECT_EQ(partial.DataLength, 10u);

        mfxBitstream bs = Over(bytes);
        ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
        EXPECT_EQ(bs.DataOffset, 1000u);
        EXPECT_EQ(bs.DataLength, stream.size());
        // Calling again on the same bitstream must find the header at the same place, showing the
        // header is never consumed by the search.
        ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
        EXPECT_EQ(bs.DataOffset, 1000u) << "a second call finds the same header";
    }
}

// No start code is present, so even at end of stream only the last three bytes survive, as they
// could begin a start code: offset 4997 plus length 3 is 5000.
TEST(DecodeHeaderPositionTest, WithoutHeaderKeepsOnlyAPossibleStartCodePrefix) {
    std::vector<uint8_t> bytes(5000, 0x55);
    bytes.back() = 0;
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;
    mfxBitstream bs = Over(bytes, MFX_BITSTREAM_EOS);
    EXPECT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_MORE_DATA);
    EXPECT_EQ(bs.DataLength, 3u);
    EXPECT_EQ(bs.DataOffset, 4997u);
    // The same session and bitstream with a codec this decoder does not handle are refused
    // outright rather than searched.
    par.mfx.CodecId = MFX_CODEC_HEVC;
    EXPECT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_UNSUPPORTED);
}

// A frame header with an absurd size is no header: its aligned size would not even fit the
// SDK's 16-bit frame sizes.
TEST(DecodeHeaderPositionTest, AbsurdJpegSizeIsNotAHeader) {
    // SOF0 declares 65535x65535. Aligning 65535 to 16 gives 65536, one more than a 16-bit frame
    // size can hold, so the search must go on asking for data. Width must stay at its zeroed
    // value, showing nothing was written.
    std::vector<uint8_t> bytes = {0xFF, 0xD8,                                 // SOI
                                  0xFF, 0xC0, 0x00, 0x11, 0x08, 0xFF, 0xFF,   // SOF0, 8 bits, 65535 high
                                  0xFF, 0xFF, 0x03,                           // 65535 wide, 3 components
                                  0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01,
                                  0xFF, 0xD9};
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_JPEG;
    mfxBitstream bs = Over(bytes, MFX_BITSTREAM_EOS);
    EXPECT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_MORE_DATA);
    EXPECT_EQ(par.mfx.FrameInfo.Width, 0);
}

// The two-step MVC protocol: counts first, then views, view ids and operation points from the
// subset SPS. The second view predicts from the first at its anchor pictures, and Init takes it.
TEST(DecodeHeaderMvcTest, DescribesTheViewsOfTheSubsetSps) {
    // Decoding this stream depends on a sample from the repository; an empty path means the sample
    // is absent and the test stops.
    std::string path = Sample("MVCDS-4.264");
    ASSERT_FALSE(path.empty()) << "sample MVCDS-4.264 is missing from the repository's samples";
    std::vector<uint8_t> bytes = ReadFile(path);
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxExtMVCSeqDesc desc{};
    desc.Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
    desc.Header.BufferSz = sizeof desc;
    mfxExtBuffer* ext[] = {&desc.Header};
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;
    par.ExtParam = ext;
    par.NumExtParam = 1;
    mfxBitstream bs = Over(bytes);

    // The first call has no arrays to fill, so it reports the counts and asks for buffers. The
    // offset stays 0 because the bitstream must be presented again.
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NOT_ENOUGH_BUFFER);
    EXPECT_EQ(bs.DataOffset, 0u);
    // The subset SPS signals one level (3.1) with one operation point: temporal id 3, target
    // views 0 and 2, two views needed to decode them.
    EXPECT_EQ(desc.NumView, 2u);
    ASSERT_EQ(desc.NumViewId, 2u);
    ASSERT_EQ(desc.NumOP, 1u);
    // The second step: arrays sized from the reported counts, each with its Alloc count set, so
    // DecodeHeader knows how much it may write.
    std::vector<mfxMVCViewDependency> views(desc.NumView);
    std::vector<mfxU16> viewIds(desc.NumViewId);
    std::vector<mfxMVCOperationPoint> ops(desc.NumOP);
    desc.View = views.data();
    desc.NumViewAlloc = desc.NumView;
    desc.ViewId = viewIds.data();
    desc.NumViewIdAlloc = desc.NumViewId;
    desc.OP = ops.data();
    desc.NumOPAlloc = desc.NumOP;

    // With room for every view, view id and operation point, the same bitstream now yields the
    // full description, still without moving past the header.
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    EXPECT_EQ(bs.DataOffset, 0u);
    EXPECT_EQ(views[0].ViewId, 0);
    EXPECT_EQ(views[1].ViewId, 2);
    // View ids 0 and 2 leave a gap, so a pipeline indexing by view id needs 3 slots, not 2.
    mfxU16 largest = std::max(views[0].ViewId, views[1].ViewId);
    EXPECT_EQ(largest + 1, 3) << "the pipeline's view count";
    // The second view has exactly one anchor reference, and it is view 0, the base view.
    EXPECT_EQ(views[1].NumAnchorRefsL0 + views[1].NumAnchorRefsL1, 1);
    EXPECT_EQ(views[1].AnchorRefL0[0], 0);
    const mfxMVCOperationPoint& op = ops[0];
    EXPECT_EQ(op.TemporalId, 3);
    EXPECT_EQ(op.LevelIdc, 31);
    EXPECT_EQ(op.NumViews, 2);
    ASSERT_EQ(op.NumTargetViews, 2);
    // The operation point's target list is not copied; it points at the start of the application's
    // view id array.
    ASSERT_EQ(op.TargetViewId, viewIds.data()) << "the targets are a slice of the application's array";
    EXPECT_EQ(std::vector<mfxU16>(op.TargetViewId, op.TargetViewId + op.NumTargetViews),
              (std::vector<mfxU16>{0, 2}));
    // Between anchors the second view predicts from no other view.
    EXPECT_EQ(views[1].NumNonAnchorRefsL0 + views[1].NumNonAnchorRefsL1, 0);
    EXPECT_EQ(views[0].NumAnchorRefsL0 + views[0].NumAnchorRefsL1 + views[0].NumNonAnchorRefsL0 +
                  views[0].NumNonAnchorRefsL1,
              0)
        << "the base view refers to no other";
    // A stream with a subset SPS is reported with the multiview profile rather than the base
    // view's own profile.
    EXPECT_EQ(par.mfx.CodecProfile, MFX_PROFILE_AVC_MULTIVIEW_HIGH);

    // A second view that predicts from the base view is decoded.
    par.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    // Init needs an output memory type; with system memory and this two-view description, it must
    // accept the stream.
    EXPECT_EQ(MFXVideoDECODE_Init(session, &par), MFX_ERR_NONE);
}

}  // namespace
}  // namespace mfxsw_test
