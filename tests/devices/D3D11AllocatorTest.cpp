// The Direct3D 11 device and its texture allocator: the device on its adapter, the memory ids,
// the texture descriptions per request, where a locked frame's planes lie, and the copies
// between a frame and its staging texture.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "devices/CD3D11Device.h"
#include "devices/CD3D9Device.h"
#include "devices/D3D11AllocatorParams.h"
#include "devices/D3D11FrameAllocator.h"

namespace {

// Decoder output marked as an external frame; kDecoderInternal is the same bits without
// MFX_MEMTYPE_EXTERNAL_FRAME, and the tests below show both kinds drawing their ids from one
// shared count.
constexpr mfxU16 kDecoderOutput = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET;
constexpr mfxU16 kDecoderInternal = MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET;

// Crop equals the full size, and the minimum and suggested counts are both `frames`, so the
// allocator sees a single count to honour.
mfxFrameAllocRequest Request(mfxU32 fourCC, mfxU16 width, mfxU16 height, mfxU16 type, mfxU16 frames) {
    mfxFrameAllocRequest request{};
    request.Info.FourCC = fourCC;
    request.Info.Width = width;
    request.Info.Height = height;
    request.Info.CropW = width;
    request.Info.CropH = height;
    request.Type = type;
    request.NumFrameMin = frames;
    request.NumFrameSuggested = frames;
    return request;
}

// Memory ids here are small integers carried in a pointer, so Id(3) is the third frame handed out;
// the tests use it to build ids that were never handed out.
mfxMemId Id(std::uintptr_t id) { return reinterpret_cast<mfxMemId>(id); }

// Reads back NumFrameActual ids of a response as integers, so they compare directly with Range.
std::vector<std::uintptr_t> Ids(const mfxFrameAllocResponse& response) {
    std::vector<std::uintptr_t> ids;
    for (int i = 0; i < response.NumFrameActual; ++i) ids.push_back(reinterpret_cast<std::uintptr_t>(response.mids[i]));
    return ids;
}

// Both ends are included: Range(9, 12) is {9, 10, 11, 12}.
std::vector<std::uintptr_t> Range(std::uintptr_t first, std::uintptr_t last) {
    std::vector<std::uintptr_t> ids;
    for (auto id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

class D3D11Allocator : public ::testing::Test {
protected:
    // Each test gets a fresh device on adapter 0 and an allocator on its D3D11 device; the
    // immediate context is kept so tests can ask it about its multithread protection and how often
    // it answered that the GPU was still busy.
    void SetUp() override {
        ASSERT_EQ(device.InitDevice(nullptr, 0, 0), MFX_ERR_NONE);
        mfxHDL handle = nullptr;
        ASSERT_EQ(device.GetDeviceHandle(MFX_HANDLE_D3D11_DEVICE, &handle), MFX_ERR_NONE);
        d3dDevice = static_cast<qivo::d3d::D3D11Device*>(handle);
        d3dDevice->GetImmediateContext(context.Receive());
        // One texture per frame by default; a test may call Init(true) again on the same allocator
        // to switch to texture arrays.
        Init(false);
    }

    void Init(bool singleTexture) {
        qivo::D3D11AllocatorParams params;
        params.device = d3dDevice;
        params.singleTexture = singleTexture;
        ASSERT_EQ(allocator.InitAllocator(&params), MFX_ERR_NONE);
    }

    // The request is taken by value so a temporary from Request() can be passed; pthis is the
    // allocator's own context argument, which every call through its interface takes first.
    mfxStatus Alloc(mfxFrameAllocRequest request, mfxFrameAllocResponse* response) {
        return allocator.Alloc(allocator.pthis, &request, response);
    }

    // The texture and subresource behind an id.
    mfxHDLPair Native(mfxMemId mid) {
        // GetHDL fills two handles, so the pair is passed where one mfxHDL is declared; a failure
        // is recorded but the zeroed pair is still returned.
        mfxHDLPair pair{};
        EXPECT_EQ(allocator.GetHDL(allocator.pthis, mid, reinterpret_cast<mfxHDL*>(&pair)), MFX_ERR_NONE);
        return pair;
    }

    // pair.first is the texture; its description shows the bind flags, array size and format the
    // allocator chose.
    static qivo::d3d::Texture2DDesc Desc(const mfxHDLPair& pair) {
        qivo::d3d::Texture2DDesc desc;
        static_cast<qivo::d3d::Texture2D*>(pair.first)->GetDesc(&desc);
        return desc;
    }

    qivo::CD3D11Device device;
    qivo::d3d::D3D11Device* d3dDevice = nullptr;
    qivo::d3d::RefPtr<qivo::d3d::DeviceContext> context;
    qivo::D3D11FrameAllocator allocator;
};

// Checks what InitDevice made rather than the allocator: the device's feature level and the
// protection on its immediate context.
TEST_F(D3D11Allocator, TheDeviceHasTheHighestFeatureLevelAndAProtectedContext) {
    EXPECT_EQ(d3dDevice->Level(), qivo::d3d::FeatureLevel::k11_1);
    EXPECT_TRUE(context->MultithreadProtected());
}

// The second InitDevice argument counts views and the third picks the adapter: adapter 1 does not
// exist here and fails as a device error, while three views is refused as unsupported.
TEST(D3D11Device, AnAdapterThatDoesNotExistOrThreeViewsFail) {
    qivo::CD3D11Device noAdapter;
    EXPECT_EQ(noAdapter.InitDevice(nullptr, 0, 1), MFX_ERR_DEVICE_FAILED);
    qivo::CD3D11Device threeViews;
    EXPECT_EQ(threeViews.InitDevice(nullptr, 3, 0), MFX_ERR_UNSUPPORTED);
}

// Each device hands out only its own kind of handle.
struct HandleCase {
    const char* name;
    // A factory, so each parameterised run builds and initialises a device of its own.
    std::function<std::unique_ptr<qivo::CHWDevice>()> make;
    mfxHandleType type;
    mfxStatus expected;
};

// Two kinds of device times two handle types: each matching pair succeeds and each crossed pair is
// unsupported.
const HandleCase kHandleCases[] = {
    {"D3D9GivesItsManager", [] { return std::make_unique<qivo::CD3D9Device>(); }, MFX_HANDLE_D3D9_DEVICE_MANAGER,
     MFX_ERR_NONE},
    {"D3D9HasNoD3D11Device", [] { return std::make_unique<qivo::CD3D9Device>(); }, MFX_HANDLE_D3D11_DEVICE,
     MFX_ERR_UNSUPPORTED},
    {"D3D11GivesItsDevice", [] { return std::make_unique<qivo::CD3D11Device>(); }, MFX_HANDLE_D3D11_DEVICE,
     MFX_ERR_NONE},
    {"D3D11HasNoD3D9Manager", [] { return std::make_unique<qivo::CD3D11Device>(); }, MFX_HANDLE_D3D9_DEVICE_MANAGER,
     MFX_ERR_UNSUPPORTED},
};

class DeviceHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(DeviceHandles, AreOnlyTheDevicesOwnKind) {
    const std::unique_ptr<qivo::CHWDevice> device = GetParam().make();
    ASSERT_EQ(device->InitDevice(nullptr, 0, 0), MFX_ERR_NONE);
    mfxHDL handle = nullptr;
    EXPECT_EQ(device->GetDeviceHandle(GetParam().type, &handle), GetParam().expected);
    // A handle is written exactly when the call succeeds, so a refused type leaves the nullptr it
    // was given.
    EXPECT_EQ(handle != nullptr, GetParam().expected == MFX_ERR_NONE);
}

// The case name becomes the test's suffix, e.g.
// Types/DeviceHandles.AreOnlyTheDevicesOwnKind/D3D9GivesItsManager.
INSTANTIATE_TEST_SUITE_P(Types, DeviceHandles, ::testing::ValuesIn(kHandleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder's surfaces (shared) and a private request continue one id sequence; with nothing
// allocated it starts again at 1.
TEST_F(D3D11Allocator, IdsContinueAcrossRequestsAndRestartOnceAllAreFreed) {
    mfxFrameAllocResponse decoder{}, internal{}, again{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 320, 240, kDecoderOutput, 8), &decoder), MFX_ERR_NONE);
    // The first request on a fresh allocator gets ids 1 to 8.
    EXPECT_EQ(Ids(decoder), Range(1, 8));
    std::vector<void*> textures;
    for (int i = 0; i < 8; ++i) {
        const mfxHDLPair pair = Native(decoder.mids[i]);
        EXPECT_EQ(pair.second, nullptr);  // subresource 0: one texture per frame
        EXPECT_EQ(Desc(pair).bindFlags, qivo::d3d::kBindDecoder);
        EXPECT_EQ(Desc(pair).arraySize, 1u);
        textures.push_back(pair.first);
    }
    // Sorting, then std::unique finding nothing to drop, proves the eight textures are all
    // distinct.
    std::sort(textures.begin(), textures.end());
    EXPECT_EQ(std::unique(textures.begin(), textures.end()), textures.end());

    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 320, 240, kDecoderInternal, 4), &internal), MFX_ERR_NONE);
    // The private request goes on from 9 instead of starting its own sequence: after 8 ids, its 4
    // are 9 to 12.
    EXPECT_EQ(Ids(internal), Range(9, 12));

    EXPECT_EQ(allocator.Free(allocator.pthis, &decoder), MFX_ERR_NONE);
    // Freed ids are frames no more, but the numbering goes on while anything is allocated.
    mfxFrameData data{};
    // Id 1 was among the freed decoder frames, so locking it now fails as a lock error.
    EXPECT_EQ(allocator.Lock(allocator.pthis, Id(1), &data), MFX_ERR_LOCK_MEMORY);
    EXPECT_EQ(allocator.Free(allocator.pthis, &internal), MFX_ERR_NONE);
    // With both responses freed nothing is allocated, so the count starts over and the two new
    // frames are 1 and 2.
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 320, 240, kDecoderOutput, 2), &again), MFX_ERR_NONE);
    EXPECT_EQ(Ids(again), Range(1, 2));
}

TEST_F(D3D11Allocator, IdsThatAreNoFrameAreRefused) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2), &response), MFX_ERR_NONE);
    // 0 is below the first id, 3 is one past the two frames just made and 1000 is far beyond; Lock
    // and Unlock refuse each as a lock error and GetHDL as an invalid handle.
    for (std::uintptr_t id : {std::uintptr_t{0}, std::uintptr_t{3}, std::uintptr_t{1000}}) {
        mfxFrameData data{};
        mfxHDLPair pair{};
        EXPECT_EQ(allocator.Lock(allocator.pthis, Id(id), &data), MFX_ERR_LOCK_MEMORY) << id;
        EXPECT_EQ(allocator.Unlock(allocator.pthis, Id(id), &data), MFX_ERR_LOCK_MEMORY) << id;
        EXPECT_EQ(allocator.GetHDL(allocator.pthis, Id(id), reinterpret_cast<mfxHDL*>(&pair)), MFX_ERR_INVALID_HANDLE)
            << id;
    }
}

struct RequestCase {
    const char* name;
    mfxU32 fourCC;
    mfxU16 width;
    mfxU16 type;
    mfxStatus expected;
};

// Width varies only to reach the texture size limit; every case asks for two frames of 64 rows.
const RequestCase kRequestCases[] = {
    {"YV12HasNoTextureFormat", MFX_FOURCC_YV12, 64, kDecoderOutput, MFX_ERR_UNSUPPORTED},
    {"RGB3HasNoTextureFormat", MFX_FOURCC_RGB3, 64, kDecoderOutput, MFX_ERR_UNSUPPORTED},
    {"SystemMemory", MFX_FOURCC_NV12, 64, MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_FROM_DECODE, MFX_ERR_UNSUPPORTED},
    {"P010", MFX_FOURCC_P010, 64, kDecoderOutput, MFX_ERR_NONE},
    {"P8Buffer", MFX_FOURCC_P8, 64, kDecoderOutput, MFX_ERR_NONE},
    // Beyond the largest texture: nothing is made, nothing recorded.
    {"TooWide", MFX_FOURCC_NV12, 20000, kDecoderOutput, MFX_ERR_MEMORY_ALLOC},
};

// Inherits the fixture's set-up, so each case runs against a freshly initialised device and
// allocator.
class D3D11Requests : public D3D11Allocator, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(D3D11Requests, AreAcceptedOrRefusedByTypeAndFormat) {
    mfxFrameAllocResponse response{};
    EXPECT_EQ(Alloc(Request(GetParam().fourCC, GetParam().width, 64, GetParam().type, 2), &response),
              GetParam().expected);
    // After a refusal a plain NV12 request must still get id 1, which shows the refused request
    // took no ids and left nothing counted.
    if (GetParam().expected != MFX_ERR_NONE) {
        mfxFrameAllocResponse next{};
        ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 1), &next), MFX_ERR_NONE);
        EXPECT_EQ(Ids(next), Range(1, 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, D3D11Requests, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Render targets may be texture arrays of at most 2 slices.
TEST_F(D3D11Allocator, SingleTextureRgbArraysHoldTwoFramesAtMost) {
    // Re-initialises the fixture's allocator with singleTexture set, so the requests below are
    // built as one texture array.
    Init(true);
    mfxFrameAllocResponse three{}, two{};
    // Three RGB4 frames would need three slices, one more than allowed, so the whole request
    // fails.
    EXPECT_EQ(Alloc(Request(MFX_FOURCC_RGB4, 64, 64, kDecoderOutput, 3), &three), MFX_ERR_MEMORY_ALLOC);
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_RGB4, 64, 64, kDecoderOutput, 2), &two), MFX_ERR_NONE);
    const mfxHDLPair first = Native(two.mids[0]);
    const mfxHDLPair second = Native(two.mids[1]);
    // Both ids share one texture and differ only in the subresource index carried in pair.second:
    // 0 and 1.
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.second), 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.second), 1u);
    EXPECT_EQ(Desc(first).arraySize, 2u);
    EXPECT_EQ(Desc(first).bindFlags, qivo::d3d::kBindRenderTarget);
    EXPECT_EQ(Desc(first).format, qivo::d3d::DxgiFormat::kB8G8R8A8Unorm);
}

TEST_F(D3D11Allocator, NV12PlanesFollowTheMappedPitchAndTheTextureHeight) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 1920, 1088, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    // The mapped row pitch, 2048, is wider than the 1920-pixel row, and the plane offsets follow
    // the pitch, not the width.
    EXPECT_EQ(data.PitchLow, 2048);
    // UV starts one whole luma plane after Y: 2048 × 1088 = 2228224, the pitch times the texture
    // height.
    EXPECT_EQ(data.UV - data.Y, 2228224);
    // NV12 interleaves U and V, so V is the byte after U.
    EXPECT_EQ(data.V, data.UV + 1);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
}

// The widest four-byte texture has rows of 65536 bytes, more than the low 16 bits can say.
TEST_F(D3D11Allocator, APitchBeyondSixteenBitsReachesTheCallerWhole) {
    mfxFrameAllocResponse response{};
    // 16384 pixels × 4 bytes = 65536 = 1 << 16, so PitchHigh must be 1 and PitchLow 0; a reader of
    // PitchLow alone would see a pitch of 0.
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_RGB4, 16384, 2, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    EXPECT_EQ((mfxU32{data.PitchHigh} << 16) | data.PitchLow, 65536u);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    // Unlock clears the high half of the pitch too, not only PitchLow.
    EXPECT_EQ(data.PitchHigh, 0);
}

// What is written under a lock reaches the frame at the unlock, and the next lock reads it
// back, after waiting out the copy into the staging texture.
TEST_F(D3D11Allocator, WrittenPicturesSurviveTheTripThroughTheStagingTexture) {
    mfxFrameAllocResponse response{};
    // Two 64 × 32 NV12 frames, so a write to one can be checked against the other.
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 32, kDecoderOutput, 2), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    // 64 bytes fill the first row of each plane: a Y row and one interleaved UV row covering 32
    // pixel pairs.
    std::memset(data.Y, 0x5A, 64);
    std::memset(data.UV, 0xA5, 64);
    ASSERT_EQ(allocator.Unlock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    // The count of still-drawing answers must rise between the two locks, showing the second lock
    // asked the context again and got a busy answer before reading.
    const std::uint32_t busyBefore = context->StillDrawingAnswers();
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    EXPECT_GT(context->StillDrawingAnswers(), busyBefore);
    // Index 63 is the last byte written in each row.
    EXPECT_EQ(data.Y[63], 0x5A);
    EXPECT_EQ(data.UV[63], 0xA5);
    ASSERT_EQ(allocator.Unlock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    // The other frame is untouched.
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    // A fresh frame reads back zero, so frame 0 still being zero shows the writes to frame 1
    // stayed there.
    EXPECT_EQ(data.Y[0], 0);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
}

// An id naming a read-only access copies the frame in but not back out.
TEST_F(D3D11Allocator, AReadOnlyLockLeavesTheFrameAsItWas) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 32, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    // The access record names frame 1 and read access; the id handed to the allocator is this
    // record's address.
    qivo::D3D11MemIdAccess readOnly{1, qivo::D3D11MemIdAccess::kRead};
    // Setting the top bit of the address (bit 63 with 8-byte pointers) marks the id as an access
    // record rather than a plain frame number.
    const auto withAccess = reinterpret_cast<mfxMemId>(reinterpret_cast<std::uintptr_t>(&readOnly) |
                                                      (std::uintptr_t{1} << (sizeof(std::uintptr_t) * 8 - 1)));
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, withAccess, &data), MFX_ERR_NONE);
    // Writes under the read-only lock are not copied back into the frame at Unlock.
    std::memset(data.Y, 0x77, 64);
    ASSERT_EQ(allocator.Unlock(allocator.pthis, withAccess, &data), MFX_ERR_NONE);
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    // Locked through its plain id, the frame still holds zeroes, so the 0x77 bytes never reached
    // it.
    EXPECT_EQ(data.Y[0], 0);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
}

TEST_F(D3D11Allocator, P010FramesAreMadeButNotLocked) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_P010, 64, 64, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    // Allocation succeeded above, yet Lock refuses the P010 frame as a lock error.
    EXPECT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_LOCK_MEMORY);
}

// Standard error, for the length of one call, as a terminal or as a file: what the call printed.
class CapturedStderr {
public:
    // terminal picks a pseudo-terminal pair, otherwise a pipe; either way stderr is pointed at the
    // writing end until Finish.
    explicit CapturedStderr(bool terminal) {
        if (terminal) {
            EXPECT_EQ(::openpty(&reader_, &writer_, nullptr, nullptr, nullptr), 0);
            // Raw mode stops the terminal from altering output, such as turning "\n" into "\r\n",
            // so the captured text compares byte for byte.
            termios raw{};
            ::tcgetattr(writer_, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(writer_, TCSANOW, &raw);
        } else {
            int ends[2];
            EXPECT_EQ(::pipe(ends), 0);
            reader_ = ends[0];
            writer_ = ends[1];
        }
        ::fcntl(reader_, F_SETFL, O_NONBLOCK);
        // The real stderr is kept so Finish can put it back.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(writer_, STDERR_FILENO);
    }
    // Restores stderr first: STDERR_FILENO is still a copy of the writing end, and while it stays
    // open a pipe reader would never see end of file.
    std::string Finish() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(writer_);
        std::string text;
        char buffer[256];
        // Reads until read returns 0 or an error; on the non-blocking reader that happens as soon
        // as the captured bytes are drained.
        for (ssize_t got; (got = ::read(reader_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
        ::close(reader_);
        return text;
    }

private:
    // The reading and writing ends and the copy of the real stderr; -1 until the constructor sets
    // them.
    int reader_ = -1, writer_ = -1, saved_ = -1;
};

// A failed texture creation is told to a person at a console, and to nobody else.
TEST_F(D3D11Allocator, AFailedTextureIsReportedOnlyToAConsole) {
    // The same failing request runs twice, once with stderr a terminal and once a pipe.
    for (const bool terminal : {true, false}) {
        CapturedStderr captured(terminal);
        mfxFrameAllocResponse response{};
        // 20000 is wider than the largest texture, so texture creation fails, as in the TooWide
        // case.
        const mfxStatus status = Alloc(Request(MFX_FOURCC_NV12, 20000, 64, kDecoderOutput, 2), &response);
        const std::string text = captured.Finish();
        EXPECT_EQ(status, MFX_ERR_MEMORY_ALLOC);
        // On a terminal the message names the failing call and its result code; into a pipe
        // nothing is written at all.
        EXPECT_EQ(text, terminal ? "\nERROR: CreateTexture2D(0) failed, hr = 0x80070057\n" : "") << terminal;
    }
}

TEST(D3D11AllocatorInit, TakesOnlyItsOwnParametersWithADevice) {
    qivo::D3D11FrameAllocator allocator;
    qivo::SysMemAllocatorParams other;
    qivo::D3D11AllocatorParams empty;
    // Refused: no parameters at all, parameters of another allocator's type, and D3D11 parameters
    // with no device set.
    EXPECT_EQ(allocator.InitAllocator(nullptr), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.InitAllocator(&other), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.InitAllocator(&empty), MFX_ERR_NOT_INITIALIZED);
}

}  // namespace
