#pragma once
// Writes the syntax elements of an H.264 RBSP, most significant bit first: fixed-width fields,
// Exp-Golomb codes, and the stop bit with its alignment.
#include <cstddef>
#include <cstdint>

#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

class BitWriter {
public:
    // The low `bits` bits of value (at most 32).
    void U(unsigned bits, std::uint32_t value);
    void Flag(bool value) { U(1, value ? 1 : 0); }
    // Unsigned Exp-Golomb; every 32-bit value but 0xFFFFFFFF has a code.
    void Ue(std::uint32_t value);
    // Signed Exp-Golomb; every 32-bit value but INT32_MIN has a code.
    void Se(std::int32_t value);
    // rbsp_trailing_bits: the stop bit, then zeros up to the next byte.
    void TrailingBits();

    std::size_t BitCount() const { return bitCount_; }
    bool Aligned() const { return bitCount_ % 8 == 0; }
    // The bytes written so far; a partial last byte is padded with zeros.
    const Bytes& Data() const { return bytes_; }

private:
    Bytes bytes_;
    std::size_t bitCount_ = 0;
};

}  // namespace qivo::mvc
