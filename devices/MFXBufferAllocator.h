#pragma once
// The buffer allocator interface. Like the frame allocator, it is reached through the SDK's
// callback table, its public base: Alloc, Lock, Unlock and Free land in the virtual operations
// of the object in pthis.

#include <mfxvideo.h>

namespace qivo {

class MFXBufferAllocator : public mfxBufferAllocator {
public:
    MFXBufferAllocator();
    // The table points back at this object, so a copy would answer for the original.
    MFXBufferAllocator(const MFXBufferAllocator&) = delete;
    MFXBufferAllocator& operator=(const MFXBufferAllocator&) = delete;
    virtual ~MFXBufferAllocator();

    virtual mfxStatus AllocateBuffer(mfxU32 size, mfxU16 type, mfxMemId* mid) = 0;
    virtual mfxStatus MapBuffer(mfxMemId mid, mfxU8** ptr) = 0;
    virtual mfxStatus UnmapBuffer(mfxMemId mid) = 0;
    virtual mfxStatus ReleaseBuffer(mfxMemId mid) = 0;

private:
    // A null pthis answers MFX_ERR_MEMORY_ALLOC.
    static mfxStatus MFX_CDECL ForwardAlloc(mfxHDL pthis, mfxU32 size, mfxU16 type, mfxMemId* mid);
    static mfxStatus MFX_CDECL ForwardLock(mfxHDL pthis, mfxMemId mid, mfxU8** ptr);
    static mfxStatus MFX_CDECL ForwardUnlock(mfxHDL pthis, mfxMemId mid);
    static mfxStatus MFX_CDECL ForwardFree(mfxHDL pthis, mfxMemId mid);
};

}  // namespace qivo
