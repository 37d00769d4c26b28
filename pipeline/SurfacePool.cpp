/*
 * Allocate takes one response from the allocator and MakeSurfaces makes a surface for each frame
 * in it. NameFrames or LockFrames then ties each surface to its frame. Free undoes all of it, and
 * FindFree picks the next surface for the decoder.
 */
#include "pipeline/SurfacePool.h"

#include <algorithm>
#include <new>

namespace qivo {

mfxStatus SurfacePool::Allocate(MFXFrameAllocator& allocator, mfxFrameAllocRequest& request) {
    const mfxStatus status = allocator.Alloc(allocator.pthis, &request, &response_);
    if (status < MFX_ERR_NONE) return status;
    // Kept only after success, so Free after a failed allocation gives nothing back.
    allocator_ = &allocator;
    return status;
}

mfxStatus SurfacePool::MakeSurfaces(const mfxFrameInfo& info) {
    try {
        surfaces_.assign(response_.NumFrameActual, mfxFrameSurface1{});
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    for (mfxFrameSurface1& surface : surfaces_) surface.Info = info;
    return MFX_ERR_NONE;
}

void SurfacePool::NameFrames() {
    for (std::size_t i = 0; i < surfaces_.size(); ++i) surfaces_[i].Data.MemId = response_.mids[i];
}

mfxStatus SurfacePool::LockFrames() {
    for (std::size_t i = 0; i < surfaces_.size(); ++i) {
        // Stops at the first failing lock; the frames already locked stay so until Free.
        const mfxStatus status = allocator_->Lock(allocator_->pthis, response_.mids[i], &surfaces_[i].Data);
        if (status < MFX_ERR_NONE) return status;
    }
    return MFX_ERR_NONE;
}

void SurfacePool::Free() {
    surfaces_.clear();
    if (allocator_) allocator_->Free(allocator_->pthis, &response_);
    allocator_ = nullptr;
    response_ = mfxFrameAllocResponse{};
}

mfxU16 SurfacePool::FindFree() const {
    const std::size_t count = std::min<std::size_t>(surfaces_.size(), response_.NumFrameActual);
    // Bounded by both counts and by kNoSurface, so a returned index fits mfxU16 and never equals
    // the sentinel.
    for (std::size_t i = 0; i < count && i < kNoSurface; ++i)
        if (surfaces_[i].Data.Locked == 0) return static_cast<mfxU16>(i);
    return kNoSurface;
}

}  // namespace qivo
