#pragma once
// Buffers in system memory, one heap block each; the block's address is the memory id. The
// allocator remembers its blocks, so an id it did not hand out, or one already released, is
// refused without being read.

#include <unordered_set>

#include "devices/MFXBufferAllocator.h"

namespace qivo {

class SysMemBufferAllocator : public MFXBufferAllocator {
public:
    SysMemBufferAllocator();
    // Frees the blocks still held.
    ~SysMemBufferAllocator() override;

    // MFX_ERR_NULL_PTR (no mid), MFX_ERR_UNSUPPORTED (type without MFX_MEMTYPE_SYSTEM_MEMORY),
    // MFX_ERR_MEMORY_ALLOC or MFX_ERR_NONE with a zero-filled buffer of size bytes.
    mfxStatus AllocateBuffer(mfxU32 size, mfxU16 type, mfxMemId* mid) override;
    // MFX_ERR_NULL_PTR (no ptr), MFX_ERR_INVALID_HANDLE (not a buffer of this allocator) or
    // MFX_ERR_NONE with the buffer's address, 32-byte aligned, valid until ReleaseBuffer.
    mfxStatus MapBuffer(mfxMemId mid, mfxU8** ptr) override;
    // Nothing to undo: MFX_ERR_NONE for a buffer of this allocator, else MFX_ERR_INVALID_HANDLE.
    mfxStatus UnmapBuffer(mfxMemId mid) override;
    // MFX_ERR_NONE once freed, else MFX_ERR_INVALID_HANDLE.
    mfxStatus ReleaseBuffer(mfxMemId mid) override;

private:
    bool Holds(mfxMemId mid) const;

    std::unordered_set<mfxMemId> blocks_;
};

}  // namespace qivo
