/*
 * Checks BitWriter against BitReader. Exp-Golomb and fixed-width values are wrapped into a NAL
 * unit with emulation prevention and must read back unchanged. CopyBits, at every writer and
 * source bit offset, must equal the same bits written one at a time.
 */
#include "mfxsw/BitReader.h"
#include "mfxsw/mvc/BitWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mfxsw {
namespace {

TEST(BitWriter, WhatItWritesReadsBackThroughEmulationPrevention) {
    // 0xFFFFFFFE is the largest ue value whose codeNum plus one still fits in 32 bits.
    const uint32_t ues[] = {0, 1, 2, 25, 254, 255, 65535, 0xFFFFFFFEu};
    // INT32_MIN + 1 maps to codeNum 0xFFFFFFFE, while INT32_MIN would need 2^32.
    const int32_t ses[] = {0, 1, -1, 2, -2, 127, -128, INT32_MAX, INT32_MIN + 1};
    BitWriter w;
    for (uint32_t v : ues) w.Ue(v);
    for (int32_t v : ses) w.Se(v);
    w.U(24, 0);  // zeros that need escaping once in a unit
    w.U(8, 3);
    w.U(32, 0xDEADBEEF);
    w.TrailingBits();
    std::vector<uint8_t> unit;
    const uint8_t header = 0x01;
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), unit);
    // No 00 00 followed by 00, 01 or 02 may remain in the escaped payload.
    for (size_t i = 6; i + 2 < unit.size(); ++i)  // after the start code and header
        EXPECT_FALSE(unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] < 3) << i;

    // Skips the four start code bytes and the one header byte; Rbsp() must give back exactly the
    // bytes the writer made, with the escapes removed.
    BitReader r(unit.data() + 5, unit.size() - 5, true);
    EXPECT_EQ(r.Rbsp(), w.Data());
    for (uint32_t v : ues) EXPECT_EQ(r.Ue(), v);
    for (int32_t v : ses) EXPECT_EQ(r.Se(), v);
    EXPECT_EQ(r.U(24), 0u);
    EXPECT_EQ(r.U(8), 3u);
    EXPECT_EQ(r.U(32), 0xDEADBEEFu);
    EXPECT_FALSE(r.Overrun());
}

// Ranges copied at every offset of source and writer equal the same bits written one by one.
TEST(BitWriter, CopiedBitsAreTheSourceBitsAtAnyAlignment) {
    std::vector<uint8_t> source;
    for (int i = 0; i < 40; ++i) source.push_back(static_cast<uint8_t>(i * 37 + 11));
    // Reads source bits most significant first, the order the writer uses.
    auto bit = [&](size_t pos) { return (source[pos / 8] >> (7 - pos % 8)) & 1u; };
    // `lead` puts the writer at each bit offset 0 to 7. `begin` covers the first two source bytes.
    // `end` drops begin % 5 trailing bits, so the range also ends mid-byte: begin 7 ends at bit
    // 320 - 2 = 318.
    for (size_t lead = 0; lead < 8; ++lead) {
        for (size_t begin = 0; begin < 16; ++begin) {
            const size_t end = source.size() * 8 - begin % 5;
            BitWriter copied, expected;
            copied.U(static_cast<unsigned>(lead), 0x5A);
            expected.U(static_cast<unsigned>(lead), 0x5A);
            copied.CopyBits(source, begin, end);
            for (size_t pos = begin; pos < end; ++pos) expected.U(1, bit(pos));
            // Bit counts are compared separately because padding in the last byte could hide a
            // length difference in Data().
            ASSERT_EQ(copied.BitCount(), expected.BitCount());
            ASSERT_EQ(copied.Data(), expected.Data()) << "lead " << lead << " begin " << begin;
        }
    }
}

}  // namespace
}  // namespace mfxsw
