// Numbering pictures by their presentation time stamps: each row gives the stamps of the
// pictures in the order they are delivered and the frames they take, with what the log hears.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "source/FramePlacement.h"

namespace {

using qivo::FramePlacement;

struct Row {
    const char* name;
    std::uint32_t rateN, rateD;
    std::vector<std::int64_t> stamps;  // -1: none
    std::vector<std::int32_t> frames;
    const char* note;  // a text the notes must contain, or "" when there must be none
};

constexpr std::int64_t kWrap = std::int64_t{1} << 33;

const Row kRows[] = {
    {"EvenStamps", 25, 1, {900, 4500, 8100, 11700}, {0, 1, 2, 3}, ""},
    {"TwoLostLeaveTwoBlack", 25, 1, {0, 3600, 14400, 18000}, {0, 1, 4, 5}, "Frames 2 and 3 are black"},
    {"OneLost", 25, 1, {0, 7200}, {0, 2}, "Frame 1 is black"},
    {"ManyLost", 25, 1, {0, 3600, 18000}, {0, 1, 5}, "Frames 2 to 4 are black"},
    // 29.97: frames every 3003 ticks; 23.976: every 3753.75, stamps rounded to whole ticks.
    {"NtscRate", 30000, 1001, {1000, 4003, 7006, 13012}, {0, 1, 2, 4}, "Frame 3 is black"},
    {"FilmRateRounded", 24000, 1001, {0, 3754, 7508, 11261, 15015}, {0, 1, 2, 3, 4}, ""},
    {"WrapIsNoJump", 25, 1, {kWrap - 3600, 0, 3600}, {0, 1, 2}, ""},
    {"NoStampsAtAllIsDeliveryOrder", 25, 1, {-1, -1, -1}, {0, 1, 2}, ""},
    {"NoRateIsDeliveryOrder", 0, 0, {0, 7200, 3600}, {0, 1, 2}, ""},
    {"MissingStampFallsBack", 25, 1, {0, 3600, -1, 18000}, {0, 1, 2, 3}, "from 2 on follow the order of decoding"},
    {"BackwardsFallsBack", 25, 1, {0, 3600, 0, 7200}, {0, 1, 2, 3}, "go back"},
    {"SameFrameFallsBack", 25, 1, {0, 3600, 4000}, {0, 1, 2}, "same frame"},
    {"OffGridFallsBack", 25, 1, {0, 3600, 9000}, {0, 1, 2}, "between frames"},
    // A discontinuity: the clock jumps by minutes.
    {"JumpFallsBack", 25, 1, {0, 3600, 90000 * 60}, {0, 1, 2}, "jump"},
    // After falling back, stamps that look fine again change nothing.
    {"FallenBackStaysBack", 25, 1, {0, 0, 3600 * 5}, {0, 1, 2}, "go back"},
};

class Placement : public ::testing::TestWithParam<Row> {};

TEST_P(Placement, FramesAndNotes) {
    const Row& row = GetParam();
    FramePlacement placement;
    placement.Reset(row.rateN, row.rateD);
    std::vector<std::int32_t> frames;
    std::string notes;
    for (std::int64_t stamp : row.stamps) {
        frames.push_back(placement.Place(stamp));
        notes += placement.Note();
    }
    EXPECT_EQ(frames, row.frames);
    if (*row.note)
        EXPECT_NE(notes.find(row.note), std::string::npos) << notes;
    else
        EXPECT_EQ(notes, "");
    EXPECT_EQ(placement.FirstTimeStamp(), row.stamps.front());
}

INSTANTIATE_TEST_SUITE_P(Rows, Placement, ::testing::ValuesIn(kRows), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
