// The closed-form trigger overlap must give Box2D's own answer wherever it answers at all.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/Box2DOverrides.h"

namespace kelvane::physics_detail {
namespace {

b2Transform At(float x, float y, float angle = 0) { return b2Transform(b2Vec2(x, y), b2Rot(angle)); }

// Sweeps shape b over a grid around shape a (a tile-sized box at an awkward position), densely
// near the tolerance, and checks every closed-form answer against GJK.
int SweepAgainstTile(const b2Shape& b, float angleB = 0) {
    b2PolygonShape tile;
    tile.SetAsBox(0.9f, 0.9f);
    const b2Transform xfA = At(3.7f, -12.3f);
    int answered = 0;
    for (int i = -120; i <= 120; ++i)
        for (int j = -120; j <= 120; ++j) {
            const b2Transform xfB = At(3.7f + float(i) * 0.0151f, -12.3f + float(j) * 0.0149f, angleB);
            const int fast = ClosedFormOverlap(&tile, &b, xfA, xfB);
            const int swapped = ClosedFormOverlap(&b, &tile, xfB, xfA);
            EXPECT_EQ(fast, swapped);
            if (fast < 0) continue;
            ++answered;
            EXPECT_EQ(fast == 1, GjkOverlap(&tile, 0, &b, 0, xfA, xfB)) << i << "," << j;
        }
    return answered;
}

TEST(OverlapTest, CircleAgainstBoxMatchesBox2D) {
    b2CircleShape circle;
    circle.m_radius = 0.35f;
    circle.m_p.Set(0.1f, -0.2f);
    EXPECT_GT(SweepAgainstTile(circle), 50000);
    // A rotated body's circle is still a circle.
    EXPECT_GT(SweepAgainstTile(circle, 0.7f), 50000);
}

TEST(OverlapTest, BoxAgainstBoxMatchesBox2D) {
    b2PolygonShape box;
    box.SetAsBox(0.2f, 0.45f, b2Vec2(0.05f, 0.1f), 0);
    EXPECT_GT(SweepAgainstTile(box), 50000);
}

TEST(OverlapTest, LeavesOtherShapesToBox2D) {
    b2PolygonShape tile, rotated, triangle;
    tile.SetAsBox(0.9f, 0.9f);
    rotated.SetAsBox(0.2f, 0.4f, b2Vec2(0, 0), 0.3f);
    b2Vec2 corners[3] = {{0, 0}, {1, 0}, {0, 1}};
    triangle.Set(corners, 3);
    b2CircleShape circle;
    circle.m_radius = 0.3f;
    EXPECT_EQ(ClosedFormOverlap(&tile, &rotated, At(0, 0), At(0.5f, 0)), -1);
    EXPECT_EQ(ClosedFormOverlap(&tile, &triangle, At(0, 0), At(0.5f, 0)), -1);
    // The tile's own body turned.
    EXPECT_EQ(ClosedFormOverlap(&tile, &circle, At(0, 0, 0.1f), At(0.5f, 0)), -1);
    // Right at the tolerance: Box2D decides.
    EXPECT_EQ(ClosedFormOverlap(&tile, &circle, At(0, 0), At(0.9f + b2_polygonRadius + 0.3f, 0)), -1);
}

TEST(OverlapTest, EngineStepScopeNests) {
    EXPECT_FALSE(InEngineStep());
    {
        EngineStepScope outer;
        EngineStepScope inner;
        EXPECT_TRUE(InEngineStep());
    }
    EXPECT_FALSE(InEngineStep());
    b2Timer timer;
    EXPECT_GE(timer.GetMilliseconds(), 0.0f);
}

}  // namespace
}  // namespace kelvane::physics_detail
