#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "source/SpreadRows.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Slice(const Bytes& bytes, std::size_t at, std::size_t n) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}
}  // namespace

TEST(SpreadRows, InPlaceEveryRowLandsAtItsPitch) {
    // Three rows of two 2-byte samples, packed at the start of a plane with a pitch of 6.
    Bytes plane = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    qivo::SpreadRows(plane.data(), plane.data(), 6, 2, 2, 3);
    EXPECT_EQ(Slice(plane, 0, 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(Slice(plane, 6, 4), (Bytes{5, 6, 7, 8}));
    EXPECT_EQ(Slice(plane, 12, 4), (Bytes{9, 10, 11, 12}));
    EXPECT_EQ(Slice(plane, 16, 2), (Bytes{0xEE, 0xEE}));  // nothing beyond the last row
}

TEST(SpreadRows, IntoAnotherBufferTheGapsAreLeftAlone) {
    const Bytes packed = {1, 2, 3, 4, 5, 6};
    Bytes plane(15, 0xEE);
    qivo::SpreadRows(packed.data(), plane.data(), 5, 1, 3, 2);
    EXPECT_EQ(plane, (Bytes{1, 2, 3, 0xEE, 0xEE, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(SpreadRows, NothingMovesWhenARowFillsThePitchOrThereIsNoRow) {
    struct Case {
        std::int32_t pitch, bytesPerSample, samplesPerRow, rows;
    } cases[] = {
        {4, 1, 4, 3},   // pitch equal to the row
        {3, 1, 4, 3},   // pitch below the row
        {4, 2, 2, 3},   // as wide as the pitch in two-byte samples
        {8, 1, 4, 0},   // no rows
        {8, 1, 0, 3},   // empty rows
        {8, 1, -4, 3},  // a negative size is no size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " " << c.bytesPerSample << " " << c.samplesPerRow << " " << c.rows);
        const Bytes original = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
        Bytes plane = original;
        qivo::SpreadRows(plane.data(), plane.data(), c.pitch, c.bytesPerSample, c.samplesPerRow, c.rows);
        EXPECT_EQ(plane, original);
    }
}
