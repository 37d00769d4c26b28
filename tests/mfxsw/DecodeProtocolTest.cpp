// The decoding protocol the plug-in's loop relies on: statuses, surface locking, draining,
// resets, surface counts, and the formats the runtime refuses instead of decoding wrongly.
#include "tests/support/FfmpegReference.h"
#include "OpenDecoder.h"
#include "SdkDecodeLoop.h"
#include "SdkSession.h"
#include "TestMedia.h"

#include <mfxjpeg.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace mfxsw_test {
using qivo_test::FfmpegReference;
using qivo_test::Md5Hex;
namespace {

// Each output picture must still be locked when it is returned, and unlocked once its sync point
// completes.
TEST(DecodeProtocolTest, OutputSurfacesStayLockedUntilTheirSyncPointCompletes) {
    SdkDecodeLoop::Options options;
    DecodeRun run = SdkDecodeLoop::Run(Fixture("avc_progressive.264"), options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    ASSERT_FALSE(run.pictures.empty());
    for (const auto& picture : run.pictures) {
        EXPECT_EQ(picture.lockedBeforeSync, 1);
        EXPECT_EQ(picture.lockedAfterSync, 0);
    }
}

TEST(DecodeProtocolTest, OneSurfacePerOperationInFlightIsEnough) {
    // Depth 0 is included alongside non-zero depths, so the suggested count is checked both with
    // and without a requested number of operations in flight.
    for (mfxU16 depth : {mfxU16{0}, mfxU16{1}, mfxU16{4}, mfxU16{9}}) {
        SCOPED_TRACE(depth);
        OpenDecoder decoder(Fixture("mpeg2_progressive.m2v"), MFX_CODEC_MPEG2);
        decoder.par.AsyncDepth = depth;
        mfxFrameAllocRequest request{};
        ASSERT_EQ(MFXVideoDECODE_QueryIOSurf(decoder.session, &decoder.par, &request), MFX_ERR_NONE);
        // The suggestion has to cover one surface for each operation the application may keep in
        // flight, e.g. at least 9 for depth 9.
        EXPECT_GE(request.NumFrameSuggested, depth);
        EXPECT_GE(request.NumFrameSuggested, request.NumFrameMin);
        EXPECT_GE(request.NumFrameMin, 1);
        EXPECT_EQ(request.Type, MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_FROM_DECODE |
                                    MFX_MEMTYPE_EXTERNAL_FRAME);
        // The request describes surfaces the size of the decoded stream, as DecodeHeader reported
        // it into par.
        EXPECT_EQ(request.Info.Width, decoder.par.mfx.FrameInfo.Width);
    }
    // A pool of exactly one surface decodes a stream with B-frames completely.
    SdkDecodeLoop::Options options;
    options.codec = MFX_CODEC_MPEG2;
    options.asyncDepth = 1;
    std::string path = Fixture("mpeg2_progressive.m2v");
    DecodeRun run = SdkDecodeLoop::Run(path, options);
    ASSERT_EQ(run.status, MFX_ERR_NONE) << "failed at " << run.failedAt;
    // With one operation in flight, the runtime suggests a single surface.
    EXPECT_EQ(run.request.NumFrameSuggested, 1);
    std::vector<std::string> expected = FfmpegReference::FrameMd5(path, "yuv420p");
    ASSERT_EQ(run.pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(run.pictures[i].md5, expected[i]) << "picture " << i;
}

// A surface whose Locked count is non-zero cannot be written. The decoder must ask for another
// surface and leave the bitstream exactly where it was.
TEST(DecodeProtocolTest, ALockedWorkSurfaceAsksForAnotherWithoutConsumingInput) {
    OpenDecoder decoder(Fixture("avc_progressive.264"), MFX_CODEC_AVC);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    mfxFrameSurface1& busy = decoder.surfaces[0];
    busy.Data.Locked = 1;
    // out and sync start as non-null values so the checks below prove that the call clears them
    // rather than leaving them untouched.
    mfxFrameSurface1* out = &busy;
    mfxSyncPoint sync = reinterpret_cast<mfxSyncPoint>(&busy);
    mfxU32 before = decoder.bs.DataOffset;
    EXPECT_EQ(MFXVideoDECODE_DecodeFrameAsync(decoder.session, &decoder.bs, &busy, &out, &sync),
              MFX_ERR_MORE_SURFACE);
    EXPECT_EQ(decoder.bs.DataOffset, before);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(sync, nullptr);
    // Unlocks the surface again before the decoder is torn down.
    busy.Data.Locked = 0;
}

TEST(DecodeProtocolTest, CallsOutOfOrderAreRefused) {
    OpenDecoder decoder(Fixture("avc_progressive.264"), MFX_CODEC_AVC);
    mfxFrameSurface1* out = nullptr;
    mfxSyncPoint sync = nullptr;
    mfxVideoParam current{};
    EXPECT_EQ(MFXVideoDECODE_DecodeFrameAsync(decoder.session, &decoder.bs,
                                              &decoder.surfaces[0], &out, &sync),
              MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(MFXVideoDECODE_GetVideoParam(decoder.session, &current), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(MFXVideoDECODE_Close(decoder.session), MFX_ERR_NOT_INITIALIZED);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    // A second Init on an initialised decoder is refused, not treated as a reset.
    EXPECT_EQ(decoder.Init(), MFX_ERR_UNDEFINED_BEHAVIOR);
    ASSERT_EQ(MFXVideoDECODE_GetVideoParam(decoder.session, &current), MFX_ERR_NONE);
    EXPECT_EQ(current.mfx.FrameInfo.CropW, 320);
    // A null output pointer is rejected before any input is consumed.
    EXPECT_EQ(MFXVideoDECODE_DecodeFrameAsync(decoder.session, &decoder.bs, &decoder.surfaces[0],
                                              nullptr, &sync),
              MFX_ERR_NULL_PTR);
    EXPECT_EQ(MFXVideoDECODE_Close(decoder.session), MFX_ERR_NONE);
    // Once closed, the decoder is back in the uninitialised state, so a second Close fails the
    // same way as the first Close before Init.
    EXPECT_EQ(MFXVideoDECODE_Close(decoder.session), MFX_ERR_NOT_INITIALIZED);
}

TEST(DecodeProtocolTest, AWorkSurfaceSmallerThanThePicturesIsRefused) {
    OpenDecoder decoder(Fixture("avc_progressive.264"), MFX_CODEC_AVC);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    // Shrinks the first surface's declared height to 128, below the stream's picture height, while
    // its buffers stay as they were.
    decoder.surfaces[0].Info.Height = 128;
    mfxFrameSurface1* out = nullptr;
    mfxSyncPoint sync = nullptr;
    EXPECT_EQ(MFXVideoDECODE_DecodeFrameAsync(decoder.session, &decoder.bs, &decoder.surfaces[0],
                                              &out, &sync),
              MFX_ERR_INVALID_VIDEO_PARAM);
}

TEST(DecodeProtocolTest, DrainingEndsWithMoreDataForever) {
    OpenDecoder decoder(Fixture("avc_progressive.264"), MFX_CODEC_AVC);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    mfxFrameSurface1* out = nullptr;
    mfxSyncPoint sync = nullptr;
    size_t pictures = 0;
    mfxStatus status;
    // The loop stops at the first status other than MFX_ERR_NONE, and every returned picture is
    // synced before the next call.
    while ((status = decoder.Next(&out, &sync)) == MFX_ERR_NONE) {
        ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NONE);
        ++pictures;
    }
    EXPECT_EQ(status, MFX_ERR_MORE_DATA);
    // The fixture holds 30 pictures, so every picture must come out before the decoder reports
    // that it needs more data.
    EXPECT_EQ(pictures, 30u);
    // Further calls after the end keep returning MFX_ERR_MORE_DATA instead of an error or a stale
    // picture.
    EXPECT_EQ(decoder.Next(&out, &sync, true), MFX_ERR_MORE_DATA);
    EXPECT_EQ(decoder.Next(&out, &sync, true), MFX_ERR_MORE_DATA);
}

// Reset forgets the old stream and its pending outputs: surfaces held for unsynchronised
// pictures are free again, their sync points unknown, and decoding restarts cleanly.
TEST(DecodeProtocolTest, ResetReleasesHeldSurfacesAndRestartsTheStream) {
    OpenDecoder decoder(Fixture("avc_progressive.264"), MFX_CODEC_AVC);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    mfxFrameSurface1* out = nullptr;
    mfxSyncPoint sync = nullptr;
    ASSERT_EQ(decoder.Next(&out, &sync), MFX_ERR_NONE);
    std::vector<uint8_t> first = PackNv12(out->Info, out->Data);
    // The first output is still locked because its sync point was never completed.
    ASSERT_EQ(out->Data.Locked, 1);
    ASSERT_EQ(MFXVideoDECODE_Reset(decoder.session, &decoder.par), MFX_ERR_NONE);
    EXPECT_EQ(out->Data.Locked, 0);
    // The sync point issued before the Reset is no longer known to the session.
    EXPECT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NOT_FOUND);

    // Moves the bitstream back to its start by folding the consumed bytes back into DataLength, so
    // the whole file is decoded again from the beginning.
    decoder.bs.DataLength += decoder.bs.DataOffset;
    decoder.bs.DataOffset = 0;
    // Clears the first 320 luma bytes, one row at the width of 320 checked above, so the
    // comparison below only passes if the picture really was decoded again rather than left over
    // from before.
    std::fill(out->Data.Y, out->Data.Y + 320, 0);
    ASSERT_EQ(decoder.Next(&out, &sync), MFX_ERR_NONE);
    ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NONE);
    EXPECT_EQ(PackNv12(out->Info, out->Data), first);
}

// The documented interlaced motion JPEG protocol: each buffer holds both fields of a frame and
// is marked complete, so every call returns that frame without waiting for more data.
TEST(DecodeProtocolTest, CompleteBuffersOfFieldPairsGiveOneFrameEach) {
    std::string path = Fixture("jpeg_fields.mjpeg");
    OpenDecoder::Options options;
    options.surfaces = 2;
    // DecodeHeader describes a single field. The adjustment makes the parameters describe the
    // woven frame: mark it top field first, double CropH, and round Height up to a multiple of 16,
    // e.g. 120 becomes 240 and (240+15)&~15 stays 240, while 250 would become 256.
    options.adjust = [](mfxVideoParam& par) {
        mfxFrameInfo& fi = par.mfx.FrameInfo;
        fi.PicStruct = MFX_PICSTRUCT_FIELD_TFF;
        fi.CropH = static_cast<mfxU16>(fi.CropH * 2);
        fi.Height = static_cast<mfxU16>((fi.CropH + 15) & ~15);
    };
    OpenDecoder decoder(path, MFX_CODEC_JPEG, options);
    ASSERT_EQ(decoder.headerStatus, MFX_ERR_NONE);
    std::vector<uint8_t> stream(decoder.bs.Data, decoder.bs.Data + decoder.bs.DataLength);
    std::vector<size_t> starts;
    // Each match of the three-byte pattern is taken as the start of one field picture. The file's
    // length is appended as the end of the last one.
    for (size_t i = 0; i + 2 < stream.size(); ++i)
        if (stream[i] == 0xFF && stream[i + 1] == 0xD8 && stream[i + 2] == 0xFF) starts.push_back(i);
    starts.push_back(stream.size());
    // Twelve starts plus the end entry, giving six field pairs.
    ASSERT_EQ(starts.size(), 13u);

    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    std::vector<std::string> expected =
        FfmpegReference::FrameMd5(path, "yuvj420p", "weave=first_field=top");
    ASSERT_EQ(expected.size(), 6u);
    for (size_t frame = 0; frame < 6; ++frame) {
        // Each buffer covers two consecutive field pictures, from the start of field 2·frame to
        // the start of field 2·frame+2.
        std::vector<uint8_t> pair(stream.begin() + starts[2 * frame],
                                  stream.begin() + starts[2 * frame + 2]);
        mfxBitstream bs{};
        bs.Data = pair.data();
        bs.DataLength = bs.MaxLength = static_cast<mfxU32>(pair.size());
        bs.DataFlag = MFX_BITSTREAM_COMPLETE_FRAME;
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        // The same first surface is reused for every frame, which works because each previous
        // picture was synced before the next call.
        ASSERT_EQ(MFXVideoDECODE_DecodeFrameAsync(decoder.session, &bs, &decoder.surfaces[0], &out,
                                                  &sync),
                  MFX_ERR_NONE)
            << "frame " << frame;
        // The whole buffer must be consumed in one call.
        EXPECT_EQ(bs.DataLength, 0u);
        ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NONE);
        EXPECT_EQ(Md5Hex(PackNv12(out->Info, out->Data)), expected[frame]) << "frame " << frame;
    }
}

// One stream the runtime can describe but not decode. fourCC, chromaFormat and bitDepth are the
// values DecodeHeader must report for it.
struct RefusedCase {
    const char* name;
    mfxU32 codec;
    // As the stream codes its pictures.
    mfxU32 fourCC;
    mfxU16 chromaFormat;
    mfxU16 bitDepth;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedFormatTest : public ::testing::TestWithParam<RefusedCase> {};

// Pictures libavcodec cannot give as 8-bit 4:2:0 are described truthfully and then refused.
TEST_P(RefusedFormatTest, IsDescribedThenRefusedAtQueryAndInit) {
    OpenDecoder decoder(Fixture(GetParam().name), GetParam().codec);
    ASSERT_EQ(decoder.headerStatus, MFX_ERR_NONE);
    const mfxFrameInfo& described = decoder.par.mfx.FrameInfo;
    EXPECT_EQ(described.FourCC, GetParam().fourCC);
    EXPECT_EQ(described.ChromaFormat, GetParam().chromaFormat);
    EXPECT_EQ(described.BitDepthLuma, GetParam().bitDepth);
    EXPECT_EQ(described.BitDepthChroma, GetParam().bitDepth);
    EXPECT_EQ(described.CropW, 160);
    EXPECT_EQ(described.CropH, 120);
    mfxVideoParam out = decoder.par;
    EXPECT_EQ(MFXVideoDECODE_Query(decoder.session, &decoder.par, &out), MFX_ERR_UNSUPPORTED);
    // On refusal, Query clears the FourCC in its output to mark the field that cannot be served.
    EXPECT_EQ(out.mfx.FrameInfo.FourCC, 0u);
    EXPECT_EQ(decoder.Init(), MFX_ERR_UNSUPPORTED);
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormatTest,
                         ::testing::Values(RefusedCase{"avc_422.264", MFX_CODEC_AVC, MFX_FOURCC_NV16,
                                                       MFX_CHROMAFORMAT_YUV422, 8},
                                           RefusedCase{"avc_10bit.264", MFX_CODEC_AVC, MFX_FOURCC_P010,
                                                       MFX_CHROMAFORMAT_YUV420, 10}));

TEST(DecodeInitTest, RefusesWhatItCannotServe) {
    OpenDecoder jpeg(Fixture("jpeg_420.mjpeg"), MFX_CODEC_JPEG);
    ASSERT_EQ(jpeg.headerStatus, MFX_ERR_NONE);
    mfxVideoParam par = jpeg.par;
    par.IOPattern = MFX_IOPATTERN_OUT_VIDEO_MEMORY;  // no allocator to reach it
    EXPECT_EQ(MFXVideoDECODE_Init(jpeg.session, &par), MFX_ERR_INVALID_VIDEO_PARAM);
    par = jpeg.par;
    par.mfx.CodecId = MFX_CODEC_HEVC;
    EXPECT_EQ(MFXVideoDECODE_Init(jpeg.session, &par), MFX_ERR_UNSUPPORTED);
    par = jpeg.par;
    par.IOPattern = 0;
    EXPECT_EQ(MFXVideoDECODE_Init(jpeg.session, &par), MFX_ERR_INVALID_VIDEO_PARAM);
    // The untouched parameters still initialise. Had any refused Init left the decoder
    // initialised, this call would get MFX_ERR_UNDEFINED_BEHAVIOR instead.
    EXPECT_EQ(jpeg.Init(), MFX_ERR_NONE);
}

TEST(DecodeQueryTest, ReportsWhatCanBeConfiguredAndZeroesWhatCannot) {
    SdkSession session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxVideoParam out{};
    out.mfx.CodecId = MFX_CODEC_VC1;
    // With no input, Query fills out with the fields that can be configured. A non-zero value
    // marks a field as configurable.
    ASSERT_EQ(MFXVideoDECODE_Query(session, nullptr, &out), MFX_ERR_NONE);
    EXPECT_EQ(out.mfx.CodecId, static_cast<mfxU32>(MFX_CODEC_VC1));
    EXPECT_EQ(out.IOPattern, MFX_IOPATTERN_OUT_SYSTEM_MEMORY);
    EXPECT_NE(out.mfx.FrameInfo.Width, 0);

    mfxVideoParam in{};
    in.mfx.CodecId = MFX_CODEC_AVC;
    in.mfx.FrameInfo.FourCC = MFX_FOURCC_YV12;
    in.mfx.FrameInfo.Width = 320;
    in.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    // Input and output are the same struct. Only the unsupported FourCC is zeroed, and the width
    // of 320 survives.
    EXPECT_EQ(MFXVideoDECODE_Query(session, &in, &in), MFX_ERR_UNSUPPORTED);
    EXPECT_EQ(in.mfx.FrameInfo.FourCC, 0u);
    EXPECT_EQ(in.mfx.FrameInfo.Width, 320);
    in.mfx.FrameInfo.FourCC = MFX_FOURCC_NV12;
    // Restoring a supported FourCC makes the same parameters acceptable.
    EXPECT_EQ(MFXVideoDECODE_Query(session, &in, &in), MFX_ERR_NONE);
}

}  // namespace
}  // namespace mfxsw_test
