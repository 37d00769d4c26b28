#include "devices/SysMemBufferAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace qivo {
namespace {

constexpr mfxU32 kBufferMarker = MFX_MAKEFOURCC('B', 'U', 'F', 'F');
static_assert(kBufferMarker == 0x46465542);

// The block starts with this header; the data area follows at the first 32-byte boundary at
// least 32 bytes in, so 64 extra bytes always leave room for the whole buffer.
struct BlockHeader {
    mfxU32 marker;
    mfxU32 size;
    mfxU16 type;
};
constexpr std::size_t kHeaderRoom = 32;
constexpr std::size_t kBlockExtra = 64;
static_assert(sizeof(BlockHeader) <= kHeaderRoom);

BlockHeader* HeaderOf(mfxMemId mid) { return static_cast<BlockHeader*>(mid); }

mfxU8* DataAreaOf(mfxMemId mid) {
    const auto block = reinterpret_cast<std::uintptr_t>(mid);
    return reinterpret_cast<mfxU8*>((block + kBlockExtra - 1) & ~std::uintptr_t{kHeaderRoom - 1});
}

}  // namespace

SysMemBufferAllocator::SysMemBufferAllocator() = default;

SysMemBufferAllocator::~SysMemBufferAllocator() {
    for (mfxMemId block : blocks_) std::free(block);
}

mfxStatus SysMemBufferAllocator::AllocateBuffer(mfxU32 size, mfxU16 type, mfxMemId* mid) {
    if (!mid) return MFX_ERR_NULL_PTR;
    if (!(type & MFX_MEMTYPE_SYSTEM_MEMORY)) return MFX_ERR_UNSUPPORTED;

    void* block = std::calloc(std::size_t{size} + kBlockExtra, 1);
    if (!block) return MFX_ERR_MEMORY_ALLOC;
    try {
        blocks_.insert(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return MFX_ERR_MEMORY_ALLOC;
    }
    *HeaderOf(block) = BlockHeader{kBufferMarker, size, type};
    *mid = block;
    return MFX_ERR_NONE;
}

mfxStatus SysMemBufferAllocator::MapBuffer(mfxMemId mid, mfxU8** ptr) {
    if (!ptr) return MFX_ERR_NULL_PTR;
    if (!Holds(mid)) return MFX_ERR_INVALID_HANDLE;
    *ptr = DataAreaOf(mid);
    return MFX_ERR_NONE;
}

mfxStatus SysMemBufferAllocator::UnmapBuffer(mfxMemId mid) {
    return Holds(mid) ? MFX_ERR_NONE : MFX_ERR_INVALID_HANDLE;
}

mfxStatus SysMemBufferAllocator::ReleaseBuffer(mfxMemId mid) {
    if (!Holds(mid)) return MFX_ERR_INVALID_HANDLE;
    blocks_.erase(mid);
    std::free(mid);
    return MFX_ERR_NONE;
}

// The marker is checked as well: a header overwritten by a stray write marks a block that can
// no longer be trusted.
bool SysMemBufferAllocator::Holds(mfxMemId mid) const {
    return mid && blocks_.contains(mid) && HeaderOf(mid)->marker == kBufferMarker;
}

}  // namespace qivo
