/*
 * Builds H.264 bit strings in a growing byte vector: U appends bits most significant first, and
 * Ue, Se, Flag, CopyBits, Align and TrailingBits all come down to it, with a byte-wise shortcut
 * where writer and source share their bit offset. AppendNalUnit wraps a finished payload as a NAL
 * unit.
 */
#include "BitWriter.h"

#include <cassert>

namespace mfxsw {

void BitWriter::U(unsigned bits, uint32_t value) {
    for (unsigned i = bits; i-- > 0;) {
        // A new zeroed byte opens whenever the count sits on a byte boundary, so a set bit needs
        // only an OR and a clear bit needs nothing.
        if (bitCount_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bitCount_ % 8));
        ++bitCount_;
    }
}

void BitWriter::Ue(uint32_t value) {
    // The code is 64-bit so that value 0xFFFFFFFF gives 2^32 without wrapping; length is its bit
    // count less one, e.g. value 3: code 4 (binary 100), length 2, written as 00 1 00.
    const uint64_t code = uint64_t(value) + 1;
    unsigned length = 0;
    while ((code >> length) > 1) ++length;
    U(length, 0);
    // length + 1 bits of code; split so no call writes more than 32.
    U(1, 1);
    U(length, static_cast<uint32_t>(code));
}

void BitWriter::Se(int32_t value) {
    const uint32_t magnitude = value < 0 ? uint32_t(0) - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Positive k maps to 2k-1 and the rest to -2k: 2 becomes 3, -2 becomes 4, 0 stays 0.
    Ue(value > 0 ? 2 * magnitude - 1 : 2 * magnitude);
}

void BitWriter::CopyBits(const std::vector<uint8_t>& rbsp, size_t begin, size_t end) {
    auto bit = [&rbsp](size_t pos) { return static_cast<uint32_t>((rbsp[pos / 8] >> (7 - pos % 8)) & 1u); };
    size_t pos = begin;
    // Where source and writer share their position in the byte, the middle goes byte-wise.
    if (bitCount_ % 8 == pos % 8) {
        // Bit-wise up to the source's byte boundary; the writer reaches its own boundary at the
        // same step, since both offsets were equal.
        for (; pos < end && pos % 8; ++pos) U(1, bit(pos));
        const size_t whole = (end - pos) / 8;
        if (whole && bitCount_ % 8 == 0) {
            bytes_.insert(bytes_.end(), rbsp.begin() + static_cast<std::ptrdiff_t>(pos / 8),
                          rbsp.begin() + static_cast<std::ptrdiff_t>(pos / 8 + whole));
            bitCount_ += whole * 8;
            pos += whole * 8;
        }
    }
    for (; pos < end; ++pos) U(1, bit(pos));
}

void BitWriter::Align(bool ones) {
    while (bitCount_ % 8) U(1, ones ? 1u : 0u);
}

void BitWriter::TrailingBits() {
    U(1, 1);
    Align(false);
}

void BitWriter::Bytes(const uint8_t* data, size_t size) {
    assert(Aligned());
    bytes_.insert(bytes_.end(), data, data + size);
    bitCount_ += size * 8;
}

void AppendNalUnit(const uint8_t* header, size_t headerSize, const uint8_t* rbsp, size_t size,
                   std::vector<uint8_t>& out) {
    out.reserve(out.size() + 4 + headerSize + size + size / 64);
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), header, header + headerSize);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = rbsp[i];
        // Two zero bytes followed by 00 to 03 would read as a start code or an escape, so 03 goes
        // between: 00 00 01 becomes 00 00 03 01.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        out.push_back(b);
    }
    // A unit must not end in a zero byte; a final 00 is followed by the escape.
    if (size && rbsp[size - 1] == 0) out.push_back(3);
}

}  // namespace mfxsw
