#pragma once
// Writes H.264 syntax elements most significant bit first: fixed-width fields, Exp-Golomb codes,
// bit ranges copied from a parsed unit, and byte runs once the writer is aligned.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mfxsw {

class BitWriter {
public:
    // The low `bits` bits of `value` (at most 32).
    void U(unsigned bits, uint32_t value);
    void Flag(bool value) { U(1, value ? 1u : 0u); }
    void Ue(uint32_t value);
    void Se(int32_t value);
    // Bits [begin, end) of `rbsp`, a unit's payload without emulation prevention.
    void CopyBits(const std::vector<uint8_t>& rbsp, size_t begin, size_t end);
    void Append(const BitWriter& other) { CopyBits(other.bytes_, 0, other.bitCount_); }
    // Pads to the next byte with zeros or ones.
    void Align(bool ones);
    // rbsp_trailing_bits: the stop bit, then zeros to the byte.
    void TrailingBits();
    // Whole bytes; the writer must be aligned.
    void Bytes(const uint8_t* data, size_t size);

    size_t BitCount() const { return bitCount_; }
    bool Aligned() const { return bitCount_ % 8 == 0; }
    const std::vector<uint8_t>& Data() const { return bytes_; }
    void Reserve(size_t bytes) { bytes_.reserve(bytes); }

private:
    std::vector<uint8_t> bytes_;
    size_t bitCount_ = 0;
};

// Appends a start code, the header byte(s) and `rbsp` with emulation prevention restored.
void AppendNalUnit(const uint8_t* header, size_t headerSize, const uint8_t* rbsp, size_t size,
                   std::vector<uint8_t>& out);

}  // namespace mfxsw
