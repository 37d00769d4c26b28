#pragma once
// The frame allocator interface behind the decoder's surfaces. The SDK knows an allocator only
// by its callback table, so the table is the public base: the session, the render device and
// the pipeline call Alloc, Lock, Unlock, GetHDL and Free through it, and each entry lands in
// the matching virtual operation of the object in pthis.

#include <mfxvideo.h>

#include "devices/AllocatorParams.h"

namespace qivo {

class MFXFrameAllocator : public mfxFrameAllocator {
public:
    MFXFrameAllocator();
    // The table points back at this object, so a copy would answer for the original.
    MFXFrameAllocator(const MFXFrameAllocator&) = delete;
    MFXFrameAllocator& operator=(const MFXFrameAllocator&) = delete;
    virtual ~MFXFrameAllocator();

    // params is the allocator's own parameter class or null.
    virtual mfxStatus InitAllocator(mfxAllocatorParams* params) = 0;
    virtual mfxStatus CloseAllocator() = 0;
    virtual mfxStatus AllocateFrames(mfxFrameAllocRequest* request, mfxFrameAllocResponse* response) = 0;
    virtual mfxStatus LockFrameData(mfxMemId mid, mfxFrameData* data) = 0;
    // data may be null.
    virtual mfxStatus UnlockFrameData(mfxMemId mid, mfxFrameData* data) = 0;
    virtual mfxStatus GetNativeHandle(mfxMemId mid, mfxHDL* handle) = 0;
    virtual mfxStatus ReleaseFrames(mfxFrameAllocResponse* response) = 0;

private:
    // A table copied without its object, or cleared by its user, arrives with a null pthis:
    // each of these then answers MFX_ERR_MEMORY_ALLOC.
    static mfxStatus MFX_CDECL ForwardAlloc(mfxHDL pthis, mfxFrameAllocRequest* request,
                                            mfxFrameAllocResponse* response);
    static mfxStatus MFX_CDECL ForwardLock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data);
    static mfxStatus MFX_CDECL ForwardUnlock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data);
    static mfxStatus MFX_CDECL ForwardGetHDL(mfxHDL pthis, mfxMemId mid, mfxHDL* handle);
    static mfxStatus MFX_CDECL ForwardFree(mfxHDL pthis, mfxFrameAllocResponse* response);
};

}  // namespace qivo
