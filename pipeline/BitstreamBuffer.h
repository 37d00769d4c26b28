#pragma once
// The decoder's input buffer: an mfxBitstream whose Data lives in storage owned here.

#include <cstdint>
#include <vector>

#include <mfxstructures.h>

namespace qivo {

class BitstreamBuffer {
public:
    BitstreamBuffer();
    BitstreamBuffer(const BitstreamBuffer&) = delete;
    BitstreamBuffer& operator=(const BitstreamBuffer&) = delete;

    // A fresh, empty buffer of `size` bytes; any previous one is dropped.
    // MFX_ERR_MEMORY_ALLOC when it cannot be had.
    mfxStatus Prepare(mfxU32 size);
    // Moves the unread bytes to the start of a larger buffer of `size` bytes. Only grows:
    // MFX_ERR_UNSUPPORTED when `size` is not above the current capacity.
    mfxStatus Grow(mfxU32 size);
    void Free();

    bool IsPrepared() const { return !storage_.empty(); }
    mfxBitstream* get() { return &bitstream_; }
    mfxBitstream& operator*() { return bitstream_; }
    mfxBitstream* operator->() { return &bitstream_; }
    const mfxBitstream& operator*() const { return bitstream_; }

private:
    mfxBitstream bitstream_;
    std::vector<mfxU8> storage_;
};

}  // namespace qivo
