/*
 * Fills the SDK's frame allocator table so that each of its five entries lands in a virtual
 * operation of this object. Alloc goes to AllocateFrames; Lock, Unlock and GetHDL go to
 * LockFrameData, UnlockFrameData and GetNativeHandle; Free goes to ReleaseFrames. Every call goes
 * through CallGuarded, which answers a null pthis with MFX_ERR_MEMORY_ALLOC and turns exceptions
 * into statuses.
 */
#include "devices/MFXFrameAllocator.h"

#include "devices/CallbackGuard.h"

namespace qivo {

// The base table is value-initialised, so any table entry not assigned here stays null.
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
    return CallGuarded<MFXFrameAllocator>(pthis,
                                     [&](MFXFrameAllocator& self) { return self.AllocateFrames(request, response); });
}

mfxStatus MFXFrameAllocator::ForwardLock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data) {
    return CallGuarded<MFXFrameAllocator>(pthis,
                                     [&](MFXFrameAllocator& self) { return self.LockFrameData(mid, data); });
}

mfxStatus MFXFrameAllocator::ForwardUnlock(mfxHDL pthis, mfxMemId mid, mfxFrameData* data) {
    return CallGuarded<MFXFrameAllocator>(pthis,
                                     [&](MFXFrameAllocator& self) { return self.UnlockFrameData(mid, data); });
}

mfxStatus MFXFrameAllocator::ForwardGetHDL(mfxHDL pthis, mfxMemId mid, mfxHDL* handle) {
    return CallGuarded<MFXFrameAllocator>(pthis,
                                     [&](MFXFrameAllocator& self) { return self.GetNativeHandle(mid, handle); });
}

mfxStatus MFXFrameAllocator::ForwardFree(mfxHDL pthis, mfxFrameAllocResponse* response) {
    return CallGuarded<MFXFrameAllocator>(pthis,
                                     [&](MFXFrameAllocator& self) { return self.ReleaseFrames(response); });
}

}  // namespace qivo
