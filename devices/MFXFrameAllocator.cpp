#include "devices/MFXFrameAllocator.h"

namespace qivo {
namespace {

MFXFrameAllocator* Self(mfxHDL pthis) { return static_cast<MFXFrameAllocator*>(pthis); }

}  // namespace

MFXFrameAllocator::MFXFrameAllocator() : mfxFrameAllocator{} {
    pthis = this;
    Alloc = &ForwardAlloc;
    Lock = &ForwardLock;
    Unlock = &ForwardUnlock;
    GetHDL = &ForwardGetHDL;
    Free = &ForwardFree;
}

MFXFrameAllocator::~MFXFrameAllocator() = default;

mfxStatus MFXFrameAllocator::ForwardAlloc(mfxHDL pthis, mfxFrameAllocRequest* request,
                                          mfxFrameAllocResponse* response) {
    return pthis ? Self(pthis)->AllocateFrames(request, response) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXFrameAllocator::ForwardLock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data) {
    return pthis ? Self(pthis)->LockFrameData(mid, data) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXFrameAllocator::ForwardUnlock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data) {
    return pthis ? Self(pthis)->UnlockFrameData(mid, data) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXFrameAllocator::ForwardGetHDL(mfxHDL pthis, mfxMemId mid, mfxHDL* handle) {
    return pthis ? Self(pthis)->GetNativeHandle(mid, handle) : MFX_ERR_MEMORY_ALLOC;
}

mfxStatus MFXFrameAllocator::ForwardFree(mfxHDL pthis, mfxFrameAllocResponse* response) {
    return pthis ? Self(pthis)->ReleaseFrames(response) : MFX_ERR_MEMORY_ALLOC;
}

}  // namespace qivo
