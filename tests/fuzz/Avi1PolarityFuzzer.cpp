// The polarity probe over arbitrary bytes, with a buffer that claims more bytes than it holds
// as often as one that is exact: it must read none of the bytes that are not there.
#include <cstdint>
#include <vector>

#include "pipeline/ParseAvi1Polarity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    // The bytes get a buffer of their own, so reading past them is seen.
    std::vector<mfxU8> bytes(data + 1, data + size);
    mfxBitstream bs{};
    bs.Data = bytes.empty() ? nullptr : bytes.data();
    bs.MaxLength = static_cast<mfxU32>(bytes.size());
    bs.DataLength = bs.MaxLength + ((control & 1) ? control : 0);
    bs.DataOffset = control >> 4;
    bs.PicStruct = 0x7777;
    const mfxBitstream before = bs;
    const mfxStatus status = qivo::ParseAvi1Polarity(bs);
    if (status == MFX_ERR_MORE_DATA && bs.PicStruct != before.PicStruct) __builtin_trap();
    if (bs.Data != before.Data || bs.DataLength != before.DataLength || bs.DataOffset != before.DataOffset)
        __builtin_trap();
    return 0;
}
