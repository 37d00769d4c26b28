#include "DependentViewRewriter.h"

#include "BitWriter.h"
#include "mfxsw/AvcHeaderParser.h"
#include "mfxsw/BitReader.h"

namespace mfxsw {
namespace {

constexpr uint8_t kNalSlice = 1, kNalIdr = 5, kNalSps = 7;
constexpr uint8_t kHighProfile = 100;
constexpr size_t kViewHeaderBytes = 3;  // after the header byte of a slice extension

}  // namespace

bool DependentViewRewriter::SubsetSpsToSps(const uint8_t* nal, size_t size, MvcDescription& mvc,
                                           uint32_t& spsId, std::vector<uint8_t>& out) {
    if (size < 2) return false;
    StreamHeader header;
    size_t sequenceBits = 0;
    if (!AvcHeaderParser::ParseSubsetSps(nal + 1, size - 1, header, mvc, &sequenceBits))
        return false;
    BitReader bits(nal + 1, size - 1, true);
    bits.Skip(24);
    spsId = bits.Ue();
    // The sequence data, whole bytes and the bits of a last partial one, then the stop bit.
    std::vector<uint8_t> rbsp(bits.Rbsp().begin(),
                              bits.Rbsp().begin() + static_cast<std::ptrdiff_t>(sequenceBits / 8));
    const unsigned tailBits = sequenceBits % 8;
    uint8_t last = 0;
    if (tailBits) last = bits.Rbsp()[sequenceBits / 8] & static_cast<uint8_t>(0xFF << (8 - tailBits));
    rbsp.push_back(static_cast<uint8_t>(last | (0x80 >> tailBits)));
    rbsp[0] = kHighProfile;
    const uint8_t unitHeader = static_cast<uint8_t>((nal[0] & 0x60) | kNalSps);
    AppendNalUnit(&unitHeader, 1, rbsp.data(), rbsp.size(), out);
    return true;
}

bool DependentViewRewriter::SliceExtensionToSlice(const uint8_t* nal, size_t size,
                                                  std::vector<uint8_t>& out) {
    if (size < 1 + kViewHeaderBytes + 1) return false;
    // The header byte is never zero, so the byte after it is never an emulation-prevention byte.
    if (nal[1] & 0x80) return false;  // a scalable extension, not a view
    const bool nonIdr = (nal[1] & 0x40) != 0;
    const uint8_t type = nonIdr ? kNalSlice : kNalIdr;
    out.insert(out.end(), {0, 0, 0, 1, static_cast<uint8_t>((nal[0] & 0x60) | type)});
    // An emulation-prevention byte may sit in the view header or straddle its end, so the
    // header is dropped from the unescaped bytes and the rest escaped again, in one pass and
    // without a copy of the slice.
    size_t drop = kViewHeaderBytes;
    int zerosIn = 0, zerosOut = 0;
    for (size_t i = 1; i < size; ++i) {
        const uint8_t b = nal[i];
        if (zerosIn >= 2 && b == 3) {
            zerosIn = 0;
            continue;
        }
        zerosIn = b == 0 ? zerosIn + 1 : 0;
        if (drop) {
            --drop;
            continue;
        }
        if (zerosOut >= 2 && b <= 3) {
            out.push_back(3);
            zerosOut = 0;
        }
        zerosOut = b == 0 ? zerosOut + 1 : 0;
        out.push_back(b);
    }
    return true;
}

}  // namespace mfxsw
