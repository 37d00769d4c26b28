#pragma once
// A buffer allocator for watching a frame allocator: real buffers from a SysMemBufferAllocator,
// with a record of what was asked, which buffers are alive and which are mapped, and switches
// to make allocation or release fail.

#include <cstddef>
#include <map>
#include <vector>

#include "devices/MFXBufferAllocator.h"
#include "devices/SysMemBufferAllocator.h"

namespace qivo_test {

class RecordingBufferAllocator : public qivo::MFXBufferAllocator {
public:
    mfxStatus AllocateBuffer(mfxU32 size, mfxU16 type, mfxMemId* mid) override;
    mfxStatus MapBuffer(mfxMemId mid, mfxU8** ptr) override;
    mfxStatus UnmapBuffer(mfxMemId mid) override;
    mfxStatus ReleaseBuffer(mfxMemId mid) override;

    // Buffers allocated and not yet released.
    std::size_t Live() const { return mapDepth_.size(); }
    // MapBuffer calls on a live buffer without their UnmapBuffer yet.
    int MapDepth(mfxMemId mid) const;
    // The buffer's data area, without counting as a mapping.
    mfxU8* DataArea(mfxMemId mid);

    std::vector<mfxU32> sizes;  // every size asked for, refused ones included
    std::vector<mfxU16> types;
    int allocationsLeft = -1;   // once 0, every allocation fails; negative: no limit
    mfxMemId refuseRelease = nullptr;

private:
    qivo::SysMemBufferAllocator buffers_;
    std::map<mfxMemId, int> mapDepth_;
};

}  // namespace qivo_test
