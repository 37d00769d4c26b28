#include "pipeline/ParseAvi1Polarity.h"

#include <cstring>

namespace qivo {

mfxStatus ParseAvi1Polarity(mfxBitstream& bitstream) {
    const mfxU8* data = bitstream.Data;
    const mfxU32 length = bitstream.DataLength;
    if (!data || length < 2) return MFX_ERR_MORE_DATA;
    // The buffer holds DataLength bytes from Data only when nothing was consumed; never read
    // past the bytes that are there.
    const mfxU32 end = length <= bitstream.MaxLength ? length : bitstream.MaxLength;
    for (mfxU32 i = 0; i + 1 < end; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0xD8) continue;
        // SOI, APP0 marker, segment length, "AVI1", polarity: 11 bytes.
        if (end - i < 11) return MFX_ERR_MORE_DATA;
        const mfxU8* p = data + i + 2;
        if (p[0] != 0xFF || p[1] != 0xE0 || std::memcmp(p + 4, "AVI1", 4) != 0) {
            bitstream.PicStruct = MFX_PICSTRUCT_UNKNOWN;
            return MFX_ERR_NONE;
        }
        switch (p[8]) {
            case 0: bitstream.PicStruct = MFX_PICSTRUCT_PROGRESSIVE; break;
            case 1: bitstream.PicStruct = MFX_PICSTRUCT_FIELD_TFF; break;
            case 2: bitstream.PicStruct = MFX_PICSTRUCT_FIELD_BFF; break;
            default: bitstream.PicStruct = MFX_PICSTRUCT_UNKNOWN; break;
        }
        return MFX_ERR_NONE;
    }
    return MFX_ERR_MORE_DATA;
}

}  // namespace qivo
