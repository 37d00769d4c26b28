// System-memory frames: how large each format's buffer is, where its planes lie in it (rows
// and heights rounded), and what locking accepts. PlaneLayoutTest checks the layout itself
// against the other allocators'.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/devices/RecordedFrames.h"

namespace qivo_test {
namespace {

constexpr std::ptrdiff_t kNone = -1;

struct LayoutCase {
    const char* name;
    mfxU32 fourCC;
    mfxU16 width;
    mfxU16 height;
    mfxU32 pitch;
    mfxU32 bufferSize;  // asked of the buffer allocator: picture and header
    // Offsets from the picture start, 96 bytes into the buffer, of the plane fields that the
    // formats share: Y or R; UV, U or G; V or B; and A.
    std::ptrdiff_t y, uv, v, a;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SysMemFrameLayout : public RecordedFrames, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SysMemFrameLayout, PlanesLieWithinTheBufferAsTheFormatPlacesThem) {
    const LayoutCase& c = GetParam();
    mfxFrameAllocRequest request = FrameRequest(c.fourCC, c.width, c.height, kDecoderOutput, 1);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);
    ASSERT_EQ(buffers.sizes, std::vector<mfxU32>{c.bufferSize});
    EXPECT_EQ(buffers.types, std::vector<mfxU16>{kDecoderOutput});
    const mfxMemId mid = response.mids[0];

    // The buffer names itself a frame and carries the frame's description.
    const mfxU8* area = buffers.DataArea(mid);
    EXPECT_EQ(std::memcmp(area, "FRME", 4), 0);
    EXPECT_EQ(std::memcmp(area + 4, &request.Info, sizeof request.Info), 0);

    mfxFrameData data{};
    mfxU8 callersAlpha = 0;  // formats without alpha leave A as it was
    data.A = &callersAlpha;
    ASSERT_EQ(Lock(mid, &data), MFX_ERR_NONE);
    mfxU8* const picture = buffers.DataArea(mid) + 96;
    const auto offset = [&](const mfxU8* plane) { return plane ? plane - picture : kNone; };
    EXPECT_EQ((mfxU32{data.PitchHigh} << 16) | data.PitchLow, c.pitch);
    EXPECT_EQ(offset(data.Y), c.y);
    EXPECT_EQ(offset(data.UV), c.uv);
    EXPECT_EQ(offset(data.V), c.v);
    EXPECT_EQ(data.A, c.a == kNone ? &callersAlpha : picture + c.a);

    // The whole picture is writable (the sanitizers check the bounds).
    std::memset(picture, 0x80, c.bufferSize - 96);

    ASSERT_EQ(Unlock(mid, &data), MFX_ERR_NONE);
    EXPECT_EQ(buffers.MapDepth(mid), 0);

    EXPECT_EQ(Free(&response), MFX_ERR_NONE);
}

// Rows and heights are rounded up to 32 before the planes are laid out.
INSTANTIATE_TEST_SUITE_P(
    Formats, SysMemFrameLayout,
    ::testing::Values(
        LayoutCase{"NV12_1920x1080", MFX_FOURCC_NV12, 1920, 1080, 1920, 3133536, 0, 2088960, 2088961, kNone},
        LayoutCase{"YV12_720x576", MFX_FOURCC_YV12, 720, 576, 736, 636000, 0, 529920, 423936, kNone},
        LayoutCase{"P010_100x50", MFX_FOURCC_P010, 100, 50, 256, 24672, 0, 16384, 16386, kNone},
        LayoutCase{"YUY2_64x32", MFX_FOURCC_YUY2, 64, 32, 128, 4192, 0, 1, 3, kNone},
        LayoutCase{"RGB3_32x32", MFX_FOURCC_RGB3, 32, 32, 96, 3168, 2, 1, 0, kNone},
        LayoutCase{"RGB4_33x1", MFX_FOURCC_RGB4, 33, 1, 256, 8288, 2, 1, 0, 3},
        LayoutCase{"A2RGB10_32x32", MFX_FOURCC_A2RGB10, 32, 32, 128, 4192, 2, 1, 0, 3},
        LayoutCase{"R16_32x32", MFX_FOURCC_R16, 32, 32, 64, 2144, 0, kNone, kNone, kNone},
        // A row of 65536 bytes needs the pitch's high half.
        LayoutCase{"RGB4_16384x32", MFX_FOURCC_RGB4, 16384, 32, 65536, 2097248, 2, 1, 0, 3}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

using SysMemFrameAllocator = RecordedFrames;

// Only frames can be locked. Ids that are not buffers of the allocator in use are refused by
// it without being read; a buffer that is not a frame is refused and left unmapped.
TEST_F(SysMemFrameAllocator, LockRefusesIdsThatAreNotFrames) {
    mfxMemId plainBuffer = nullptr;
    ASSERT_EQ(buffers.Alloc(buffers.pthis, 256, MFX_MEMTYPE_SYSTEM_MEMORY, &plainBuffer), MFX_ERR_NONE);

    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 1);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);
    const mfxMemId released = response.mids[0];
    ASSERT_EQ(Free(&response), MFX_ERR_NONE);

    int stranger = 0;
    struct Case {
        const char* name;
        mfxMemId mid;
    };
    const Case cases[] = {
        {"a buffer that is not a frame", plainBuffer},
        {"a released frame", released},
        {"a foreign address", &stranger},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfxFrameData data{};
        EXPECT_EQ(Lock(c.mid, &data), MFX_ERR_INVALID_HANDLE);
        EXPECT_EQ(data.Y, nullptr);
        EXPECT_EQ(buffers.MapDepth(c.mid), 0);
    }
    EXPECT_EQ(buffers.Free(buffers.pthis, plainBuffer), MFX_ERR_NONE);
}

TEST_F(SysMemFrameAllocator, LockNeedsFrameDataAndGetHdlHasNoHandle) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 1);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);

    EXPECT_EQ(Lock(response.mids[0], nullptr), MFX_ERR_NULL_PTR);
    EXPECT_EQ(buffers.MapDepth(response.mids[0]), 0);
    mfxHDL handle = nullptr;
    EXPECT_EQ(allocator.GetHDL(allocator.pthis, response.mids[0], &handle), MFX_ERR_UNSUPPORTED);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(Free(&response), MFX_ERR_NONE);
}

struct OtherParams : qivo::mfxAllocatorParams {};

TEST(SysMemFrameAllocatorInit, NothingWorksUntilInitialisedWithItsOwnParameters) {
    qivo::SysMemFrameAllocator allocator;
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 1);
    mfxFrameAllocResponse response{};
    mfxFrameData data{};
    int stranger = 0;
    EXPECT_EQ(allocator.Alloc(allocator.pthis, &request, &response), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.Lock(allocator.pthis, &stranger, &data), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.Unlock(allocator.pthis, &stranger, &data), MFX_ERR_NOT_INITIALIZED);

    OtherParams other;
    EXPECT_EQ(allocator.InitAllocator(&other), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(allocator.Alloc(allocator.pthis, &request, &response), MFX_ERR_NOT_INITIALIZED);

    // A parameter object without a buffer allocator lets the frame allocator make its own,
    // which a close drops again.
    qivo::SysMemAllocatorParams noBuffers;
    ASSERT_EQ(allocator.InitAllocator(&noBuffers), MFX_ERR_NONE);
    ASSERT_EQ(allocator.Alloc(allocator.pthis, &request, &response), MFX_ERR_NONE);
    EXPECT_EQ(allocator.CloseAllocator(), MFX_ERR_NONE);
    EXPECT_EQ(allocator.Alloc(allocator.pthis, &request, &response), MFX_ERR_NOT_INITIALIZED);
}

}  // namespace
}  // namespace qivo_test
