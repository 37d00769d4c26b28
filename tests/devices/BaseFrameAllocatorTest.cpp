// Allocation bookkeeping: which requests are refused, how the decoder's output surfaces are
// shared, and that every frame goes back exactly once, whatever path it takes.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/devices/RecordedFrames.h"

namespace qivo_test {
namespace {

using BaseFrameAllocator = RecordedFrames;

struct RefusedCase {
    const char* name;
    mfxFrameAllocRequest request;
    mfxStatus status;
    mfxU32 sizeAsked;  // 0: refused before any buffer is asked for
};

// The buffer allocator refuses every buffer here, so a request the frame allocator lets
// through shows what it asked for without anything being allocated.
TEST_F(BaseFrameAllocator, RefusedRequestsLeaveNothingBehind) {
    const RefusedCase cases[] = {
        {"no frames, checked before the type", FrameRequest(MFX_FOURCC_NV12, 64, 64, 0, 0), MFX_ERR_MEMORY_ALLOC, 0},
        {"no system memory bit",
         FrameRequest(MFX_FOURCC_NV12, 64, 64, MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE, 2),
         MFX_ERR_UNSUPPORTED, 0},
        {"no origin bit", FrameRequest(MFX_FOURCC_NV12, 64, 64, MFX_MEMTYPE_SYSTEM_MEMORY, 2), MFX_ERR_UNSUPPORTED, 0},
        {"unknown FourCC", FrameRequest(MFX_FOURCC_NV16, 64, 64, kDecoderOutput, 2), MFX_ERR_UNSUPPORTED, 0},
        {"NV12 beyond a 32-bit buffer size", FrameRequest(MFX_FOURCC_NV12, 65535, 65535, kDecoderOutput, 2),
         MFX_ERR_UNSUPPORTED, 0},
        {"RGB4 of exactly 4 GB", FrameRequest(MFX_FOURCC_RGB4, 65535, 16353, kDecoderOutput, 2),
         MFX_ERR_UNSUPPORTED, 0},
        {"RGB4 just below 4 GB, asked for whole", FrameRequest(MFX_FOURCC_RGB4, 65535, 16352, kDecoderOutput, 2),
         MFX_ERR_MEMORY_ALLOC, 4u * 65536u * 16352u + 96u},
    };
    buffers.allocationsLeft = 0;
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        buffers.sizes.clear();
        mfxFrameAllocRequest request = c.request;
        mfxFrameAllocResponse response{};
        EXPECT_EQ(Alloc(&request, &response), c.status);
        if (c.sizeAsked == 0) {
            EXPECT_TRUE(buffers.sizes.empty());
        } else {
            EXPECT_EQ(buffers.sizes, std::vector<mfxU32>{c.sizeAsked});
        }
        EXPECT_EQ(response.mids, nullptr);
    }
    EXPECT_EQ(buffers.Live(), 0u);

    // Nothing was recorded either: the first request that can be served allocates anew.
    buffers.allocationsLeft = -1;
    buffers.sizes.clear();
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);
    EXPECT_EQ(buffers.sizes.size(), 2u);
    EXPECT_EQ(Free(&response), MFX_ERR_NONE);
}

TEST_F(BaseFrameAllocator, NullArgumentsAreRefused) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2);
    mfxFrameAllocResponse response{};
    EXPECT_EQ(Alloc(nullptr, &response), MFX_ERR_MEMORY_ALLOC);
    EXPECT_EQ(Alloc(&request, nullptr), MFX_ERR_MEMORY_ALLOC);
    EXPECT_EQ(Free(nullptr), MFX_ERR_INVALID_HANDLE);
    EXPECT_TRUE(buffers.sizes.empty());
}

// The pipeline allocates the decoder's output surfaces, then the decoder asks again: one set.
TEST_F(BaseFrameAllocator, DecoderOutputRequestsWithTheSameCropShareOneAllocation) {
    mfxFrameAllocRequest first = FrameRequest(MFX_FOURCC_NV12, 1920, 1088, kDecoderOutput, 4);
    first.Info.CropH = 1080;
    mfxFrameAllocResponse pipelineSide{};
    ASSERT_EQ(Alloc(&first, &pipelineSide), MFX_ERR_NONE);
    ASSERT_EQ(buffers.Live(), 4u);

    mfxFrameAllocRequest again = first;
    again.NumFrameSuggested = 3;
    mfxFrameAllocResponse decoderSide{};
    ASSERT_EQ(Alloc(&again, &decoderSide), MFX_ERR_NONE);
    EXPECT_EQ(decoderSide.mids, pipelineSide.mids);
    EXPECT_EQ(decoderSide.NumFrameActual, 4);
    EXPECT_EQ(buffers.Live(), 4u);

    mfxFrameAllocRequest more = first;
    more.NumFrameSuggested = 5;
    mfxFrameAllocResponse refused{};
    EXPECT_EQ(Alloc(&more, &refused), MFX_ERR_MEMORY_ALLOC);
    EXPECT_EQ(buffers.Live(), 4u);

    // Another crop is another picture size: its own frames.
    mfxFrameAllocRequest otherCrop = FrameRequest(MFX_FOURCC_NV12, 1280, 720, kDecoderOutput, 2);
    mfxFrameAllocResponse other{};
    ASSERT_EQ(Alloc(&otherCrop, &other), MFX_ERR_NONE);
    EXPECT_NE(other.mids[0], pipelineSide.mids[0]);
    EXPECT_EQ(buffers.Live(), 6u);

    // The first release only drops a user; the last one frees the frames.
    EXPECT_EQ(Free(&decoderSide), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 6u);
    EXPECT_EQ(Free(&pipelineSide), MFX_ERR_NONE);
    EXPECT_EQ(pipelineSide.mids, nullptr);
    EXPECT_EQ(buffers.Live(), 2u);
    EXPECT_EQ(Free(&other), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 0u);
}

TEST_F(BaseFrameAllocator, OtherRequestsGetFramesOfTheirOwn) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 2);
    mfxFrameAllocResponse first{};
    mfxFrameAllocResponse second{};
    ASSERT_EQ(Alloc(&request, &first), MFX_ERR_NONE);
    ASSERT_EQ(Alloc(&request, &second), MFX_ERR_NONE);
    EXPECT_NE(first.mids[0], second.mids[0]);
    EXPECT_EQ(buffers.Live(), 4u);

    EXPECT_EQ(Free(&second), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 2u);
    EXPECT_EQ(buffers.MapDepth(first.mids[0]), 0);
    EXPECT_EQ(Free(&first), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 0u);
}

// A response is known by its first frame and its frame count; anything else was never handed
// out, and releasing it touches nothing.
TEST_F(BaseFrameAllocator, ResponsesNeverHandedOutAreRefused) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2);
    mfxFrameAllocResponse real{};
    ASSERT_EQ(Alloc(&request, &real), MFX_ERR_NONE);

    int stranger = 0;
    std::array<mfxMemId, 2> strangeIds{&stranger, real.mids[1]};
    std::array<mfxMemId, 1> firstOnly{real.mids[0]};
    struct Case {
        const char* name;
        mfxMemId* mids;
        mfxU16 count;
    };
    const Case cases[] = {
        {"no id array", nullptr, 2},
        {"unknown first frame", strangeIds.data(), 2},
        {"known first frame, other count", firstOnly.data(), 1},
        {"no frames", firstOnly.data(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfxFrameAllocResponse response{};
        response.mids = c.mids;
        response.NumFrameActual = c.count;
        EXPECT_EQ(Free(&response), MFX_ERR_INVALID_HANDLE);
        EXPECT_EQ(buffers.Live(), 2u);
    }
    EXPECT_EQ(Free(&real), MFX_ERR_NONE);
}

// The ids array handed out is the allocator's; a caller releasing with its own copy of the ids
// must not have that copy freed as if it were.
TEST_F(BaseFrameAllocator, ReleaseThroughACopyOfTheIdsFreesTheAllocatorsArray) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 2);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);

    std::array<mfxMemId, 2> ids{response.mids[0], response.mids[1]};
    mfxFrameAllocResponse copy = response;
    copy.mids = ids.data();
    EXPECT_EQ(Free(&copy), MFX_ERR_NONE);
    EXPECT_EQ(copy.mids, nullptr);
    EXPECT_EQ(buffers.Live(), 0u);
}

TEST_F(BaseFrameAllocator, FramesMadeBeforeAFailureAreGivenBack) {
    for (const mfxU16 type : {kDecoderOutput, kDecoderInternal}) {
        SCOPED_TRACE(type);
        buffers.allocationsLeft = 2;
        mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, type, 4);
        mfxFrameAllocResponse response{};
        EXPECT_EQ(Alloc(&request, &response), MFX_ERR_MEMORY_ALLOC);
        EXPECT_EQ(buffers.Live(), 0u);
        EXPECT_EQ(response.mids, nullptr);
    }
    // A failed decoder request leaves no shared record for the next one to match.
    buffers.allocationsLeft = -1;
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 4);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 4u);
    EXPECT_EQ(Free(&response), MFX_ERR_NONE);
}

TEST_F(BaseFrameAllocator, OneRefusedFrameDoesNotKeepTheOthers) {
    mfxFrameAllocRequest request = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 3);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(Alloc(&request, &response), MFX_ERR_NONE);
    buffers.refuseRelease = response.mids[1];

    EXPECT_EQ(Free(&response), MFX_ERR_INVALID_HANDLE);
    EXPECT_EQ(response.mids, nullptr);
    EXPECT_EQ(buffers.Live(), 1u);  // only the refused one; its buffer allocator frees it at the end
}

TEST_F(BaseFrameAllocator, CloseFreesEverythingExactlyOnce) {
    mfxFrameAllocRequest shared = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2);
    mfxFrameAllocRequest own = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderInternal, 3);
    mfxFrameAllocResponse sharedFirst{};
    mfxFrameAllocResponse sharedAgain{};
    mfxFrameAllocResponse ownResponse{};
    ASSERT_EQ(Alloc(&shared, &sharedFirst), MFX_ERR_NONE);
    ASSERT_EQ(Alloc(&shared, &sharedAgain), MFX_ERR_NONE);
    ASSERT_EQ(Alloc(&own, &ownResponse), MFX_ERR_NONE);
    ASSERT_EQ(buffers.Live(), 5u);

    EXPECT_EQ(allocator.CloseAllocator(), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 0u);
    // A second close (the destructor's) finds nothing left to free.
    EXPECT_EQ(allocator.CloseAllocator(), MFX_ERR_NONE);

    // The caller's buffer allocator stays in use after a close.
    ASSERT_EQ(Alloc(&own, &ownResponse), MFX_ERR_NONE);
    EXPECT_EQ(buffers.Live(), 3u);
    EXPECT_EQ(Free(&ownResponse), MFX_ERR_NONE);
}

TEST(BaseFrameAllocatorLifetime, DeletingThroughTheInterfaceFreesHeldFrames) {
    RecordingBufferAllocator buffers;
    qivo::SysMemAllocatorParams params;
    params.bufferAllocator = &buffers;
    std::unique_ptr<qivo::MFXFrameAllocator> allocator = std::make_unique<qivo::SysMemFrameAllocator>();
    ASSERT_EQ(allocator->InitAllocator(&params), MFX_ERR_NONE);

    mfxFrameAllocRequest shared = FrameRequest(MFX_FOURCC_NV12, 64, 64, kDecoderOutput, 2);
    mfxFrameAllocRequest own = FrameRequest(MFX_FOURCC_YV12, 64, 64, kDecoderInternal, 3);
    mfxFrameAllocResponse response{};
    ASSERT_EQ(allocator->Alloc(allocator->pthis, &shared, &response), MFX_ERR_NONE);
    ASSERT_EQ(allocator->Alloc(allocator->pthis, &shared, &response), MFX_ERR_NONE);
    ASSERT_EQ(allocator->Alloc(allocator->pthis, &own, &response), MFX_ERR_NONE);
    ASSERT_EQ(buffers.Live(), 5u);

    allocator.reset();
    EXPECT_EQ(buffers.Live(), 0u);
}

}  // namespace
}  // namespace qivo_test
