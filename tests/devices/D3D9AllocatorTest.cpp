// The Direct3D 9 device and its surface allocator: what the device is made with, how surfaces
// are made for each kind of request, where a locked surface's planes lie.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/CD3D9Device.h"
#include "devices/D3DAllocatorParams.h"
#include "devices/D3DFrameAllocator.h"
#include "platform/d3d/ScreenMetrics.h"

namespace {

// Requests of this type get one surface per creation call, as the surface-creation test below
// shows.
constexpr mfxU16 kDecoderOutput = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET;

// Crop equals the size, and the minimum and suggested counts are the same, so the allocator sees a
// single count.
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

class D3D9Allocator : public ::testing::Test {
protected:
    // A fresh device and device manager per test; the allocator is bound to that manager, which
    // the tests also query for what it recorded.
    void SetUp() override {
        ASSERT_EQ(device.InitDevice(nullptr, 0, 0), MFX_ERR_NONE);
        mfxHDL handle = nullptr;
        ASSERT_EQ(device.GetDeviceHandle(MFX_HANDLE_D3D9_DEVICE_MANAGER, &handle), MFX_ERR_NONE);
        manager = static_cast<qivo::d3d::DeviceManager9*>(handle);
        qivo::D3DAllocatorParams params;
        params.manager = manager;
        ASSERT_EQ(allocator.InitAllocator(&params), MFX_ERR_NONE);
    }

    // The request is taken by value so Request() temporaries can be passed; pthis is the
    // allocator's own context argument.
    mfxStatus Alloc(mfxFrameAllocRequest request, mfxFrameAllocResponse* response) {
        return allocator.Alloc(allocator.pthis, &request, response);
    }

    qivo::CD3D9Device device;
    qivo::d3d::DeviceManager9* manager = nullptr;
    qivo::D3DFrameAllocator allocator;
};

// Three views fail at once, and the device manager is then still reported as not initialised,
// showing nothing was made before the refusal.
TEST(D3D9Device, MoreThanTwoViewsAreRefusedBeforeAnythingIsMade) {
    qivo::CD3D9Device device;
    EXPECT_EQ(device.InitDevice(nullptr, 3, 0), MFX_ERR_UNSUPPORTED);
    mfxHDL handle = nullptr;
    EXPECT_EQ(device.GetDeviceHandle(MFX_HANDLE_D3D9_DEVICE_MANAGER, &handle), MFX_ERR_NOT_INITIALIZED);
}

// The back buffer matches the screen's width and height as ScreenMetrics reports them; the flag,
// swap effect and behaviour values are compared as raw numbers.
TEST_F(D3D9Allocator, TheDeviceIsAWindowedMultithreadedDeviceWithAScreenSizedBackBuffer) {
    ASSERT_NE(manager->Device(), nullptr);
    const qivo::d3d::PresentParameters& present = manager->Device()->Present();
    EXPECT_EQ(present.backBufferWidth, static_cast<std::uint32_t>(qivo::d3d::ScreenMetrics::Width()));
    EXPECT_EQ(present.backBufferHeight, static_cast<std::uint32_t>(qivo::d3d::ScreenMetrics::Height()));
    EXPECT_EQ(present.backBufferFormat, qivo::d3d::Format9::kX8R8G8B8);
    EXPECT_EQ(present.backBufferCount, 1u);
    EXPECT_TRUE(present.windowed);
    EXPECT_EQ(present.flags, 0x11u);
    EXPECT_EQ(present.swapEffect, 1u);
    EXPECT_EQ(manager->Device()->BehaviorFlags(), 0x26u);
}

// The decoder's own surfaces are made one by one; any other request's in one creation of
// back buffers + 1. A device handle is opened once, and closed with the allocator.
TEST_F(D3D9Allocator, DecoderSurfacesAreMadeOneByOneOtherRequestsInOneCall) {
    mfxFrameAllocResponse external{}, internal{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 320, 240, kDecoderOutput, 6), &external), MFX_ERR_NONE);
    // SurfaceCreations records one entry per creation call; six zeroes are six calls, each making
    // a single surface.
    EXPECT_EQ(manager->SurfaceCreations(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 320, 240, MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET, 6),
                    &internal),
              MFX_ERR_NONE);
    // The private request adds one entry, 5: a single call making back buffers + 1 = 6 surfaces.
    EXPECT_EQ(manager->SurfaceCreations(), (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0, 5}));
    // Both requests together opened a single device handle on the manager.
    EXPECT_EQ(manager->OpenHandles(), 1u);

    // Every id is a surface of the request's size and format.
    for (const mfxFrameAllocResponse* response : {&external, &internal}) {
        // Either way of creating yields six ids, each resolving through GetHDL to a 320 × 240 NV12
        // surface.
        ASSERT_EQ(response->NumFrameActual, 6);
        for (int i = 0; i < 6; ++i) {
            mfxHDL surface = nullptr;
            ASSERT_EQ(allocator.GetHDL(allocator.pthis, response->mids[i], &surface), MFX_ERR_NONE);
            qivo::d3d::SurfaceDesc desc;
            ASSERT_EQ(static_cast<qivo::d3d::Surface9*>(surface)->GetDesc(&desc), qivo::d3d::kOk);
            EXPECT_EQ(desc.width, 320u);
            EXPECT_EQ(desc.height, 240u);
            EXPECT_EQ(desc.format, qivo::d3d::Format9::kNV12);
        }
    }
    // Only the external response is freed, yet closing the allocator still brings the open handle
    // count back to 0.
    EXPECT_EQ(allocator.Free(allocator.pthis, &external), MFX_ERR_NONE);
    EXPECT_EQ(allocator.CloseAllocator(), MFX_ERR_NONE);
    EXPECT_EQ(manager->OpenHandles(), 0u);
}

struct RequestCase {
    const char* name;
    mfxU32 fourCC;
    mfxU16 type;
    mfxStatus expected;
};

// Only video-memory requests are taken: system memory is refused, and so is a decoder target with
// no FROM_ origin bit; a processor target from VPP output is accepted.
const RequestCase kRequestCases[] = {
    {"SystemMemoryOnly", MFX_FOURCC_NV12, MFX_MEMTYPE_SYSTEM_MEMORY, MFX_ERR_UNSUPPORTED},
    {"SystemMemoryFromDecode", MFX_FOURCC_NV12, MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_FROM_DECODE, MFX_ERR_UNSUPPORTED},
    {"TargetWithoutOrigin", MFX_FOURCC_NV12, MFX_MEMTYPE_DXVA2_DECODER_TARGET, MFX_ERR_UNSUPPORTED},
    {"ProcessorTarget", MFX_FOURCC_NV12, MFX_MEMTYPE_FROM_VPPOUT | MFX_MEMTYPE_DXVA2_PROCESSOR_TARGET, MFX_ERR_NONE},
    {"P010HasNoSurfaceFormat", MFX_FOURCC_P010, kDecoderOutput, MFX_ERR_UNSUPPORTED},
    {"P8", MFX_FOURCC_P8, kDecoderOutput, MFX_ERR_NONE},
};

class D3D9Requests : public D3D9Allocator, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(D3D9Requests, AreAcceptedOrRefusedByTypeAndFormat) {
    mfxFrameAllocResponse response{};
    // Each case asks for two 64 × 64 frames; only the format and type vary.
    EXPECT_EQ(Alloc(Request(GetParam().fourCC, 64, 64, GetParam().type, 2), &response), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, D3D9Requests, ::testing::ValuesIn(kRequestCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The pitch is the surface's own, rounded as its format rounds rows; where the planes lie after
// it is PlaneLayoutTest's.
struct PitchCase {
    const char* name;
    mfxU32 fourCC;
    mfxU16 width, height;
    mfxU32 pitch;
};

// Each expected pitch is the row's bytes rounded up to a multiple of 64: YV12 720 → 768, YUY2 720
// × 2 = 1440 → 1472, RGB3 100 × 3 = 300 → 320, RGB4 and A2RGB10 100 × 4 = 400 → 448, P8 100 → 128;
// NV12's 1920 already is one.
const PitchCase kPitchCases[] = {
    {"NV12", MFX_FOURCC_NV12, 1920, 1088, 1920},
    {"YV12", MFX_FOURCC_YV12, 720, 480, 768},
    {"YUY2", MFX_FOURCC_YUY2, 720, 576, 1472},
    {"RGB3", MFX_FOURCC_RGB3, 100, 50, 320},
    {"RGB4", MFX_FOURCC_RGB4, 100, 50, 448},
    {"A2RGB10", MFX_FOURCC_A2RGB10, 100, 50, 448},
    {"P8", MFX_FOURCC_P8, 100, 50, 128},
};

class D3D9Pitch : public D3D9Allocator, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(D3D9Pitch, IsTheSurfacePitchAndASurfaceLocksOnceAtATime) {
    const PitchCase& c = GetParam();
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(c.fourCC, c.width, c.height, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    // The pitch is read from both halves, though none of these pitches needs PitchHigh.
    EXPECT_EQ((mfxU32{data.PitchHigh} << 16) | data.PitchLow, c.pitch);
    mfxFrameData again{};
    // A second lock of an already locked surface is refused, and the unlock after it still
    // succeeds.
    EXPECT_EQ(allocator.Lock(allocator.pthis, response.mids[0], &again), MFX_ERR_LOCK_MEMORY);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    EXPECT_EQ(allocator.Free(allocator.pthis, &response), MFX_ERR_NONE);
}

INSTANTIATE_TEST_SUITE_P(Formats, D3D9Pitch, ::testing::ValuesIn(kPitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(D3D9Allocator, UnlockingClearsThePlanesEvenOfASurfaceThatWasNotLocked) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    mfxU8 byte = 0;
    mfxFrameData data{};
    // The surface was never locked, yet these fields hold pointers and a pitch; Unlock must clear
    // every one of them.
    data.Y = data.UV = data.A = &byte;
    data.V = &byte + 1;
    data.PitchLow = 64;
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[0], &data), MFX_ERR_NONE);
    EXPECT_EQ(data.Y, nullptr);
    EXPECT_EQ(data.UV, nullptr);
    EXPECT_EQ(data.V, nullptr);
    EXPECT_EQ(data.A, nullptr);
    EXPECT_EQ(data.PitchLow, 0);
}

TEST_F(D3D9Allocator, WhatALockedSurfaceHoldsStaysInTheSurface) {
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 32, kDecoderOutput, 2), &response), MFX_ERR_NONE);
    mfxFrameData data{};
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    // Fills the first row of each plane: 64 bytes of Y and one interleaved UV row.
    std::memset(data.Y, 0x5A, 64);
    std::memset(data.UV, 0xA5, 64);
    ASSERT_EQ(allocator.Unlock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    // Relocking the same surface finds the bytes written before the Unlock.
    ASSERT_EQ(allocator.Lock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
    EXPECT_EQ(data.Y[63], 0x5A);
    EXPECT_EQ(data.UV[63], 0xA5);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, response.mids[1], &data), MFX_ERR_NONE);
}

TEST(D3D9AllocatorInit, TakesOnlyItsOwnParametersWithAManager) {
    qivo::D3DFrameAllocator allocator;
    qivo::SysMemAllocatorParams other;
    qivo::D3DAllocatorParams empty;
    // Refused: no parameters, another allocator's parameters, and D3D parameters with no manager
    // set.
    EXPECT_EQ(allocator.InitAllocator(nullptr), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.InitAllocator(&other), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.InitAllocator(&empty), MFX_ERR_NOT_INITIALIZED);
}

// Device handles belong to the manager they were opened on: a new manager closes them there.
TEST_F(D3D9Allocator, AnotherManagerClosesTheHandlesOpenOnTheFirst) {
    mfxFrameAllocResponse response{};
    // One allocation opens one handle on the first manager.
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 1), &response), MFX_ERR_NONE);
    ASSERT_EQ(manager->OpenHandles(), 1u);
    qivo::CD3D9Device second;
    ASSERT_EQ(second.InitDevice(nullptr, 0, 0), MFX_ERR_NONE);
    mfxHDL handle = nullptr;
    ASSERT_EQ(second.GetDeviceHandle(MFX_HANDLE_D3D9_DEVICE_MANAGER, &handle), MFX_ERR_NONE);
    qivo::D3DAllocatorParams params;
    params.manager = static_cast<qivo::d3d::DeviceManager9*>(handle);
    // Re-initialising the same allocator with the second manager closes the handle still open on
    // the first.
    ASSERT_EQ(allocator.InitAllocator(&params), MFX_ERR_NONE);
    EXPECT_EQ(manager->OpenHandles(), 0u);
    mfxFrameAllocResponse more{};
    // The next allocation opens its handle on the second manager, which GetManager now returns.
    ASSERT_EQ(Alloc(Request(MFX_FOURCC_NV12, 32, 32, kDecoderOutput, 1), &more), MFX_ERR_NONE);
    EXPECT_EQ(params.manager->OpenHandles(), 1u);
    EXPECT_EQ(allocator.GetManager(), params.manager);
    // Closes the handle on the second manager while `second`, a local, still exists; the fixture's
    // allocator outlives it.
    allocator.CloseAllocator();
}

TEST_F(D3D9Allocator, NullIdsAndPairsWithoutASurfaceAreRefused) {
    mfxFrameData data{};
    mfxHDLPair empty{};
    mfxHDL handle = nullptr;
    // A null id fails as a null pointer for Lock, Unlock and GetHDL; an id whose pair holds no
    // surface fails as an invalid handle.
    EXPECT_EQ(allocator.Lock(allocator.pthis, nullptr, &data), MFX_ERR_NULL_PTR);
    EXPECT_EQ(allocator.Lock(allocator.pthis, &empty, &data), MFX_ERR_INVALID_HANDLE);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, nullptr, &data), MFX_ERR_NULL_PTR);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, &empty, &data), MFX_ERR_INVALID_HANDLE);
    EXPECT_EQ(allocator.GetHDL(allocator.pthis, nullptr, &handle), MFX_ERR_NULL_PTR);
}

}  // namespace
