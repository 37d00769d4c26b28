/*
 * Fills the SDK's buffer allocator table with static forwarders that cast pthis back to this
 * object and call its virtual buffer operations. Each forwarder runs inside CallGuarded, so
 * exceptions from an implementation come back as statuses instead of crossing the C table.
 */
#include "devices/MFXBufferAllocator.h"

#include "devices/CallbackGuard.h"

namespace qivo {

// pthis must be set here, before the table reaches the SDK, because every Forward function finds
// this object through it.
MFXBufferAllocator::MFXBufferAllocator() : mfxBufferAllocator{} {
    pthis = this;
    Alloc = &ForwardAlloc;
    Lock = &ForwardLock;
    Unlock = &ForwardUnlock;
    Free = &ForwardFree;
}

MFXBufferAllocator::~MFXBufferAllocator() = default;

mfxStatus MFXBufferAllocator::ForwardAlloc(mfxHDL pthis, mfxU32 size, mfxU16 type, mfxMemId* mid) {
    return CallGuarded<MFXBufferAllocator>(pthis,
                                     [&](MFXBufferAllocator& self) { return self.AllocateBuffer(size, type, mid); });
}

mfxStatus MFXBufferAllocator::ForwardLock(mfxHDL pthis, mfxMemId mid, mfxU8** ptr) {
    return CallGuarded<MFXBufferAllocator>(pthis,
                                     [&](MFXBufferAllocator& self) { return self.MapBuffer(mid, ptr); });
}

mfxStatus MFXBufferAllocator::ForwardUnlock(mfxHDL pthis, mfxMemId mid) {
    return CallGuarded<MFXBufferAllocator>(pthis,
                                     [&](MFXBufferAllocator& self) { return self.UnmapBuffer(mid); });
}

mfxStatus MFXBufferAllocator::ForwardFree(mfxHDL pthis, mfxMemId mid) {
    return CallGuarded<MFXBufferAllocator>(pthis,
                                     [&](MFXBufferAllocator& self) { return self.ReleaseBuffer(mid); });
}

}  // namespace qivo
