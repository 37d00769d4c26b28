// Positions at the profile's rate against frames at the clip's: equal rates frame for frame,
// other rates by the time each position starts, no drift over a long clip, the ends held.

#include <gtest/gtest.h>

#include <vector>

#include "mlt/PositionMap.h"

namespace {

using qivo_mlt::FrameRate;
using qivo_mlt::PositionMap;

struct MapCase {
    const char* name;
    FrameRate profile, clip;
    int clipFrames;
    std::vector<std::pair<long, int>> frames;  // position, clip frame
    long length;
};

const MapCase kCases[] = {
    {"SameRate", {25, 1}, {25, 1}, 36, {{0, 0}, {1, 1}, {35, 35}}, 36},
    {"SameRateWrittenOtherwise", {50, 2}, {25, 1}, 36, {{0, 0}, {17, 17}, {35, 35}}, 36},
    {"NtscOverAnHour", {30000, 1001}, {30000, 1001}, 107892, {{107891, 107891}, {54000, 54000}}, 107892},
    {"ProfileTwiceAsFast", {50, 1}, {25, 1}, 36, {{0, 0}, {1, 0}, {2, 1}, {71, 35}}, 72},
    {"ProfileSlower", {25, 1}, {50, 1}, 36, {{0, 0}, {1, 2}, {17, 34}}, 18},
    // 36 frames at 25 last 1.44 s, which 30000/1001 positions start within: 43.2, so 44.
    {"ProfileNtscOverPal", {30000, 1001}, {25, 1}, 36, {{0, 0}, {6, 5}, {42, 35}, {43, 35}}, 44},
    {"ProfileThirtyOverNtsc", {30, 1}, {30000, 1001}, 3000, {{2997, 2994}, {3000, 2997}}, 3003},
    {"HeldAtTheEnds", {25, 1}, {25, 1}, 36, {{-5, 0}, {36, 35}, {1000000, 35}}, 36},
};

class PositionMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(PositionMapTest, MapsPositionsToClipFrames) {
    const MapCase& c = GetParam();
    const PositionMap map(c.profile, c.clip, c.clipFrames);
    for (const auto& [position, frame] : c.frames) EXPECT_EQ(map.ClipFrame(position), frame) << "position " << position;
    EXPECT_EQ(map.Length(), c.length);
}

INSTANTIATE_TEST_SUITE_P(Rates, PositionMapTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
