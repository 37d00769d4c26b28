// Where a restart begins, from what earlier restarts showed: the known start nearest before the
// wanted frame while no keyframe can hide between them, a nearer start where keyframes lie close
// together, and when a jump forward is worth a restart at all.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "source/RestartPoints.h"

namespace {

using qivo::RestartPoints;

struct Noted {
    std::int32_t point, after;
};

struct StartCase {
    const char* name;
    std::vector<Noted> noted;
    std::int32_t back;  // the distance back restarts have had to go
    std::int32_t frame;
    std::optional<Noted> known;          // the start KnownBefore gives
    std::optional<std::int32_t> nearer;  // and the nearer one tried before it
};

const StartCase kStartCases[] = {
    {"NothingKnown", {}, 32, 100, std::nullopt, std::nullopt},
    {"KnownWithinTheDistanceBack", {{50, 40}}, 32, 70, Noted{50, 40}, std::nullopt},
    {"KnownAtTheWantedFrame", {{50, 40}}, 32, 50, Noted{50, 40}, std::nullopt},
    {"KnownBeyondTheDistanceBack", {{50, 40}}, 32, 82, std::nullopt, std::nullopt},
    {"OnlyPointsAfterTheFrame", {{50, 40}}, 32, 49, std::nullopt, std::nullopt},
    {"TheNearestOfSeveral", {{10, 5}, {40, 30}, {90, 80}}, 32, 60, Noted{40, 30}, std::nullopt},
    {"KeyframesFarApartWidenTheReach", {{0, -1}, {100, 90}}, 32, 160, Noted{100, 90}, std::nullopt},
    {"AFurtherDistanceBackWidensTheReach", {{50, 40}}, 128, 170, Noted{50, 40}, std::nullopt},
    // Keyframes every 10 pictures: a start 22 before the frame is tried when the known point
    // lies further back than that.
    {"CloseKeyframesTryANearerStart", {{10, 5}, {20, 15}, {30, 25}}, 32, 55, Noted{30, 25}, 33},
    {"CloseKeyframesNoNearerWithinTheirReach", {{10, 5}, {20, 15}, {30, 25}}, 32, 52, Noted{30, 25}, std::nullopt},
    {"EveryPictureAKeyframe", {{0, -1}, {1, 0}, {2, 1}}, 32, 20, Noted{2, 1}, 16},
};

class RestartStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(RestartStartTest, BeginsWhereEarlierRestartsShowAKeyframe) {
    const StartCase& c = GetParam();
    RestartPoints points;
    for (const Noted& n : c.noted) points.Note(n.point, n.after);
    points.KeepBack(c.back);
    const std::optional<RestartPoints::Start> known = points.KnownBefore(c.frame);
    ASSERT_EQ(known.has_value(), c.known.has_value());
    if (!known) return;
    EXPECT_EQ(known->point, c.known->point);
    EXPECT_EQ(known->after, c.known->after);
    EXPECT_EQ(points.NearerStart(c.frame, known->point), c.nearer);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestartStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RestartPointsTest, APointKeepsTheLatestStartThatReachedIt) {
    RestartPoints points;
    points.Note(50, 30);
    points.Note(50, 45);
    points.Note(50, 40);
    ASSERT_TRUE(points.KnownBefore(60).has_value());
    EXPECT_EQ(points.KnownBefore(60)->after, 45);
}

TEST(RestartPointsTest, ClearingForgetsThePointsButNotTheDistanceBack) {
    RestartPoints points;
    points.Note(50, 40);
    points.KeepBack(64);
    points.Clear();
    EXPECT_FALSE(points.KnownBefore(60).has_value());
    EXPECT_EQ(points.Back(), 64);
}

TEST(RestartPointsTest, AJumpForwardIsWorthARestartPastAKnownPointWellAhead) {
    RestartPoints points;
    // Nothing known: twice the distance back.
    EXPECT_EQ(points.ForwardJumpWorthARestart(250, 0), 2 * RestartPoints::kFirstBack);
    points.Note(200, 190);
    // A known point well ahead of the decoding position: any jump beyond it.
    EXPECT_EQ(points.ForwardJumpWorthARestart(250, 0), 50);
    // Decoding stands just before it: a restart would save too little.
    EXPECT_EQ(points.ForwardJumpWorthARestart(250, 190), 2 * RestartPoints::kFirstBack);
}

}  // namespace
