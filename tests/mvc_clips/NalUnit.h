#pragma once
// One NAL unit as it stands between start codes in a byte stream: the header byte, any header
// extension, and the payload with its emulation prevention bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

class NalUnit {
public:
    enum Type : int {
        kSlice = 1,
        kIdrSlice = 5,
        kSei = 6,
        kSps = 7,
        kPps = 8,
        kAccessUnitDelimiter = 9,
        kEndOfSequence = 10,
        kEndOfStream = 11,
        kFiller = 12,
        kPrefix = 14,
        kSubsetSps = 15,
        kSliceExtension = 20,
        kDependentViewDelimiter = 24,
    };

    NalUnit() = default;
    explicit NalUnit(Bytes escaped) : bytes_(std::move(escaped)) {}
    // Header byte of nal_ref_idc and type, then the payload (for types 14 and 20 starting with
    // the header extension) with emulation prevention inserted.
    static NalUnit FromRbsp(int refIdc, int type, const Bytes& rbsp);

    int Type() const { return bytes_.empty() ? 0 : bytes_[0] & 0x1F; }
    int RefIdc() const { return bytes_.empty() ? 0 : (bytes_[0] >> 5) & 3; }
    bool IsSlice() const { return Type() == kSlice || Type() == kIdrSlice; }
    // Everything after the header byte, emulation prevention removed.
    Bytes Rbsp() const;
    const Bytes& Escaped() const { return bytes_; }

    // Appends a 4-byte start code and the unit.
    void AppendTo(Bytes& stream) const;

    // The units of a byte stream, in order. Bytes before the first start code and the zeros
    // that trail a unit (before the next start code) belong to no unit.
    static std::vector<NalUnit> Split(const Bytes& stream);
    static Bytes Escape(const Bytes& rbsp);
    static Bytes Unescape(const std::uint8_t* data, std::size_t size);

private:
    Bytes bytes_;
};

}  // namespace qivo::mvc
