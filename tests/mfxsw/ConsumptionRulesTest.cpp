// How DecodeFrameAsync takes its input, call by call, on the public API: "more data" only once
// every byte given has been taken (what cannot be decoded yet is kept inside); the bitstream's
// offset and length move by exactly the bytes taken; a buffer marked complete is decoded
// without waiting for what follows; a JPEG picture is complete at its end-of-image marker; the
// end of the stream, flagged or by a null bitstream, brings out every picture left.
#include "tests/support/FfmpegReference.h"
#include "OpenDecoder.h"
#include "SdkDecodeLoop.h"
#include "TestMedia.h"

#include <mfxjpeg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace mfxsw_test {
using qivo_test::FfmpegReference;
using qivo_test::Md5Hex;
namespace {

// A position in the stream: the start of a packet as ffmpeg's demuxer cuts the stream (one
// picture each; the packet count is the end of the file), moved by `delta` bytes, or the
// middle of that packet.
struct Pos {
    int packet;
    int delta = 0;
    bool middle = false;
};

constexpr Pos kNull{-1};  // the call passes no bitstream

struct Call {
    Pos upTo;  // the bitstream given holds the stream up to here
    mfxU16 flags;
    mfxStatus status;
    Pos offset;    // where the bytes not taken begin after the call
    int pictures;  // delivered so far
};

struct RuleCase {
    const char* name;
    const char* clip;
    mfxU32 codec;
    std::vector<Call> calls;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

constexpr mfxU16 kNone = 0, kComplete = MFX_BITSTREAM_COMPLETE_FRAME, kEos = MFX_BITSTREAM_EOS;
constexpr mfxStatus kPicture = MFX_ERR_NONE, kMoreData = MFX_ERR_MORE_DATA;

class ConsumptionRulesTest : public ::testing::TestWithParam<RuleCase> {};

// The whole file sits in one buffer and each call's bitstream reaches a given position in it,
// so appending is growing the length, and positions are counted from the start of the file.
// One decoding thread and streams without reordering make the pictures that come out of each
// call depend on the input alone.

void TakeInputCallByCall(const RuleCase& c, const OpenDecoder::Options& options) {
    const std::string path = Fixture(c.clip);
    OpenDecoder decoder(path, c.codec, options);
    ASSERT_EQ(decoder.headerStatus, MFX_ERR_NONE);
    ASSERT_EQ(decoder.bs.DataOffset, 0u);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);

    std::vector<size_t> starts{0};
    for (size_t size : PacketSizes(path)) starts.push_back(starts.back() + size);
    ASSERT_EQ(starts.back(), decoder.Bytes().size());
    auto at = [&](Pos p) {
        size_t start = starts.at(static_cast<size_t>(p.packet));
        if (p.middle) start += (starts.at(static_cast<size_t>(p.packet) + 1) - start) / 2;
        return start + static_cast<size_t>(static_cast<ptrdiff_t>(p.delta));
    };
    const std::vector<std::string> expected = FfmpegReference::FrameMd5(path, ReferenceFormat(c.codec));

    int pictures = 0;
    for (size_t k = 0; k < c.calls.size(); ++k) {
        const Call& call = c.calls[k];
        SCOPED_TRACE("call " + std::to_string(k + 1));
        mfxBitstream* bs = nullptr;
        if (call.upTo.packet != kNull.packet) {
            bs = &decoder.bs;
            bs->DataLength = static_cast<mfxU32>(at(call.upTo) - bs->DataOffset);
            bs->DataFlag = call.flags;
        }
        mfxFrameSurface1* work = decoder.FreeSurface();
        ASSERT_NE(work, nullptr);
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        mfxStatus status = MFXVideoDECODE_DecodeFrameAsync(decoder.session, bs, work, &out, &sync);
        EXPECT_EQ(status, call.status);
        if (status == MFX_ERR_NONE) {
            ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NONE);
            ASSERT_LT(static_cast<size_t>(pictures), expected.size());
            EXPECT_EQ(Md5Hex(PackNv12(out->Info, out->Data)), expected[pictures])
                << "picture " << pictures;
            ++pictures;
        }
        EXPECT_EQ(pictures, call.pictures);
        if (bs) {
            EXPECT_EQ(bs->DataOffset, at(call.offset));
            EXPECT_EQ(bs->DataOffset + bs->DataLength, at(call.upTo));
        }
    }
}

TEST_P(ConsumptionRulesTest, TakesInputAsTheSdkPromises) {
    OpenDecoder::Options options;
    options.threads = 1;
    TakeInputCallByCall(GetParam(), options);
}

// An application that asks for low latency (AsyncDepth 1) gets its pictures in the same calls on
// libavcodec's threads too, where they are slice threads or none (MPEG-2, JPEG): no picture
// waits inside the decoder. H.264's frame threads hold pictures back of their own.
class LowLatencyRulesTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LowLatencyRulesTest, TakesInputAsOnOneThread) {
    OpenDecoder::Options options;
    options.adjust = [](mfxVideoParam& par) { par.AsyncDepth = 1; };
    TakeInputCallByCall(GetParam(), options);
}

std::vector<RuleCase> RuleCases() {
    return {
        // The parser ends picture 0 at the start code of picture 1 and the call returns it;
        // the next call takes the half picture, which cannot end before the next start code
        // or the end of the stream.
        RuleCase{"avc_one_and_a_half_frames", "avc_lowdelay.264", MFX_CODEC_AVC,
                 {{{1, 0, true}, kNone, kPicture, {1}, 1},
                  {{1, 0, true}, kNone, kMoreData, {1, 0, true}, 1},
                  {{2}, kNone, kMoreData, {2}, 1},
                  {kNull, kNone, kPicture, kNull, 2},
                  {kNull, kNone, kMoreData, kNull, 2}}},
        // Two bytes of the next start code are taken with picture 0 (nothing may be left
        // behind when asking for more); once the start code is whole, picture 0 is ended by
        // bytes already taken, so that call returns it without taking any.
        RuleCase{"avc_cut_inside_a_start_code", "avc_lowdelay.264", MFX_CODEC_AVC,
                 {{{1, 2}, kNone, kMoreData, {1, 2}, 0},
                  {{2}, kNone, kPicture, {1, 2}, 1},
                  {{2}, kNone, kMoreData, {2}, 1},
                  {kNull, kNone, kPicture, kNull, 2},
                  {kNull, kNone, kMoreData, kNull, 2}}},
        RuleCase{"mpeg2_cut_inside_a_start_code", "mpeg2_lowdelay.m2v", MFX_CODEC_MPEG2,
                 {{{1, 2}, kNone, kMoreData, {1, 2}, 0},
                  {{2}, kNone, kPicture, {1, 2}, 1},
                  {{2}, kNone, kMoreData, {2}, 1},
                  {kNull, kNone, kPicture, kNull, 2},
                  {kNull, kNone, kMoreData, kNull, 2}}},
        // A JPEG picture ends at its end-of-image marker, with nothing after it; a marker cut
        // between its two bytes is taken, and completed by the next byte.
        RuleCase{"jpeg_cut_after_end_of_image", "jpeg_420.mjpeg", MFX_CODEC_JPEG,
                 {{{1}, kNone, kPicture, {1}, 1},
                  {{1}, kNone, kMoreData, {1}, 1},
                  {{2, -1}, kNone, kMoreData, {2, -1}, 1},
                  {{2}, kNone, kPicture, {2}, 2},
                  {{2}, kNone, kMoreData, {2}, 2},
                  {kNull, kNone, kMoreData, kNull, 2}}},
        // Each complete buffer is taken whole and decoded at once.
        RuleCase{"avc_complete_frames", "avc_lowdelay.264", MFX_CODEC_AVC,
                 {{{1}, kComplete, kPicture, {1}, 1},
                  {{2}, kComplete, kPicture, {2}, 2},
                  {{2}, kComplete, kMoreData, {2}, 2},
                  {{3}, kComplete, kPicture, {3}, 3}}},
        // Complete, though its end-of-image marker is missing.
        RuleCase{"jpeg_complete_frame_without_end_marker", "jpeg_420.mjpeg", MFX_CODEC_JPEG,
                 {{{1, -2}, kComplete, kPicture, {1, -2}, 1},
                  {{1, -2}, kComplete, kMoreData, {1, -2}, 1}}},
        // The end of the stream ends its last picture: no null bitstream is needed.
        RuleCase{"avc_end_of_stream", "avc_lowdelay.264", MFX_CODEC_AVC,
                 {{{2}, kEos, kPicture, {1}, 1},
                  {{2}, kEos, kPicture, {2}, 2},
                  {{2}, kEos, kMoreData, {2}, 2},
                  {kNull, kNone, kMoreData, kNull, 2}}},
        RuleCase{"mpeg2_end_of_stream", "mpeg2_lowdelay.m2v", MFX_CODEC_MPEG2,
                 {{{1}, kEos, kPicture, {1}, 1},
                  {{1}, kEos, kMoreData, {1}, 1}}}};
}

std::vector<RuleCase> WithoutFrameThreads(std::vector<RuleCase> cases) {
    std::erase_if(cases, [](const RuleCase& c) { return c.codec == MFX_CODEC_AVC; });
    return cases;
}

std::string RuleName(const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, ConsumptionRulesTest, ::testing::ValuesIn(RuleCases()), RuleName);
INSTANTIATE_TEST_SUITE_P(Cases, LowLatencyRulesTest, ::testing::ValuesIn(WithoutFrameThreads(RuleCases())), RuleName);

struct CutCase {
    const char* name;
    mfxU32 codec;
    bool sample;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class InputCutTest : public ::testing::TestWithParam<CutCase> {};

// The stream given in pieces of every size from one byte up, cut anywhere (inside start codes,
// markers, segment lengths, field pairs), each piece in an allocation of exactly its size as
// an application may hand it over (the sanitized build checks that nothing reads past it):
// every "more data" comes with every byte taken, and the pictures are ffmpeg's, all of them.
TEST_P(InputCutTest, EveryMoreDataTakesAllAndThePicturesStayTheSame) {
    const CutCase& c = GetParam();
    const std::string path = c.sample ? Sample(c.name) : Fixture(c.name);
    ASSERT_FALSE(path.empty()) << "sample " << c.name << " is missing from the repository's samples";
    OpenDecoder::Options options;
    options.surfaces = 8;
    OpenDecoder decoder(path, c.codec, options);
    ASSERT_EQ(decoder.headerStatus, MFX_ERR_NONE);
    ASSERT_EQ(decoder.Init(), MFX_ERR_NONE);
    const std::vector<std::string> expected = FfmpegReference::FrameMd5(path, ReferenceFormat(c.codec));
    const std::vector<uint8_t>& stream = decoder.Bytes();
    std::unique_ptr<uint8_t[]> piece;
    mfxBitstream bs{};
    size_t given = 0, size = 1;
    std::vector<std::string> pictures;
    for (bool drain = false;;) {
        mfxFrameSurface1* work = decoder.FreeSurface();
        ASSERT_NE(work, nullptr);
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        mfxStatus status = MFXVideoDECODE_DecodeFrameAsync(decoder.session, drain ? nullptr : &bs,
                                                           work, &out, &sync);
        if (status == MFX_ERR_NONE) {
            ASSERT_EQ(MFXVideoCORE_SyncOperation(decoder.session, sync, 1000), MFX_ERR_NONE);
            pictures.push_back(Md5Hex(PackNv12(out->Info, out->Data)));
            continue;
        }
        ASSERT_EQ(status, MFX_ERR_MORE_DATA);
        if (drain) break;
        ASSERT_EQ(bs.DataLength, 0u) << "after " << given << " of " << stream.size() << " bytes";
        size = std::min(size, stream.size() - given);
        drain = size == 0;
        piece = std::make_unique<uint8_t[]>(size);
        std::copy(stream.begin() + given, stream.begin() + given + size, piece.get());
        bs.Data = piece.get();
        bs.DataOffset = 0;
        bs.DataLength = bs.MaxLength = static_cast<mfxU32>(size);
        given += size;
        size = size % 997 + 1;  // sizes cycle through 1..997 bytes
    }
    ASSERT_EQ(pictures.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(pictures[i], expected[i]) << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Streams, InputCutTest,
                         ::testing::Values(CutCase{"avc_mbaff.264", MFX_CODEC_AVC, false},
                                           CutCase{"HCAFF1_HHI.264", MFX_CODEC_AVC, true},
                                           CutCase{"mpeg2_interlaced.m2v", MFX_CODEC_MPEG2, false},
                                           CutCase{"vc1_ap_720p_from_wmv.vc1", MFX_CODEC_VC1, true},
                                           CutCase{"jpeg_420.mjpeg", MFX_CODEC_JPEG, false}),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace mfxsw_test
