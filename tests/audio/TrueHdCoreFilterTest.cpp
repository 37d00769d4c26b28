/*
 * Checks that the TrueHD core filter drops each unit whose first two bytes are the AC-3 sync word
 * 0B 77 and passes every other byte unchanged, even when a unit's opening bytes are split across
 * pieces. Each case is written in the Piece notation, parsed into bytes and fed piece by piece to
 * Pass, then closed by Finish on an empty final piece. The bytes returned in up to two parts per
 * call are checked against the stream at their stated offsets and joined as hex text for
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "audio/TrueHdCoreFilter.h"

namespace {

// Pieces in a small notation: '|' starts a unit, then the bytes in hex.
struct Piece {
    // Set when a '|' word appears anywhere in the text, marking the piece as the opening of a new
    // unit.
    bool unitStart = false;
    std::vector<std::uint8_t> bytes;
};

// Splits on whitespace and reads each word other than '|' as base 16, cut to a byte, so "| 0B 77"
// gives unitStart true and bytes {0x0B, 0x77}; an empty text gives an empty piece.
Piece Parse(const std::string& text) {
    Piece piece;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        if (word == "|") {
            piece.unitStart = true;
        } else {
            piece.bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return piece;
}

}  // namespace

TEST(TrueHdCoreFilter, DropsTheUnitsThatStartWithAnAc3SyncWord) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string passed;
    } cases[] = {
        {"TrueHD units pass whole", {"| AA BB", "CC", "| DD EE"}, "AA BB CC DD EE"},
        {"an AC-3 unit is dropped to its end", {"| AA", "| 0B 77 11", "22", "| CC DD"}, "AA CC DD"},
        {"the sync word inside a unit is no AC-3 unit", {"| AA 0B", "77 11"}, "AA 0B 77 11"},
        {"a unit's first byte alone in its piece, AC-3", {"| 0B", "77 11", "| AA BB"}, "AA BB"},
        {"a unit's first byte alone in its piece, TrueHD", {"| 0B", "78 11", "| AA BB"}, "0B 78 11 AA BB"},
        {"a unit of one byte", {"| 0B", "| 0B 77", "| CC", "DD"}, "0B CC DD"},
        {"an AC-3 unit first, a unit of one byte last", {"| 0B 77", "| AA"}, "AA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qivo::TrueHdCoreFilter filter;
        std::vector<std::uint8_t> stream;
        std::vector<Piece> pieces;
        for (const std::string& text : c.pieces) pieces.push_back(Parse(text));
        std::ostringstream passed;
        // The empty final piece is never given to Pass: the loop recognises it by address and
        // calls Finish, which can still return bytes held from earlier pieces.
        pieces.push_back(Piece{});  // the end of the stream
        for (const Piece& p : pieces) {
            qivo::AudioUnitReader::Piece piece;
            piece.data = p.bytes.data();
            piece.size = static_cast<std::uint32_t>(p.bytes.size());
            // Offsets count the bytes of the whole stream fed so far, so after "| AA" and "| 0B 77
            // 11" the piece "22" has offset 4.
            piece.offset = stream.size();
            piece.unitStart = p.unitStart;
            // The stream grows before the call, so a part carrying a byte held from an earlier
            // piece can still be checked by its offset.
            stream.insert(stream.end(), p.bytes.begin(), p.bytes.end());
            // Two parts, because a first byte held back from an earlier piece can come out apart
            // from the current piece's bytes.
            qivo::TrueHdCoreFilter::Part parts[2];
            const int count = &p == &pieces.back() ? filter.Finish(parts) : filter.Pass(piece, parts);
            for (int i = 0; i < count; ++i) {
                for (std::uint32_t b = 0; b < parts[i].size; ++b) {
                    // Each byte passed is the stream's byte at the offset it is said to have.
                    ASSERT_LT(parts[i].offset + b, stream.size());
                    EXPECT_EQ(parts[i].data[b], stream[parts[i].offset + b]);
                    // Each byte is written as two upper-case hex digits, separated by single
                    // spaces, matching the notation of the expected text.
                    passed << (passed.tellp() > 0 ? " " : "") << std::hex << std::uppercase
                           << (parts[i].data[b] < 16 ? "0" : "") << int(parts[i].data[b]);
                }
            }
        }
        EXPECT_EQ(passed.str(), c.passed);
    }
}
