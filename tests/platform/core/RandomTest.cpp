// The engine's seeded random source.
#include <gtest/gtest.h>

#include "platform/core/Random.h"

using namespace kelvane;

// Draws from two generators with the same seed in lockstep, checking that they agree and that
// values stay within their bounds.
TEST(RandomTest, RangesAndSeeds) {
    Random r(7), same(7);
    bool sawTopInt = false, sawBottomInt = false;
    for (int i = 0; i < 2000; ++i) {
        int v = r.Range(0, 3);
        EXPECT_EQ(v, same.Range(0, 3));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);  // the top is excluded
        sawTopInt |= v == 2;
        sawBottomInt |= v == 0;
        float f = r.Range(-1.0f, 1.0f);
        // The twin has to make each draw as well; skipping one would shift its sequence and break
        // the next integer comparison.
        same.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        Vector3 p = r.InsideUnitSphere();
        same.InsideUnitSphere();
        ASSERT_LE(p.sqrMagnitude(), 1.0f);
    }
    EXPECT_TRUE(sawTopInt && sawBottomInt);
    EXPECT_EQ(r.Range(5, 5), 5);  // empty range gives its bottom
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
}
