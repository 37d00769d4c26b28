#pragma once
// Parameters for InitAllocator. Each allocator accepts only its own class and tells them apart
// at run time, so the base only has to be polymorphic.

namespace qivo {

class MFXBufferAllocator;

struct mfxAllocatorParams {
    virtual ~mfxAllocatorParams() = default;
};

struct SysMemAllocatorParams : mfxAllocatorParams {
    // The buffer allocator to use, owned by the caller and outliving the frame allocator's
    // frames; null lets the frame allocator make its own.
    MFXBufferAllocator* bufferAllocator = nullptr;
};

}  // namespace qivo
