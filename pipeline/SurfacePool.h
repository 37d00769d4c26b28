#pragma once
// The decoder's output surfaces: one response of the frame allocator, as many frames as the
// decoder asked for, and a surface for each. Surfaces in system memory stay locked for their
// whole life, so that no picture pays for a lock; video-memory surfaces carry their frame's id
// and are locked around each picture by whoever reads it.

#include <cstddef>
#include <vector>

#include <mfxvideo.h>

#include "devices/MFXFrameAllocator.h"

namespace qivo {

class SurfacePool {
public:
    static constexpr mfxU16 kNoSurface = 0xFFFF;

    SurfacePool() = default;
    // The surfaces point into the frames of one response.
    SurfacePool(const SurfacePool&) = delete;
    SurfacePool& operator=(const SurfacePool&) = delete;
    // The allocator must outlive a pool that still holds its frames (or Free runs first).
    ~SurfacePool() { Free(); }

    // The frames of the request from the allocator, held until Free: its status.
    mfxStatus Allocate(MFXFrameAllocator& allocator, mfxFrameAllocRequest& request);
    // A surface of this description for each frame held: MFX_ERR_MEMORY_ALLOC without memory.
    mfxStatus MakeSurfaces(const mfxFrameInfo& info);
    // Video memory: each surface names its frame.
    void NameFrames();
    // System memory: each surface's planes, locked until the frames go; the first lock's error.
    mfxStatus LockFrames();
    // Gives the frames back; safe on an empty pool.
    void Free();

    // The first surface the decoder does not hold, or kNoSurface.
    mfxU16 FindFree() const;
    mfxFrameSurface1& operator[](std::size_t i) { return surfaces_[i]; }

private:
    MFXFrameAllocator* allocator_ = nullptr;  // while a response is held
    mfxFrameAllocResponse response_{};
    std::vector<mfxFrameSurface1> surfaces_;
};

}  // namespace qivo
