// The scripted runtime, reached through Debian's dispatcher as the pipeline reaches a runtime.
#include "ScriptStream.h"
#include "ScriptedRuntime.h"
#include "pipeline/MvcSequenceBuffers.h"

#include <mfxmvc.h>
#include <mfxvideo.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qivo_script {
namespace {

class Session {
public:
    explicit Session(mfxIMPL impl = MFX_IMPL_AUTO_ANY) {
        mfxVersion version{};
        // Minor stays 0; the runtime accepts any requested version up to apiMajor.apiMinor, so 1.0
        // passes for every version case, 1.2 included.
        version.Major = 1;  // 1.0, as the pipeline asks
        // The status is kept rather than asserted, so tests can check refused requests.
        status_ = MFXInit(impl, &version, &session_);
    }
    ~Session() {
        // Closes only when MFXInit gave a handle.
        if (session_) MFXClose(session_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    mfxStatus InitStatus() const { return status_; }
    operator mfxSession() const { return session_; }

private:
    mfxSession session_ = nullptr;
    mfxStatus status_;
};

class ScriptedRuntimeTest : public ::testing::Test {
protected:
    // Declared before control_, so the runtime is loaded and its record reset before control_
    // binds to it.
    ScriptedRuntime runtime_;  // loaded before the first MFXInit
    ScriptControl& control_ = runtime_.Control();
};

// The bitstream points into bytes without copying, so the vector must outlive it and must not be
// resized; every byte counts as data.
mfxBitstream Bitstream(std::vector<uint8_t>& bytes) {
    mfxBitstream bs{};
    bs.Data = bytes.data();
    bs.DataLength = static_cast<mfxU32>(bytes.size());
    bs.MaxLength = static_cast<mfxU32>(bytes.size());
    return bs;
}

// --- Sessions ---------------------------------------------------------------------------

struct VersionCase {
    mfxU16 major, minor;
};

class ScriptedVersionTest : public ScriptedRuntimeTest,
                            public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ScriptedVersionTest, DispatcherPassesTheScriptedVersionThrough) {
    control_.apiMajor = GetParam().major;
    control_.apiMinor = GetParam().minor;
    Session session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    mfxVersion version{};
    ASSERT_EQ(MFXQueryVersion(session, &version), MFX_ERR_NONE);
    EXPECT_EQ(version.Major, GetParam().major);
    EXPECT_EQ(version.Minor, GetParam().minor);
    mfxIMPL impl = 0;
    ASSERT_EQ(MFXQueryIMPL(session, &impl), MFX_ERR_NONE);
    // reportedImpl keeps its default, so the session reports software.
    EXPECT_EQ(impl, MFX_IMPL_SOFTWARE);
}

INSTANTIATE_TEST_SUITE_P(Versions, ScriptedVersionTest,
                         ::testing::Values(VersionCase{1, 35}, VersionCase{1, 2},
                                           VersionCase{2, 0}));

TEST_F(ScriptedRuntimeTest, HardwareRequestsReachTheRuntimeAndAreRefused) {
    Session any(MFX_IMPL_HARDWARE_ANY);
    Session first(MFX_IMPL_HARDWARE);
    EXPECT_LT(any.InitStatus(), MFX_ERR_NONE);
    EXPECT_LT(first.InitStatus(), MFX_ERR_NONE);
    // Both requests are refused, yet each MFXInit is counted and its implementation recorded in
    // call order.
    ASSERT_EQ(control_.calls.init, 2);
    EXPECT_EQ(control_.initImpls[0], MFX_IMPL_HARDWARE_ANY);
    EXPECT_EQ(control_.initImpls[1], MFX_IMPL_HARDWARE);
}

// --- DecodeHeader -----------------------------------------------------------------------

struct HeaderCase {
    std::string name;
    std::vector<uint8_t> stream;
    bool keepUnread;
    bool eos;
    mfxStatus status;
    // The DataOffset expected after the call.
    mfxU32 offsetAfter;
};

// Lets gtest show a case by its name rather than by its bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class ScriptedHeaderTest : public ScriptedRuntimeTest,
                           public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ScriptedHeaderTest, MovesToTheHeaderOrSkipsWhatCannotBeOne) {
    const HeaderCase& c = GetParam();
    control_.keepUnreadOnMoreData = c.keepUnread;
    Session session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);
    std::vector<uint8_t> bytes = c.stream;
    // MaxLength is 50 larger than DataLength, so the call record shows the runtime saw both values
    // on entry.
    bytes.resize(bytes.size() + 50);  // room the caller has not filled
    mfxBitstream bs = Bitstream(bytes);
    bs.DataLength = static_cast<mfxU32>(c.stream.size());
    if (c.eos) bs.DataFlag = MFX_BITSTREAM_EOS;
    mfxVideoParam par{};
    par.mfx.CodecId = MFX_CODEC_AVC;

    EXPECT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), c.status);
    EXPECT_EQ(bs.DataOffset, c.offsetAfter);
    // Only bytes before the unread part may be dropped; the end of the data stays where it was.
    EXPECT_EQ(bs.DataOffset + bs.DataLength, c.stream.size());
    EXPECT_EQ(par.mfx.CodecId, MFX_CODEC_AVC);
    ASSERT_EQ(control_.calls.decodeHeader, 1);
    EXPECT_EQ(control_.headerCalls[0].dataLength, c.stream.size());
    EXPECT_EQ(control_.headerCalls[0].maxLength, bytes.size());
    EXPECT_EQ(control_.headerCalls[0].eos, c.eos);
}

// The default header: 320 × 240 with no views, 32 bytes.
const std::vector<uint8_t> kHeader = ScriptStream::Header();

// Offsets traced: 100 junk bytes plus two 8-byte frames give 116; 10 junk bytes plus three frames
// give 34, all dropped; 20 of the 32 header bytes, and a bare "QS", are cut records kept at offset
// 10.
INSTANTIATE_TEST_SUITE_P(
    Streams, ScriptedHeaderTest,
    ::testing::Values(
        HeaderCase{"HeaderAfterJunkAndFrames",
                   ScriptStream::Join({ScriptStream::Junk(100), ScriptStream::Frames(0, 2), kHeader,
                                       ScriptStream::Frames(0, 2)}),
                   false, false, MFX_ERR_NONE, 116},
        HeaderCase{"NoHeaderSkipsEverything",
                   ScriptStream::Join({ScriptStream::Junk(10), ScriptStream::Frames(0, 3)}), false,
                   true, MFX_ERR_MORE_DATA, 34},
        HeaderCase{"NoHeaderKeptWhenAsked",
                   ScriptStream::Join({ScriptStream::Junk(10), ScriptStream::Frames(0, 3)}), true,
                   false, MFX_ERR_MORE_DATA, 0},
        HeaderCase{"CutHeaderIsKept",
                   ScriptStream::Join({ScriptStream::Junk(10),
                                       std::vector<uint8_t>(kHeader.begin(), kHeader.begin() + 20)}),
                   false, false, MFX_ERR_MORE_DATA, 10},
        HeaderCase{"CutMarkerIsKept",
                   ScriptStream::Join({ScriptStream::Junk(10), std::vector<uint8_t>{'Q', 'S'}}),
                   false, false, MFX_ERR_MORE_DATA, 10}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScriptedRuntimeTest, HeaderFillsTheFrameInfo) {
    Session session;
    // Each field gets a value that differs from its default and from the others, so a field copied
    // from the wrong place shows up.
    ScriptHeader header;
    header.width = 720;
    header.height = 576;
    header.cropX = 8;
    header.cropY = 2;
    header.cropW = 704;
    header.cropH = 572;
    header.frameRateExtN = 30000;
    header.frameRateExtD = 1001;
    header.aspectRatioW = 16;
    header.aspectRatioH = 11;
    header.picStruct = MFX_PICSTRUCT_FIELD_TFF;
    std::vector<uint8_t> bytes = ScriptStream::Header(header);
    mfxBitstream bs = Bitstream(bytes);
    mfxVideoParam par{};
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    const mfxFrameInfo& info = par.mfx.FrameInfo;
    EXPECT_EQ(info.FourCC, MFX_FOURCC_NV12);
    EXPECT_EQ(info.ChromaFormat, MFX_CHROMAFORMAT_YUV420);
    EXPECT_EQ(info.Width, 720);
    EXPECT_EQ(info.Height, 576);
    EXPECT_EQ(info.CropX, 8);
    EXPECT_EQ(info.CropY, 2);
    EXPECT_EQ(info.CropW, 704);
    EXPECT_EQ(info.CropH, 572);
    EXPECT_EQ(info.FrameRateExtN, 30000u);
    EXPECT_EQ(info.FrameRateExtD, 1001u);
    EXPECT_EQ(info.AspectRatioW, 16);
    EXPECT_EQ(info.AspectRatioH, 11);
    EXPECT_EQ(info.PicStruct, MFX_PICSTRUCT_FIELD_TFF);
}

TEST_F(ScriptedRuntimeTest, MvcDescriptionTakesTwoCalls) {
    Session session;
    ScriptHeader header;
    header.viewIds = {0, 2};
    // Seven junk bytes ahead of a 36-byte header that has two views.
    std::vector<uint8_t> bytes = ScriptStream::Join({ScriptStream::Junk(7), ScriptStream::Header(header)});
    mfxBitstream bs = Bitstream(bytes);
    // As the pipeline asks: the counts first, then arrays of that size.
    qivo::MvcSequenceBuffers buffers;
    mfxVideoParam par{};
    buffers.AttachTo(par);
    const mfxExtMVCSeqDesc& desc = buffers.Description();

    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NOT_ENOUGH_BUFFER);
    EXPECT_EQ(desc.NumView, 2u);
    EXPECT_EQ(desc.NumViewId, 2u);
    EXPECT_EQ(desc.NumOP, 1u);
    EXPECT_EQ(bs.DataOffset, 7u);  // the header is found again

    ASSERT_EQ(buffers.Grow(), MFX_ERR_NONE);
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    EXPECT_EQ(desc.View[0].ViewId, 0);
    EXPECT_EQ(desc.View[1].ViewId, 2);
    EXPECT_EQ(std::vector<mfxU16>(desc.ViewId, desc.ViewId + desc.NumViewIdAlloc), (std::vector<mfxU16>{0, 2}));
    EXPECT_EQ(desc.OP[0].NumTargetViews, 2);
    EXPECT_EQ(desc.OP[0].TargetViewId, desc.ViewId);
    EXPECT_EQ(buffers.ViewCount(), 3u);
}

// --- Decoding ---------------------------------------------------------------------------

// System-memory NV12 surfaces, as the pipeline's own allocator makes them.
class SurfacePool {
public:
    // The pitch is wider than the picture, so rows must be addressed by pitch; the 64 padding
    // bytes of each row stay 0.
    static constexpr mfxU16 kWidth = 320, kHeight = 240, kPitch = 384;

    explicit SurfacePool(size_t count) : bytes_(count), surfaces_(count) {
        for (size_t i = 0; i < count; ++i) {
            // NV12 at this pitch is 384 × 240 luma bytes plus half as many chroma bytes, 138240 in
            // all.
            bytes_[i].assign(size_t{kPitch} * kHeight * 3 / 2, 0);
            mfxFrameSurface1& s = surfaces_[i];
            s.Info.FourCC = MFX_FOURCC_NV12;
            s.Info.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
            s.Info.Width = kWidth;
            s.Info.Height = kHeight;
            s.Data.Y = bytes_[i].data();
            s.Data.UV = s.Data.Y + size_t{kPitch} * kHeight;
            s.Data.PitchLow = kPitch;
        }
    }
    // Returns the first surface the decoder does not hold locked, or nullptr when all are locked.
    mfxFrameSurface1* Free() {
        for (auto& s : surfaces_)
            if (!s.Data.Locked) return &s;
        return nullptr;
    }

private:
    std::vector<std::vector<uint8_t>> bytes_;
    std::vector<mfxFrameSurface1> surfaces_;
};

struct Picture {
    int index;  // from the luma bytes
    int view;   // from the chroma bytes
    bool operator==(const Picture&) const = default;
};

// The pattern must cover the whole picture, and the surface must say the same as its bytes.
Picture ReadPicture(const mfxFrameSurface1& s) {
    const size_t pitch = s.Data.PitchLow;
    const uint8_t luma = s.Data.Y[0], chroma = s.Data.UV[0];
    for (size_t y = 0; y < s.Info.Height; ++y)
        for (size_t x = 0; x < s.Info.Width; x += s.Info.Width - 1)
            EXPECT_EQ(s.Data.Y[y * pitch + x], luma);
    for (size_t y = 0; y < s.Info.Height / 2u; ++y)
        EXPECT_EQ(s.Data.UV[y * pitch + s.Info.Width - 1], chroma);
    // Indices stay below 256 here, so FrameOrder equals the luma byte.
    EXPECT_EQ(s.Data.FrameOrder, luma);
    EXPECT_EQ(s.Info.FrameId.ViewId, chroma - 128);
    // The default header's CropW, which Paint copies.
    EXPECT_EQ(s.Info.CropW, 320);
    return {luma, chroma - 128};
}

struct LoopCase {
    std::string name;
    std::vector<mfxU16> viewIds;
    int holdFrames;
    int busyReturns;
    int failAfterFrames;
    // In output order.
    std::vector<Picture> pictures;
    mfxStatus end;
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class ScriptedDecodeTest : public ScriptedRuntimeTest,
                           public ::testing::WithParamInterface<LoopCase> {};

TEST_P(ScriptedDecodeTest, DeliversThePatternOfEveryFrameRecord) {
    const LoopCase& c = GetParam();
    control_.holdFrames = c.holdFrames;
    control_.busyReturns = c.busyReturns;
    control_.failAfterFrames = c.failAfterFrames;
    control_.failStatus = MFX_ERR_DEVICE_FAILED;
    Session session;
    ASSERT_EQ(session.InitStatus(), MFX_ERR_NONE);

    ScriptHeader header;
    header.viewIds = c.viewIds;
    // Frame 9 comes before the header and is dropped, the 5 junk bytes are skipped, and the
    // trailing "QSF" is a cut frame marker that stays unread.
    std::vector<uint8_t> bytes = ScriptStream::Join(
        {ScriptStream::Frame(9), ScriptStream::Header(header), ScriptStream::Frames(0, 2),
         ScriptStream::Junk(5), ScriptStream::Frame(2), std::vector<uint8_t>{'Q', 'S', 'F'}});
    mfxBitstream bs = Bitstream(bytes);
    mfxExtMVCSeqDesc desc{};
    desc.Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
    desc.Header.BufferSz = sizeof(desc);
    mfxExtBuffer* ext[] = {&desc.Header};
    mfxVideoParam par{};
    par.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    // The description is attached only in MVC cases, so plain cases output the base view; its
    // arrays hold 4 views, enough for a single DecodeHeader call.
    if (!c.viewIds.empty()) {
        par.ExtParam = ext;
        par.NumExtParam = 1;
    }
    std::vector<mfxMVCViewDependency> views(4);
    std::vector<mfxU16> ids(4);
    std::vector<mfxMVCOperationPoint> ops(1);
    desc.View = views.data();
    desc.NumViewAlloc = 4;
    desc.ViewId = ids.data();
    desc.NumViewIdAlloc = 4;
    desc.OP = ops.data();
    desc.NumOPAlloc = 1;
    ASSERT_EQ(MFXVideoDECODE_DecodeHeader(session, &bs, &par), MFX_ERR_NONE);
    mfxFrameAllocRequest request{};
    ASSERT_EQ(MFXVideoDECODE_QueryIOSurf(session, &par, &request), MFX_ERR_NONE);
    ASSERT_EQ(MFXVideoDECODE_Init(session, &par), MFX_ERR_NONE);

    // Sized by the runtime's suggestion, which grows with holdFrames.
    SurfacePool pool(request.NumFrameSuggested);
    std::vector<Picture> pictures;
    mfxBitstream* input = &bs;
    mfxFrameSurface1* work = pool.Free();
    mfxStatus status = MFX_ERR_NONE;
    // Ends after 100 turns or when no free surface is left.
    for (int turn = 0; turn < 100 && work; ++turn) {
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        status = MFXVideoDECODE_DecodeFrameAsync(session, input, work, &out, &sync);
        // On busy, the same call is made again.
        if (status == MFX_WRN_DEVICE_BUSY) continue;
        // The first MORE_DATA switches to draining; a second one, with input null, ends the loop
        // below.
        if (status == MFX_ERR_MORE_DATA && input) {
            input = nullptr;  // all data given: drain
            continue;
        }
        // The decoder holds the current surface, so it is given another.
        if (status == MFX_ERR_MORE_SURFACE) {
            work = pool.Free();
            continue;
        }
        // Reached on MORE_DATA while draining, or on an error such as MFX_ERR_DEVICE_FAILED.
        if (status != MFX_ERR_NONE) break;
        ASSERT_EQ(MFXVideoCORE_SyncOperation(session, sync, 1000), MFX_ERR_NONE);
        pictures.push_back(ReadPicture(*out));
        // The surface just output is unlocked, so Free may hand it out again.
        work = pool.Free();
    }
    EXPECT_EQ(status, c.end);
    EXPECT_EQ(pictures, c.pictures);
    // One per output surface, so MVC cases count two per frame record.
    EXPECT_EQ(control_.framesDelivered, static_cast<int>(c.pictures.size()));
    EXPECT_EQ(control_.busyGiven, c.busyReturns);
    if (c.end == MFX_ERR_MORE_DATA) {
        EXPECT_EQ(bs.DataLength, 3u);  // the cut frame marker is kept
    }
    EXPECT_EQ(MFXVideoDECODE_Close(session), MFX_ERR_NONE);
}

// Plain and Reordering give the same pictures, because holding only delays output. Mvc gives the
// base view and then view 2 for each frame. In FailsAfterTwo, once two surfaces are out, the next
// call with a bitstream answers failStatus.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedDecodeTest,
    ::testing::Values(
        LoopCase{"Plain", {}, 0, 0, -1, {{0, 0}, {1, 0}, {2, 0}}, MFX_ERR_MORE_DATA},
        LoopCase{"Reordering", {}, 2, 0, -1, {{0, 0}, {1, 0}, {2, 0}}, MFX_ERR_MORE_DATA},
        LoopCase{"Mvc", {0, 2}, 0, 0, -1, {{0, 0}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 2}},
                 MFX_ERR_MORE_DATA},
        LoopCase{"MvcReordering", {0, 1}, 1, 0, -1, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}},
                 MFX_ERR_MORE_DATA},
        LoopCase{"BusyFirst", {}, 0, 3, -1, {{0, 0}, {1, 0}, {2, 0}}, MFX_ERR_MORE_DATA},
        LoopCase{"FailsAfterTwo", {}, 0, 0, 2, {{0, 0}, {1, 0}}, MFX_ERR_DEVICE_FAILED}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qivo_script
