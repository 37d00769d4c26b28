// System-memory buffers: the block behind an id, and ids the allocator never gave or gave back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "devices/SysMemBufferAllocator.h"

namespace {

TEST(SysMemBufferAllocator, BlockCarriesItsHeaderAndAnAlignedZeroedDataArea) {
    qivo::SysMemBufferAllocator allocator;
    // Zero and one byte check that a header and an aligned data area exist even for empty or tiny
    // requests.
    for (const mfxU32 size : {0u, 1u, 100u, 4096u}) {
        SCOPED_TRACE(size);
        const mfxU16 type = MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_FROM_DECODE;
        mfxMemId mid = nullptr;
        ASSERT_EQ(allocator.Alloc(allocator.pthis, size, type, &mid), MFX_ERR_NONE);

        const auto* block = static_cast<const mfxU8*>(mid);
        mfxU32 storedSize = 0;
        mfxU16 storedType = 0;
        // The id is the block's own address: the header holds a four-byte tag at offset 0, the
        // size at 4 and the type at 8, read with memcpy so no alignment of those offsets is
        // assumed.
        std::memcpy(&storedSize, block + 4, sizeof storedSize);
        std::memcpy(&storedType, block + 8, sizeof storedType);
        EXPECT_EQ(std::memcmp(block, "BUFF", 4), 0);
        EXPECT_EQ(storedSize, size);
        EXPECT_EQ(storedType, type);

        mfxU8* area = nullptr;
        ASSERT_EQ(allocator.Lock(allocator.pthis, mid, &area), MFX_ERR_NONE);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area) % 32, 0u);
        // The data area starts on a 32-byte boundary between 32 and 63 bytes past the block's
        // start, so at least 32 bytes before it are kept for the header.
        EXPECT_GE(area - block, 32);
        EXPECT_LT(area - block, 64);
        for (mfxU32 i = 0; i < size; ++i) ASSERT_EQ(area[i], 0) << i;
        std::memset(area, 0xFF, size);  // the sanitizers check the bounds
        EXPECT_EQ(allocator.Unlock(allocator.pthis, mid), MFX_ERR_NONE);
        // Buffers not released here go with the allocator (the leak checker watches).
        if (size % 2 == 0) {
            // Size 1 is left allocated, so the allocator's destructor must free it; sizes 0, 100
            // and 4096 are freed here.
            EXPECT_EQ(allocator.Free(allocator.pthis, mid), MFX_ERR_NONE);
        }
    }
}

TEST(SysMemBufferAllocator, RefusesRequestsItCannotServe) {
    qivo::SysMemBufferAllocator allocator;
    mfxMemId mid = nullptr;
    EXPECT_EQ(allocator.Alloc(allocator.pthis, 64, MFX_MEMTYPE_SYSTEM_MEMORY, nullptr), MFX_ERR_NULL_PTR);
    // A video-memory type is refused, and mid stays null rather than receiving a block.
    EXPECT_EQ(allocator.Alloc(allocator.pthis, 64, MFX_MEMTYPE_DXVA2_DECODER_TARGET | MFX_MEMTYPE_FROM_DECODE, &mid),
              MFX_ERR_UNSUPPORTED);
    EXPECT_EQ(mid, nullptr);

    ASSERT_EQ(allocator.Alloc(allocator.pthis, 64, MFX_MEMTYPE_SYSTEM_MEMORY, &mid), MFX_ERR_NONE);
    // A null out pointer gets its own status, distinct from an invalid handle.
    EXPECT_EQ(allocator.Lock(allocator.pthis, mid, nullptr), MFX_ERR_NULL_PTR);
    EXPECT_EQ(allocator.Free(allocator.pthis, mid), MFX_ERR_NONE);
}

// None of these may be read: a released block is gone, and a foreign address may be anything.
TEST(SysMemBufferAllocator, IdsItDoesNotHoldAreRefusedUnread) {
    qivo::SysMemBufferAllocator allocator;
    qivo::SysMemBufferAllocator other;
    mfxMemId released = nullptr;
    mfxMemId othersBuffer = nullptr;
    ASSERT_EQ(allocator.Alloc(allocator.pthis, 64, MFX_MEMTYPE_SYSTEM_MEMORY, &released), MFX_ERR_NONE);
    ASSERT_EQ(allocator.Free(allocator.pthis, released), MFX_ERR_NONE);
    ASSERT_EQ(other.Alloc(other.pthis, 64, MFX_MEMTYPE_SYSTEM_MEMORY, &othersBuffer), MFX_ERR_NONE);
    int stranger = 0;

    struct Case {
        const char* name;
        mfxMemId mid;
    };
    const Case cases[] = {
        {"null", nullptr},
        {"released", released},
        {"another allocator's", othersBuffer},
        {"a foreign address", &stranger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mfxU8* area = nullptr;
        // Every case fails with the same status and leaves area null; the other allocator's buffer
        // shows that ids are checked against this allocator's own blocks, not only by their
        // header.
        EXPECT_EQ(allocator.Lock(allocator.pthis, c.mid, &area), MFX_ERR_INVALID_HANDLE);
        EXPECT_EQ(area, nullptr);
        EXPECT_EQ(allocator.Unlock(allocator.pthis, c.mid), MFX_ERR_INVALID_HANDLE);
        EXPECT_EQ(allocator.Free(allocator.pthis, c.mid), MFX_ERR_INVALID_HANDLE);
    }
    // The other allocator still holds its buffer after this one refused it, and frees it normally.
    EXPECT_EQ(other.Free(other.pthis, othersBuffer), MFX_ERR_NONE);
}

}  // namespace
