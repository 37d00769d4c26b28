/*
 * Reads bits most significant first from the referenced RBSP. Every read moves position_ forward,
 * even past the end, where it yields zero bits and sets overrun_. Ue and Se decode Exp-Golomb
 * codes on top of U and Flag.
 */
#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

std::uint32_t RbspReader::U(unsigned bits) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) {
        std::uint32_t bit = 0;
        if (position_ < SizeInBits())
            bit = (rbsp_[position_ / 8] >> (7 - position_ % 8)) & 1u;
        else
            overrun_ = true;
        ++position_;
        value = (value << 1) | bit;
    }
    return value;
}

std::uint32_t RbspReader::Ue() {
    unsigned zeros = 0;
    // Past the end Flag only yields zeros, so an overrun ends the count at once.
    while (!Flag()) {
        if (overrun_ || ++zeros > 31) {
            overrun_ = true;
            return 0;
        }
    }
    if (zeros == 0) return 0;
    // Bits 00101 give zeros 2 and U(2) 1, so the result is 3 + 1 = 4; the 64-bit shift allows
    // zeros up to 31.
    return static_cast<std::uint32_t>((std::uint64_t{1} << zeros) - 1 + U(zeros));
}

std::int32_t RbspReader::Se() {
    std::uint32_t code = Ue();
    std::int64_t magnitude = (static_cast<std::int64_t>(code) + 1) / 2;
    // Odd codes are positive: code 3 gives +2, code 4 gives magnitude 5/2 = 2 and so -2.
    return static_cast<std::int32_t>(code % 2 ? magnitude : -magnitude);
}

std::size_t RbspReader::StopBitPosition() const {
    for (std::size_t i = rbsp_.size(); i-- > 0;) {
        if (rbsp_[i] == 0) continue;
        unsigned bit = 7;
        while (!((rbsp_[i] >> (7 - bit)) & 1u)) --bit;
        return i * 8 + bit;
    }
    return SizeInBits();
}

}  // namespace qivo::mvc
