#pragma once
// Frame requests as the pipeline and the decoder make them, and a frame allocator whose buffers
// are watched by a RecordingBufferAllocator.

#include <gtest/gtest.h>

#include "devices/AllocatorParams.h"
#include "devices/SysMemFrameAllocator.h"
#include "tests/devices/RecordingBufferAllocator.h"

namespace qivo_test {

// The decoder's output surfaces, which the pipeline allocates and the decoder asks for again.
constexpr mfxU16 kDecoderOutput = MFX_MEMTYPE_EXTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_SYSTEM_MEMORY;
// Surfaces a decoder keeps for itself.
constexpr mfxU16 kDecoderInternal = MFX_MEMTYPE_INTERNAL_FRAME | MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_SYSTEM_MEMORY;

inline mfxFrameAllocRequest FrameRequest(mfxU32 fourCC, mfxU16 width, mfxU16 height, mfxU16 type,
                                         mfxU16 frames) {
    mfxFrameAllocRequest request{};
    request.Info.FourCC = fourCC;
    request.Info.Width = width;
    request.Info.Height = height;
    request.Info.CropW = width;
    request.Info.CropH = height;
    request.Info.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    request.Type = type;
    request.NumFrameMin = frames;
    request.NumFrameSuggested = frames;
    return request;
}

class RecordedFrames : public ::testing::Test {
protected:
    void SetUp() override {
        params.bufferAllocator = &buffers;
        ASSERT_EQ(allocator.InitAllocator(&params), MFX_ERR_NONE);
    }

    mfxStatus Alloc(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) {
        return allocator.Alloc(allocator.pthis, request, response);
    }
    mfxStatus Lock(mfxMemId mid, mfxFrameData* data) { return allocator.Lock(allocator.pthis, mid, data); }
    mfxStatus Unlock(mfxMemId mid, mfxFrameData* data) { return allocator.Unlock(allocator.pthis, mid, data); }
    mfxStatus Free(mfxFrameAllocResponse* response) { return allocator.Free(allocator.pthis, response); }

    RecordingBufferAllocator buffers;  // outlives the frame allocator, as a caller's must
    qivo::SysMemAllocatorParams params;
    qivo::SysMemFrameAllocator allocator;
};

}  // namespace qivo_test
