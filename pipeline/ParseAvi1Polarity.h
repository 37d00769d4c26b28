#pragma once
// Motion JPEG taken from an AVI file carries its field order in an APP0 segment tagged "AVI1".

#include <mfxstructures.h>

namespace qivo {

// Looks at the first picture in the buffer (from the start of Data, not from DataOffset) and
// sets the bitstream's PicStruct from its AVI1 polarity byte: progressive, top field first,
// bottom field first, or unknown when the picture has no such segment.
// MFX_ERR_MORE_DATA, with nothing changed, when no start of image with enough bytes after it
// is there.
mfxStatus ParseAvi1Polarity(mfxBitstream& bitstream);

}  // namespace qivo
