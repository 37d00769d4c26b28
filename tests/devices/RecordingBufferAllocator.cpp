/*
 * Forwards each call to a private SysMemBufferAllocator and tracks live buffers in mapDepth_,
 * keyed by id and counting maps without unmaps; entries change only when the forwarded call
 * succeeds.
 */
#include "tests/devices/RecordingBufferAllocator.h"

namespace qivo_test {

mfxStatus RecordingBufferAllocator::AllocateBuffer(mfxU32 size, mfxU16 type, mfxMemId* mid) {
    sizes.push_back(size);
    types.push_back(type);
    // Size and type are recorded before the limit is checked. With allocationsLeft at 2, two calls
    // reach buffers_ and the third is refused; a negative value is never decremented.
    if (allocationsLeft == 0) return MFX_ERR_MEMORY_ALLOC;
    if (allocationsLeft > 0) --allocationsLeft;
    const mfxStatus status = buffers_.AllocateBuffer(size, type, mid);
    if (status == MFX_ERR_NONE) mapDepth_[*mid] = 0;
    return status;
}

mfxStatus RecordingBufferAllocator::MapBuffer(mfxMemId mid, mfxU8** ptr) {
    const mfxStatus status = buffers_.MapBuffer(mid, ptr);
    if (status == MFX_ERR_NONE) ++mapDepth_[mid];
    return status;
}

mfxStatus RecordingBufferAllocator::UnmapBuffer(mfxMemId mid) {
    const mfxStatus status = buffers_.UnmapBuffer(mid);
    if (status == MFX_ERR_NONE) --mapDepth_[mid];
    return status;
}

mfxStatus RecordingBufferAllocator::ReleaseBuffer(mfxMemId mid) {
    // A refused release never reaches buffers_, so the buffer stays live; with refuseRelease null
    // nothing is refused.
    if (mid && mid == refuseRelease) return MFX_ERR_INVALID_HANDLE;
    const mfxStatus status = buffers_.ReleaseBuffer(mid);
    if (status == MFX_ERR_NONE) mapDepth_.erase(mid);
    return status;
}

int RecordingBufferAllocator::MapDepth(mfxMemId mid) const {
    const auto found = mapDepth_.find(mid);
    return found == mapDepth_.end() ? 0 : found->second;
}

mfxU8* RecordingBufferAllocator::DataArea(mfxMemId mid) {
    mfxU8* area = nullptr;
    buffers_.MapBuffer(mid, &area);
    return area;
}

}  // namespace qivo_test
