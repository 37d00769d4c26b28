// Every frame allocator lays a format's planes out the same way, in whatever memory it keeps
// the picture, and leaves nothing pointing into a frame once it is unlocked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "devices/CD3D11Device.h"
#include "devices/CD3D9Device.h"
#include "devices/D3D11AllocatorParams.h"
#include "devices/D3D11FrameAllocator.h"
#include "devices/D3DAllocatorParams.h"
#include "devices/D3DFrameAllocator.h"
#include "tests/devices/RecordedFrames.h"

namespace qivo_test {
namespace {

// A picture of whole 32-row blocks, so that the system-memory frame's rounded rows are the
// surface's and the texture's rows too.
constexpr mfxU16 kWidth = 64;
// With 32 rows, pitch × kHeight / 4 is a whole number for any pitch, so every Place resolves to an
// exact byte.
constexpr mfxU16 kHeight = 32;

// System-memory frames backed by a recording buffer allocator; buffers_ is declared first, so it
// is destroyed after the allocator that was given it.
class SysMemFrames {
public:
    SysMemFrames() { params_.bufferAllocator = &buffers_; }
    mfxStatus Init() { return allocator_.InitAllocator(&params_); }
    qivo::MFXFrameAllocator& Allocator() { return allocator_; }
    static constexpr mfxU16 kRequestType = kDecoderOutput;
    // Every format the system-memory allocator lays out; P8 is absent here while D3D9 lists it.
    static std::vector<mfxU32> Formats() {
        return {MFX_FOURCC_NV12, MFX_FOURCC_YV12, MFX_FOURCC_P010, MFX_FOURCC_YUY2,
                MFX_FOURCC_RGB3, MFX_FOURCC_RGB4, MFX_FOURCC_A2RGB10, MFX_FOURCC_R16};
    }

private:
    RecordingBufferAllocator buffers_;
    qivo::SysMemAllocatorParams params_;
    qivo::SysMemFrameAllocator allocator_;
};

class D3D9Surfaces {
public:
    // Builds the device, takes its device manager and binds the allocator to it, returning the
    // first status that is not MFX_ERR_NONE.
    mfxStatus Init() {
        if (const mfxStatus status = device_.InitDevice(nullptr, 0, 0); status != MFX_ERR_NONE) return status;
        mfxHDL handle = nullptr;
        if (const mfxStatus status = device_.GetDeviceHandle(MFX_HANDLE_D3D9_DEVICE_MANAGER, &handle);
            status != MFX_ERR_NONE)
            return status;
        qivo::D3DAllocatorParams params;
        params.manager = static_cast<qivo::d3d::DeviceManager9*>(handle);
        return allocator_.InitAllocator(&params);
    }
    qivo::MFXFrameAllocator& Allocator() { return allocator_; }
    static constexpr mfxU16 kRequestType =
        MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET;
    // P010 is left out, since D3D9 has no surface format for it.
    static std::vector<mfxU32> Formats() {
        return {MFX_FOURCC_NV12, MFX_FOURCC_YV12, MFX_FOURCC_YUY2, MFX_FOURCC_RGB3,
                MFX_FOURCC_RGB4, MFX_FOURCC_A2RGB10, MFX_FOURCC_P8};
    }

private:
    qivo::CD3D9Device device_;
    qivo::D3DFrameAllocator allocator_;
};

class D3D11Textures {
public:
    // Builds the device, takes its D3D11 device and binds the allocator to it, returning the first
    // status that is not MFX_ERR_NONE.
    mfxStatus Init() {
        if (const mfxStatus status = device_.InitDevice(nullptr, 0, 0); status != MFX_ERR_NONE) return status;
        mfxHDL handle = nullptr;
        if (const mfxStatus status = device_.GetDeviceHandle(MFX_HANDLE_D3D11_DEVICE, &handle); status != MFX_ERR_NONE)
            return status;
        qivo::D3D11AllocatorParams params;
        params.device = static_cast<qivo::d3d::D3D11Device*>(handle);
        return allocator_.InitAllocator(&params);
    }
    qivo::MFXFrameAllocator& Allocator() { return allocator_; }
    static constexpr mfxU16 kRequestType =
        MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_DXVA2_DECODER_TARGET;
    // P010 textures are made but not locked; P8 is a buffer, P8_TEXTURE a texture.
    static std::vector<mfxU32> Formats() {
        // YV12 and RGB3 have no texture format, as D3D11AllocatorTest shows, so they are left out.
        return {MFX_FOURCC_NV12, MFX_FOURCC_YUY2, MFX_FOURCC_RGB4, MFX_FOURCC_A2RGB10, MFX_FOURCC_P8,
                MFX_FOURCC_P8_TEXTURE};
    }

private:
    qivo::CD3D11Device device_;
    qivo::D3D11FrameAllocator allocator_;
};

// Where a plane field points: quarters of a whole plane (pitch × rows) plus bytes, from the
// first byte of the picture.
struct Place {
    // A negative count means the layout leaves this field unset.
    int quarters;
    int bytes;
};
constexpr Place kNone{-1, 0};

// The plane fields the formats share: Y or R; UV, U or G; V or B; and A.
struct Layout {
    const char* name;
    mfxU32 fourCC;
    Place y, uv, v, a;
};

// For example, YV12 puts V one whole luma plane in (4 quarters) and U a quarter plane after that
// (5); RGB3 and RGB4 keep B, G and R at bytes 0, 1 and 2, RGB4 adding A at 3; P010's V lies two
// bytes after U because its samples are two bytes wide.
const Layout kLayouts[] = {
    {"NV12", MFX_FOURCC_NV12, {0, 0}, {4, 0}, {4, 1}, kNone},
    {"YV12", MFX_FOURCC_YV12, {0, 0}, {5, 0}, {4, 0}, kNone},
    {"P010", MFX_FOURCC_P010, {0, 0}, {4, 0}, {4, 2}, kNone},
    {"YUY2", MFX_FOURCC_YUY2, {0, 0}, {0, 1}, {0, 3}, kNone},
    {"RGB3", MFX_FOURCC_RGB3, {0, 2}, {0, 1}, {0, 0}, kNone},
    {"RGB4", MFX_FOURCC_RGB4, {0, 2}, {0, 1}, {0, 0}, {0, 3}},
    {"A2RGB10", MFX_FOURCC_A2RGB10, {0, 2}, {0, 1}, {0, 0}, {0, 3}},
    {"R16", MFX_FOURCC_R16, {0, 0}, kNone, kNone, kNone},
    {"P8", MFX_FOURCC_P8, {0, 0}, kNone, kNone, kNone},
    {"P8_TEXTURE", MFX_FOURCC_P8_TEXTURE, {0, 0}, kNone, kNone, kNone},
};

// Each allocator type runs the same tests through its frames member, which supplies Init,
// Allocator, kRequestType and Formats.
template <class Frames>
class PlaneLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(frames.Init(), MFX_ERR_NONE); }

    mfxStatus Alloc(mfxU32 fourCC, mfxFrameAllocResponse* response) {
        mfxFrameAllocRequest request = FrameRequest(fourCC, kWidth, kHeight, Frames::kRequestType, 1);
        return allocator().Alloc(allocator().pthis, &request, response);
    }
    mfxStatus Lock(mfxMemId mid, mfxFrameData* data) { return allocator().Lock(allocator().pthis, mid, data); }
    mfxStatus Unlock(mfxMemId mid, mfxFrameData* data) { return allocator().Unlock(allocator().pthis, mid, data); }
    mfxStatus Free(mfxFrameAllocResponse* response) { return allocator().Free(allocator().pthis, response); }
    qivo::MFXFrameAllocator& allocator() { return frames.Allocator(); }

    Frames frames;
};

using Allocators = ::testing::Types<SysMemFrames, D3D9Surfaces, D3D11Textures>;
TYPED_TEST_SUITE(PlaneLayout, Allocators);

TYPED_TEST(PlaneLayout, EveryFormatLiesAsItsLayoutPlacesIt) {
    const std::vector<mfxU32> formats = TypeParam::Formats();
    for (const Layout& layout : kLayouts) {
        // Layouts for formats this allocator does not list are skipped.
        if (std::find(formats.begin(), formats.end(), layout.fourCC) == formats.end()) continue;
        SCOPED_TRACE(layout.name);
        mfxFrameAllocResponse response{};
        ASSERT_EQ(this->Alloc(layout.fourCC, &response), MFX_ERR_NONE);
        mfxFrameData data{};
        mfxU8 callersAlpha = 0;  // formats without alpha leave A as it was
        data.A = &callersAlpha;
        ASSERT_EQ(this->Lock(response.mids[0], &data), MFX_ERR_NONE);

        // The whole pitch, from both halves.
        const std::size_t pitch = (std::size_t{data.PitchHigh} << 16) | data.PitchLow;
        EXPECT_GT(pitch, 0u);
        // The picture starts at the lowest of the plane fields.
        mfxU8* picture = data.Y;
        // A is left out because, for formats without alpha, it still points at the caller's local
        // byte; V is included because in the RGB layouts B, carried in V, is the lowest byte.
        for (mfxU8* plane : {data.UV, data.V})
            if (plane && plane < picture) picture = plane;
        const auto at = [&](Place place) -> mfxU8* {
            // If the pitch were 64, YV12's U (the uv field, 5 quarters) would lie at picture + 64
            // × 32 × 5 / 4 = picture + 2560.
            if (place.quarters < 0) return nullptr;
            return picture + pitch * kHeight * static_cast<std::size_t>(place.quarters) / 4 +
                   static_cast<std::size_t>(place.bytes);
        };
        EXPECT_EQ(data.Y, at(layout.y));
        EXPECT_EQ(data.UV, at(layout.uv));
        EXPECT_EQ(data.V, at(layout.v));
        // Formats without alpha must leave A exactly as the caller set it.
        EXPECT_EQ(data.A, layout.a.quarters < 0 ? &callersAlpha : at(layout.a));

        EXPECT_EQ(this->Unlock(response.mids[0], &data), MFX_ERR_NONE);
        EXPECT_EQ(this->Free(&response), MFX_ERR_NONE);
    }
}

TYPED_TEST(PlaneLayout, UnlockLeavesNoPitchAndNoPlaneAlphaIncluded) {
    // NV12 has no alpha and RGB4 has; in both cases the unlock clears A, even where the lock left
    // the caller's pointer in it.
    for (const mfxU32 fourCC : {mfxU32{MFX_FOURCC_NV12}, mfxU32{MFX_FOURCC_RGB4}}) {
        SCOPED_TRACE(fourCC);
        mfxFrameAllocResponse response{};
        ASSERT_EQ(this->Alloc(fourCC, &response), MFX_ERR_NONE);
        mfxFrameData data{};
        mfxU8 callersAlpha = 0;
        data.A = &callersAlpha;
        ASSERT_EQ(this->Lock(response.mids[0], &data), MFX_ERR_NONE);
        ASSERT_EQ(this->Unlock(response.mids[0], &data), MFX_ERR_NONE);
        EXPECT_EQ(data.PitchHigh, 0);
        EXPECT_EQ(data.PitchLow, 0);
        EXPECT_EQ(data.Y, nullptr);
        EXPECT_EQ(data.UV, nullptr);
        EXPECT_EQ(data.V, nullptr);
        EXPECT_EQ(data.A, nullptr);
        EXPECT_EQ(this->Free(&response), MFX_ERR_NONE);
    }
}

}  // namespace
}  // namespace qivo_test
