#include "devices/MFXBufferAllocator.h"

namespace qivo {
namespace {

MFXBufferAllocator* Self(mfxHDL pthis) { return static_cast<MFXBufferAllocator*>(pthis); }

}  // namespace

MFXBufferAllocator::MFXBufferAllocator() : mfxBufferAllocator{} {
    pthis = this;
    Alloc = &ForwardAlloc;
    Lock = &ForwardLock;
    Unlock = &ForwardUnlock;
    Free = &ForwardFree;
}

MFXBufferAllocator::~MFXBufferAllocator() = default;

mfxStatus MFXBufferAllocator::ForwardAlloc(mfxHDL pthis, mfxU32 size, mfxU16 type, mfxMemId* mid) {
    return pthis ? Self(pthis)->AllocateBuffer(size, type, mid) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXBufferAllocator::ForwardLock(mfxHDL pthis, mfxMemId mid, mfxU8** ptr) {
    return pthis ? Self(pthis)->MapBuffer(mid, ptr) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXBufferAllocator::ForwardUnlock(mfxHDL pthis, mfxMemId mid) {
    return pthis ? Self(pthis)->UnmapBuffer(mid) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXBufferAllocator::ForwardFree(mfxHDL pthis, mfxMemId mid) {
    return pthis ? Self(pthis)->ReleaseBuffer(mid) : MFX_ERR_MEMORY_ALLOC;
}

}  // namespace qivo
