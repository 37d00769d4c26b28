/*
 * Owns the bytes behind an mfxBitstream: Prepare allocates a zeroed buffer and points Data at it,
 * Grow moves the unread bytes into a larger one, and Free returns the buffer to the empty state
 * that IsPrepared reports as unprepared.
 */
#include "pipeline/BitstreamBuffer.h"

#include <cstring>
#include <new>

namespace qivo {

BitstreamBuffer::BitstreamBuffer() : bitstream_{} {}

mfxStatus BitstreamBuffer::Prepare(mfxU32 size) {
    Free();
    try {
        storage_.assign(size, 0);
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    bitstream_.Data = storage_.data();
    bitstream_.MaxLength = size;
    return MFX_ERR_NONE;
}

mfxStatus BitstreamBuffer::Grow(mfxU32 size) {
    // Equal or smaller sizes are refused, so the unread bytes always fit the new buffer.
    if (bitstream_.MaxLength >= size) return MFX_ERR_UNSUPPORTED;
    std::vector<mfxU8> larger;
    try {
        larger.resize(size);
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    // Only the unread part is worth keeping, and it may sit anywhere in the old buffer.
    if (bitstream_.Data && bitstream_.DataLength)
        std::memcpy(larger.data(), bitstream_.Data + bitstream_.DataOffset, bitstream_.DataLength);
    storage_.swap(larger);
    bitstream_.Data = storage_.data();
    // The unread bytes now start at offset zero, while DataLength keeps its value.
    bitstream_.DataOffset = 0;
    bitstream_.MaxLength = size;
    return MFX_ERR_NONE;
}

void BitstreamBuffer::Free() {
    std::vector<mfxU8>().swap(storage_);
    // Resetting the whole struct also clears Data, which would otherwise point into the freed
    // storage.
    bitstream_ = mfxBitstream{};
}

}  // namespace qivo
