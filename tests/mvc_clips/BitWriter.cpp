/*
 * Packs fields most significant bit first into a byte buffer that grows one byte at a time; Ue, Se
 * and TrailingBits all end up in U.
 */
#include "tests/mvc_clips/BitWriter.h"

#include <stdexcept>

namespace qivo::mvc {

void BitWriter::U(unsigned bits, std::uint32_t value) {
    if (bits > 32) throw std::invalid_argument("BitWriter::U takes at most 32 bits");
    for (unsigned i = bits; i-- > 0;) {
        // Each new byte starts as zero, so only one-bits need setting.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (bitCount_ % 8));
        ++bitCount_;
    }
}

void BitWriter::Ue(std::uint32_t value) {
    if (value == 0xFFFFFFFFu) throw std::invalid_argument("Exp-Golomb code of 0xFFFFFFFF needs 33 bits");
    std::uint32_t code = value + 1;
    unsigned length = 0;
    while ((code >> length) > 1) ++length;
    U(length, 0);
    U(length + 1, code);
}

void BitWriter::Se(std::int32_t value) {
    // Positive k maps to 2k-1, zero and negative k to -2k; -2^31 would need code 2^32.
    if (value == INT32_MIN) throw std::invalid_argument("Exp-Golomb code of -2^31 needs 33 bits");
    // Widened so that 2*v cannot overflow for INT32_MAX.
    std::int64_t v = value;
    Ue(static_cast<std::uint32_t>(v > 0 ? 2 * v - 1 : -2 * v));
}

void BitWriter::TrailingBits() {
    // On an already aligned writer this still adds a whole byte, 0x80.
    U(1, 1);
    while (!Aligned()) U(1, 0);
}

}  // namespace qivo::mvc
