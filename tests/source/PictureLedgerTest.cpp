// Placing a restarted decoder's pictures among the pictures decoding from the start delivered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "source/PictureLedger.h"

namespace {

using qivo::PictureLedger;
using qivo::RestartAlignment;
using Step = RestartAlignment::Step;

// A ledger of pictures named by letters: equal letters are equal pictures.
PictureLedger LedgerOf(const std::string& pictures) {
    PictureLedger ledger;
    for (char c : pictures) ledger.Append(static_cast<std::uint64_t>(c), 0);
    return ledger;
}

// What each picture of the restarted decoder comes to: '.' unplaced, '!' lost, else the frame.
std::string Steps(const PictureLedger& ledger, std::int32_t after, const std::string& decoded) {
    RestartAlignment alignment(ledger, after);
    std::string steps;
    for (char c : decoded) {
        const Step step = alignment.Next(static_cast<std::uint64_t>(c));
        steps += step == Step::kUnplaced ? std::string(".") : step == Step::kLost ? std::string("!")
                                                                                  : std::to_string(alignment.Frame());
        steps += ' ';
        if (step == Step::kLost) break;
    }
    return steps;
}

TEST(RestartAlignment, PlacesByTheLedgerAlone) {
    const PictureLedger ledger = LedgerOf("ABCDBCEF");
    const struct {
        std::int32_t after;
        const char* decoded;
        const char* steps;
    } cases[] = {
        {-1, "ABC", "0 1 2 "},          // from the start: frame 0 first
        {-1, "BC", "! "},               // from the start, anything else is lost
        {0, "xyBCE", ". . . . 6 "},     // leading pictures passed over; B and BC twice, BCE once
        {0, "DBC", "3 4 5 "},           // one D: placed at once
        {0, "DBX", "3 4 ! "},           // placed, then a picture that is not the next one
        {4, "DBC", ". . 5 "},           // only pictures after frame 4 count: not D, not B
        {0, "CE", ". 6 "},              // C at 2 and 5; then E follows only 5
        {0, "BCEFG", ". . 6 7 ! "},     // past the ledger's last picture nothing can be checked
    };
    for (const auto& c : cases) EXPECT_EQ(Steps(ledger, c.after, c.decoded), c.steps) << c.decoded;
}

TEST(RestartAlignment, GivesUpWhenNothingCanBePlacedForLong) {
    const PictureLedger ledger = LedgerOf("AB");
    RestartAlignment alignment(ledger, 0);
    Step step = Step::kUnplaced;
    int unplaced = 0;
    while ((step = alignment.Next(99)) == Step::kUnplaced) ++unplaced;
    EXPECT_EQ(step, Step::kLost);
    EXPECT_EQ(unplaced, 300);
}

TEST(PictureLedger, FingerprintsTellPicturesApartAndAreNeverZero) {
    std::vector<std::uint8_t> picture(320 * 240 * 3 / 2, 16);
    const std::uint64_t black = PictureLedger::Fingerprint(picture.data(), picture.size());
    EXPECT_NE(black, 0u);
    for (std::size_t at : {std::size_t{0}, std::size_t{7}, picture.size() / 2, picture.size() - 1}) {
        picture[at] ^= 1;
        EXPECT_NE(PictureLedger::Fingerprint(picture.data(), picture.size()), black) << at;
        picture[at] ^= 1;
    }
    EXPECT_EQ(PictureLedger::Fingerprint(picture.data(), picture.size()), black);
    EXPECT_NE(PictureLedger::Fingerprint(picture.data(), picture.size() - 1), black);  // the size counts
}

}  // namespace
