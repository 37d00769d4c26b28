// The SDK's callback tables: what the session and the pipeline hold of an allocator.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "devices/MFXFrameAllocator.h"
#include "devices/SysMemBufferAllocator.h"
#include "devices/SysMemFrameAllocator.h"
#include "tests/devices/RecordedFrames.h"

namespace qivo_test {
namespace {

// The pipeline's use: an allocator made for the clip, reached through its table, deleted
// through the interface when the clip closes.
TEST(CallbackTables, PipelineReachesItsFramesThroughTheTable) {
    // Held as the interface type so that reset at the end deletes through MFXFrameAllocator, as
    // the pipeline does.
    std::unique_ptr<qivo::MFXFrameAllocator> allocator = std::make_unique<qivo::SysMemFrameAllocator>();
    // Initialising with no parameters succeeds, and the frames below are still served.
    ASSERT_EQ(allocator->InitAllocator(nullptr), MFX_ERR_NONE);
    // The allocator object is itself the SDK table; calls go through its function pointers with
    // pthis, as the SDK makes them.
    mfxFrameAllocator* table = allocator.get();

    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 320, 240, kDecoderOutput, 3);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(table->Alloc(table->pthis, &request, &response), MFX_ERR_NONE);
    ASSERT_EQ(response.NumFrameActual, 3);

    // Each surface gets its own mfxFrameData, so the plane pointers Lock fills in stay separate
    // for each frame.
    std::vector<mfxFrameSurface1> surfaces(response.NumFrameActual);
    for (mfxU16 i = 0; i < response.NumFrameActual; ++i) {
        mfxFrameData& data = surfaces[i].Data;
        ASSERT_EQ(table->Lock(table->pthis, response.mids[i], &data), MFX_ERR_NONE);
        // For NV12 at width 320 the pitch equals the width: Y rows and the interleaved UV rows are
        // both 320 bytes.
        ASSERT_EQ(data.Pitch, 320);
        // Row r of frame i starts with i + r, so row 239 of frame 2 holds 241; the value is cast
        // to a byte.
        for (int row = 0; row < 240; ++row) data.Y[row * data.Pitch] = static_cast<mfxU8>(i + row);
        // Byte 1 of each UV row is the V sample of the first pair, read back below through data.V.
        for (int row = 0; row < 120; ++row) data.UV[row * data.Pitch + 1] = static_cast<mfxU8>(i);
    }
    // Each frame keeps its own pixels from one lock to the next.
    for (mfxU16 i = 0; i < response.NumFrameActual; ++i) {
        mfxFrameData& data = surfaces[i].Data;
        // Unlocking and then locking again shows that the pixels live in the frame's buffer, not
        // only behind the pointers of the first lock.
        ASSERT_EQ(table->Unlock(table->pthis, response.mids[i], &data), MFX_ERR_NONE);
        ASSERT_EQ(table->Lock(table->pthis, response.mids[i], &data), MFX_ERR_NONE);
        EXPECT_EQ(data.Y[239 * data.Pitch], static_cast<mfxU8>(i + 239));
        EXPECT_EQ(*data.V, i);
        // Unlock accepts a null mfxFrameData here.
        EXPECT_EQ(table->Unlock(table->pthis, response.mids[i], nullptr), MFX_ERR_NONE);
    }
    // The frames are given back before the allocator itself is deleted.
    EXPECT_EQ(table->Free(table->pthis, &response), MFX_ERR_NONE);
    allocator.reset();
}

// A table copied away from its object, or cleared, must answer rather than call through null.
TEST(CallbackTables, EveryEntryRefusesAMissingObject) {
    // Both allocators are copied into plain tables; the copies keep the function pointers but lose
    // their object once pthis is cleared.
    qivo::SysMemFrameAllocator frames;
    qivo::SysMemBufferAllocator buffers;
    ASSERT_EQ(frames.InitAllocator(nullptr), MFX_ERR_NONE);
    mfxFrameAllocator frameTable = frames;
    mfxBufferAllocator bufferTable = buffers;
    frameTable.pthis = nullptr;
    bufferTable.pthis = nullptr;

    // The request is valid, so only the missing pthis can make Alloc fail.
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 1);
    mfxFrameAllocResponse response{};
    mfxFrameData data{};
    mfxHDL handle = nullptr;
    mfxMemId mid = nullptr;
    mfxU8* area = nullptr;
    // An address never handed out, used wherever a frame or buffer id is asked for.
    int stranger = 0;
    const std::pair<const char*, std::function<mfxStatus()>> entries[] = {
        {"frame Alloc", [&] { return frameTable.Alloc(frameTable.pthis, &request, &response); }},
        {"frame Lock", [&] { return frameTable.Lock(frameTable.pthis, &stranger, &data); }},
        {"frame Unlock", [&] { return frameTable.Unlock(frameTable.pthis, &stranger, &data); }},
        {"frame GetHDL", [&] { return frameTable.GetHDL(frameTable.pthis, &stranger, &handle); }},
        {"frame Free", [&] { return frameTable.Free(frameTable.pthis, &response); }},
        {"buffer Alloc", [&] { return bufferTable.Alloc(bufferTable.pthis, 64, MFX_MEMTYPE_SYSTEM_MEMORY, &mid); }},
        {"buffer Lock", [&] { return bufferTable.Lock(bufferTable.pthis, &stranger, &area); }},
        {"buffer Unlock", [&] { return bufferTable.Unlock(bufferTable.pthis, &stranger); }},
        {"buffer Free", [&] { return bufferTable.Free(bufferTable.pthis, &stranger); }},
    };
    for (const auto& [name, call] : entries) {
        SCOPED_TRACE(name);
        // Every entry answers MFX_ERR_MEMORY_ALLOC for a null pthis, whatever its call.
        EXPECT_EQ(call(), MFX_ERR_MEMORY_ALLOC);
    }
    // The failed calls leave both outputs null: no id array and no buffer id.
    EXPECT_EQ(response.mids, nullptr);
    EXPECT_EQ(mid, nullptr);
}

// An allocator that throws: the table answers with a status, nothing unwinds into the SDK.
class ThrowingAllocator : public qivo::SysMemFrameAllocator {
public:
    // Set for each case to throw the exception under test.
    std::function<void()> thrower;
    // Overrides the step that Alloc reaches, so the exception starts inside the allocator, below
    // the table entry.
    mfxStatus AllocateFrames(mfxFrameAllocRequest*, mfxFrameAllocResponse*) override {
        thrower();
        return MFX_ERR_NONE;
    }
};

TEST(CallbackTables, AnExceptionBecomesAStatusAtTheTable) {
    ThrowingAllocator allocator;
    const std::pair<std::function<void()>, mfxStatus> cases[] = {
        {[] { throw std::bad_alloc(); }, MFX_ERR_MEMORY_ALLOC},
        {[] { throw std::runtime_error("broken"); }, MFX_ERR_UNKNOWN},
    };
    for (const auto& [thrower, status] : cases) {
        allocator.thrower = thrower;
        mfxFrameAllocRequest request{};
        mfxFrameAllocResponse response{};
        // std::bad_alloc turns into MFX_ERR_MEMORY_ALLOC, and any other exception turns into
        // MFX_ERR_UNKNOWN.
        EXPECT_EQ(allocator.Alloc(allocator.pthis, &request, &response), status);
    }
}

}  // namespace
}  // namespace qivo_test
