#include "DependentViewRewriter.h"

#include "AvcHeaderParser.h"
#include "BitReader.h"

namespace mfxsw {
namespace {

constexpr uint8_t kNalSlice = 1, kNalIdr = 5, kNalSps = 7;
constexpr uint8_t kHighProfile = 100;
constexpr size_t kViewHeaderBytes = 3;  // after the header byte of a slice extension

}  // namespace

void DependentViewRewriter::AppendUnit(uint8_t header, const uint8_t* rbsp, size_t size,
                                       std::vector<uint8_t>& out) {
    out.insert(out.end(), {0, 0, 0, 1, header});
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = rbsp[i];
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
}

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
    AppendUnit(static_cast<uint8_t>((nal[0] & 0x60) | kNalSps), rbsp.data(), rbsp.size(), out);
    return true;
}

bool DependentViewRewriter::SliceExtensionViewId(const uint8_t* nal, size_t size,
                                                 uint16_t& viewId) {
    if (size < 1 + kViewHeaderBytes) return false;
    BitReader bits(nal + 1, kViewHeaderBytes + 1, true);
    if (bits.Flag()) return false;  // a scalable extension, not a view
    bits.Skip(7);                   // non_idr_flag, priority_id
    viewId = static_cast<uint16_t>(bits.U(10));
    return !bits.Overrun();
}

bool DependentViewRewriter::SliceExtensionToSlice(const uint8_t* nal, size_t size,
                                                  std::vector<uint8_t>& out) {
    if (size < 1 + kViewHeaderBytes) return false;
    // An emulation-prevention byte may sit in the view header or just after it, so the unit
    // is cut in its unescaped form and escaped again.
    BitReader bits(nal + 1, size - 1, true);
    if (bits.Flag()) return false;
    const bool nonIdr = bits.Flag();
    const std::vector<uint8_t>& rbsp = bits.Rbsp();
    if (rbsp.size() <= kViewHeaderBytes) return false;
    uint8_t type = nonIdr ? kNalSlice : kNalIdr;
    AppendUnit(static_cast<uint8_t>((nal[0] & 0x60) | type), rbsp.data() + kViewHeaderBytes,
               rbsp.size() - kViewHeaderBytes, out);
    return true;
}

}  // namespace mfxsw
