// Easing curves: exact end points, known midpoints, clamping, names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/tween/Ease.h"

using namespace kelvane;

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i < kEaseCount; ++i) {
        Ease e = Ease(i);
        SCOPED_TRACE(std::string(EaseName(e)));
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        // Outside the range the progress is clamped first.
        EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
        EXPECT_EQ(EaseValue(e, 2.0f), 1.0f);
        // Close to the ends the curve stays close to them (no jump at the last step).
        EXPECT_NEAR(EaseValue(e, 0.9999f), 1.0f, 0.02f);
        EXPECT_NEAR(EaseValue(e, 0.0001f), 0.0f, 0.02f);
        float mid = EaseValue(e, 0.5f);
        EXPECT_TRUE(std::isfinite(mid));
        EXPECT_EQ(EaseFromName(EaseName(e), Ease::Linear), e);
    }
}

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},   {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},  {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutQuad, 0.5f, 0.5f},
        {Ease::InOutSine, 0.5f, 0.5f},  {Ease::InOutCubic, 0.5f, 0.5f},     {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::OutSine, 0.5f, 0.7071f}, {Ease::OutBounce, 1 / 2.75f, 1.0f}, {Ease::InOutCirc, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-3f);
    }
    // Back curves overshoot: below 0 early for "in", above 1 late for "out".
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);
    EXPECT_EQ(EaseFromName("NoSuchEase"), Ease::OutQuad);
}
