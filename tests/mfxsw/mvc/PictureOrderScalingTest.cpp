#include "PictureOrderScaling.h"

#include <gtest/gtest.h>

namespace mfxsw {
namespace {

// The rewrite doubles counts: most distances scale the same, clipped ones do not.
TEST(PictureOrderScaling, DoublingKeepsShortDistancesAndChangesClippedOnes) {
    struct Case {
        int64_t current, poc0, poc1;
        bool same;
    } cases[] = {
        {2, 0, 4, true},     {4, 0, 6, true},    {6, 0, 14, true},  {1, 0, 3, true},
        {3, 1, 1, true},     // both references share a count: no scaling either way
        {2, 0, 100, false},  // 200 clips to 127
        {70, 0, 100, false}, // 142 clips to 127
    };
    for (const Case& c : cases) {
        const auto doubled = [](int64_t poc) { return 2 * poc + 2; };
        EXPECT_EQ(PictureOrderScaling::Of(c.current, c.poc0, c.poc1) ==
                      PictureOrderScaling::Of(doubled(c.current), doubled(c.poc0), doubled(c.poc1)),
                  c.same)
            << c.current << " " << c.poc0 << " " << c.poc1;
    }
    EXPECT_TRUE(PictureOrderScaling::Of(3, 1, 1).sameOrder);
    EXPECT_EQ(PictureOrderScaling::Of(2, 0, 4).distScaleFactor, 128);  // half way: 256 / 2
}

}  // namespace
}  // namespace mfxsw
