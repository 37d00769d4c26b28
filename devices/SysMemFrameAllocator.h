#pragma once
// Frames in system memory: one buffer per frame from a buffer allocator, reached only through
// its callback table, so that any implementation of that table can stand behind the frames.
// Each buffer starts with a header naming it a frame and describing it, and the picture
// follows; locking finds the planes from that header.

#include <memory>

#include "devices/BaseFrameAllocator.h"
#include "devices/MFXBufferAllocator.h"

namespace qivo {

class SysMemFrameAllocator : public BaseFrameAllocator {
public:
    SysMemFrameAllocator();
    // Frees every frame still held, then an owned buffer allocator.
    ~SysMemFrameAllocator() override;

    // params: null or a SysMemAllocatorParams (anything else: MFX_ERR_NOT_INITIALIZED). Without
    // a buffer allocator given, the frame allocator makes and owns one (MFX_ERR_MEMORY_ALLOC
    // when it cannot).
    mfxStatus InitAllocator(mfxAllocatorParams* params) override;
    // Frees every frame and drops an owned buffer allocator; InitAllocator starts again.
    mfxStatus CloseAllocator() override;
    // MFX_ERR_NOT_INITIALIZED, MFX_ERR_NULL_PTR (no data), MFX_ERR_INVALID_HANDLE (not a
    // frame, left unlocked), MFX_ERR_UNSUPPORTED or the buffer allocator's error; else the
    // planes and pitch (PitchHigh included) in data, valid as long as the frame exists.
    mfxStatus LockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // MFX_ERR_NOT_INITIALIZED or the buffer allocator's error; clears the pitch and the planes
    // of data.
    mfxStatus UnlockFrameData(mfxMemId mid, mfxFrameData* data) override;
    // System memory has no native handle: MFX_ERR_UNSUPPORTED.
    mfxStatus GetNativeHandle(mfxMemId mid, mfxHDL* handle) override;

protected:
    // Accepts only requests for system memory that name who they are for.
    mfxStatus ValidateRequest(mfxFrameAllocRequest* request) override;
    mfxStatus FreeResponse(mfxFrameAllocResponse* response) override;
    // MFX_ERR_NOT_INITIALIZED, MFX_ERR_UNSUPPORTED (an unknown FourCC, or a frame too large
    // for the 32-bit buffer size of the buffer allocator's table) or MFX_ERR_MEMORY_ALLOC.
    mfxStatus CreateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) override;

private:
    mfxStatus CreateFrame(mfxU32 bufferSize, const mfxFrameAllocRequest& request, mfxMemId* mid);

    std::unique_ptr<MFXBufferAllocator> ownedBuffers_;
    MFXBufferAllocator* buffers_ = nullptr;  // the one in use, owned or not
};

}  // namespace qivo
