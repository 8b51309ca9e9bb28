// Ray casts and overlap queries: layer masks, triggers, misses, zero-length rays, shapes.
#include "PhysicsFixture.h"

#include "platform/core/TemplateLibrary.h"

using namespace kelvane;
using namespace kelvane::test;

namespace {

struct QueryTest : PhysicsFixture {
    // A stage box of solid "Border" walls: inner faces at x = ±9.5 and y = ±7.5.
    void Walls() {
        // Each wall is 1 thick and centred on pos, which puts its inner face half a unit nearer
        // the middle: -10 + 0.5 = -9.5 on the left.
        auto wall = [&](const char* name, Vector2 pos, Vector2 size) {
            Object(name, pos, "Border")->AddComponent<BoxCollider2D>()->size = size;
        };
        wall("left", {-10, 0}, {1, 16});
        wall("right", {10, 0}, {1, 16});
        wall("down", {0, -8}, {20, 1});
        wall("up", {0, 8}, {20, 1});
        // The sizes were set after the colliders were added and no step has run, so without this
        // the queries would not see them.
        world().SyncTransforms();
    }
    // Masks have one bit for each layer, at the layer's number.
    int Border() const { return 1 << Layer("Border"); }
};

TEST_F(QueryTest, RaycastFindsTheNearestColliderOnTheMaskedLayers) {
    Walls();
    Tile("tile", {3, 0});
    world().SyncTransforms();  // sizes and trigger flags set after AddComponent
    struct Case {
        Vector2 dir;
        const char* wall;
        Vector2 point, normal;
    } cases[] = {
        {{0, -1}, "down", {0, -7.5f}, {0, 1}},
        {{0, 1}, "up", {0, 7.5f}, {0, -1}},
        {{-1, 0}, "left", {-9.5f, 0}, {1, 0}},
        {{1, 0}, "right", {9.5f, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        // The Border mask lets the ray to the right pass the tile at x = 3 and reach the wall.
        RaycastHit2D hit = world().Raycast({0, 0}, c.dir * 3.0f, 100, Border());  // length of dir is irrelevant
        ASSERT_TRUE(hit) << c.wall;
        EXPECT_EQ(hit.collider->gameObject().name(), c.wall);
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-4);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-4);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4);
        // One coordinate of each expected point is 0, so the size of their sum is the distance:
        // 7.5 for "down".
        EXPECT_NEAR(hit.distance, std::fabs(c.point.x + c.point.y), 1e-4);
        // The fraction is taken of the ray's full length, so 7.5 of 100 gives 0.075.
        EXPECT_NEAR(hit.fraction, hit.distance / 100, 1e-6);
    }
    // Without a mask the trigger tile is nearer; triggers can be left out of queries.
    EXPECT_EQ(world().Raycast({0, 0}, {1, 0}).collider->gameObject().name(), "tile");
    // The flag is read by the query itself, so it works without another sync, for rays and
    // overlaps alike.
    world().queriesHitTriggers = false;
    EXPECT_EQ(world().Raycast({0, 0}, {1, 0}).collider->gameObject().name(), "right");
    EXPECT_TRUE(world().OverlapPoint({3, 0}).empty());
}

TEST_F(QueryTest, AMissHasNoColliderAndTheZeroPoint) {
    Walls();
    // Bit 10 is the Border layer. The first ray stops at 5, short of the wall at 9.5; the second
    // has every layer but that one. A NaN origin also has to come back as an ordinary miss.
    struct Case {
        const char* what;
        Vector2 origin, dir;
        float distance;
        int mask;
    } cases[] = {
        {"too short", {0, 0}, {1, 0}, 5, 1 << 10},
        {"other layers", {0, 0}, {1, 0}, 100, ~(1 << 10)},
        {"outside the box, pointing away", {20, 0}, {1, 0}, 100, -1},
        {"zero direction in empty space", {0, 0}, {0, 0}, 100, -1},
        {"not a number", {NAN, 0}, {1, 0}, 100, -1},
    };
    for (const Case& c : cases) {
        RaycastHit2D hit = world().Raycast(c.origin, c.dir, c.distance, c.mask);
        EXPECT_FALSE(hit) << c.what;
        // A miss leaves the result at zero, so the collider, not the point, tells a miss from a
        // hit at the origin.
        EXPECT_EQ(hit.point, Vector2(0, 0)) << c.what;
        EXPECT_EQ(hit.distance, 0) << c.what;
    }
    // Outside a running engine the facade finds nothing.
    EXPECT_FALSE(Physics2D::Raycast({0, 0}, {1, 0}, 100, -1));
    // This point lies inside the right wall, so the empty answer comes from no engine running and
    // not from an empty place.
    EXPECT_TRUE(Physics2D::OverlapPoint({10, 0}).empty());
}

TEST_F(QueryTest, ZeroLengthRaysAndRaysStartingInsideReportTheCollidersAtTheOrigin) {
    Walls();
    GameObject* chest = Object("Chest(Clone)", {0, 0}, "Enemy");
    chest->AddComponent<CircleCollider2D>()->radius = 1;
    Tile("tile", {0, 0}, {4, 4});
    world().SyncTransforms();

    // A zero direction turns the ray into a point test. The chest reaches 1 and the tile 2 from
    // the middle, so both hold (0.5, 0), each at distance 0.
    std::vector<RaycastHit2D> here = world().RaycastAll({0.5f, 0}, {0, 0});
    ASSERT_EQ(here.size(), 2u);
    for (auto& h : here) EXPECT_EQ(h.distance, 0);
    EXPECT_EQ(world().OverlapPoint({0.5f, 0}).size(), 2u);
    EXPECT_EQ(world().OverlapPoint({1.5f, 0}).size(), 1u);  // the tile only

    // The ray starts in the middle of the right wall, and the hit is given at the start point
    // itself, not at a face.
    RaycastHit2D inside = world().Raycast({10, 0}, {1, 0}, 100, Border());
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside.collider->gameObject().name(), "right");
    EXPECT_EQ(inside.point, Vector2(10, 0));
    // With this off, the wall around the start is passed over, and nothing lies beyond it.
    world().queriesStartInColliders = false;
    EXPECT_FALSE(world().Raycast({10, 0}, {1, 0}, 100, Border()));
    // A zero-length ray still looks at its point.
    EXPECT_EQ(world().Raycast({10, 0}, {0, 0}, 100, Border()).collider->gameObject().name(), "right");
}

TEST_F(QueryTest, RaycastAllListsEachColliderOnceNearestFirst) {
    Walls();
    Object("cap", {4, 0}, "Enemy")->AddComponent<CapsuleCollider2D>()->size = {1, 3};
    Tile("tile", {2, 0});
    world().SyncTransforms();
    // The near faces are at 1.5, 3.5 and 9.5. The walls were made first and the tile last, so the
    // order can come only from the distance.
    std::vector<RaycastHit2D> hits = world().RaycastAll({0, 0}, {1, 0});
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.collider->gameObject().name());
    EXPECT_EQ(names, (std::vector<std::string>{"tile", "cap", "right"}));
    // Along the capsule's axis the ray crosses all three of its primitives: still one hit.
    hits = world().RaycastAll({4, -5}, {0, 1}, 100, 1 << Layer("Enemy"));
    ASSERT_EQ(hits.size(), 1u);
    // The ray comes from below and the capsule is 3 high, so the hit kept is the first entry, at
    // its lower end.
    EXPECT_NEAR(hits[0].point.y, -1.5f, 1e-3);
}

// Shapes follow size, offset, direction and the transform's scale (its sign mirrors the offset).
TEST_F(QueryTest, ShapesFollowTheirSettingsAndTheTransform) {
    struct Case {
        const char* what;
        // Adds the collider under test and may also change the object's transform.
        std::function<void(GameObject*)> make;
        std::vector<Vector2> inside, outside;  // relative to the object's position
    };
    std::vector<Case> cases = {
        {"box",
         [](GameObject* g) {
             g->AddComponent<BoxCollider2D>()->size = {2, 1};
         },
         {{0.95f, 0.45f}, {-0.95f, -0.45f}},
         {{1.05f, 0}, {0, 0.55f}}},
        {"box offset",
         [](GameObject* g) {
             // The box keeps its default size of 1, so the offset makes it cover x from 0.5 to
             // 1.5.
             auto* b = g->AddComponent<BoxCollider2D>();
             b->offset = {1, 0};
         },
         {{1.4f, 0}},
         {{-0.2f, 0}}},
        {"circle",
         [](GameObject* g) { g->AddComponent<CircleCollider2D>()->radius = 1; },
         {{0.7f, 0.7f}},
         {{0.75f, 0.75f}}},
        {"capsule vertical",
         [](GameObject* g) {
             // The radius is 0.5 and the round ends are centred at y = 1 and -1. The point (0.3,
             // 1.3) is 0.42 from the upper centre and inside; (0.45, 1.45) is 0.64 away and
             // outside, though a box of this size would hold it.
             g->AddComponent<CapsuleCollider2D>()->size = {1, 3};
         },
         {{0, 1.45f}, {0.45f, 0}, {0.3f, 1.3f}},
         {{0.45f, 1.45f}, {0.55f, 0}, {0, 1.55f}}},
        {"capsule horizontal",
         [](GameObject* g) {
             auto* c = g->AddComponent<CapsuleCollider2D>();
             c->size = {3, 1};
             // Now the length runs along x, so the round ends sit at x = 1 and -1.
             c->direction = CapsuleDirection2D::Horizontal;
         },
         {{1.45f, 0}, {0, 0.45f}},
         {{1.45f, 0.45f}, {0, 0.55f}}},
        {"capsule shorter than wide",
         [](GameObject* g) {
             // A capsule is never shorter than its width: this one becomes a circle of radius 1.
             // So (0, 0.95) is inside although half the given height is 0.5, and (0.75, 0.75),
             // 1.06 from the centre, is not.
             g->AddComponent<CapsuleCollider2D>()->size = {2, 1};
         },
         {{0, 0.95f}, {0.95f, 0}},
         {{0.75f, 0.75f}}},
        {"scaled",
         [](GameObject* g) {
             // The default box of 1 by 1 grows to 2 by 3, so its edges are at 1 and 1.5.
             g->transform().SetLocalScale({2, 3, 1});
             g->AddComponent<BoxCollider2D>();
         },
         {{0.95f, 1.45f}},
         {{1.05f, 0}, {0, 1.55f}}},
        {"mirrored",
         [](GameObject* g) {
             // The negative scale carries the offset over to the other side, from x = 1 to x = -1.
             g->transform().SetLocalScale({-1, 1, 1});
             g->AddComponent<BoxCollider2D>()->offset = {1, 0};
         },
         {{-1, 0}},
         {{1, 0}}},
        {"rotated",
         [](GameObject* g) {
             // A quarter turn lays the long side along y, where it reaches 2.
             g->transform().SetEulerAngles({0, 0, 90});
             g->AddComponent<BoxCollider2D>()->size = {4, 1};
         },
         {{0, 1.9f}},
         {{1.9f, 0}}},
    };
    float x = 0;
    for (const Case& c : cases) {
        GameObject* g = Object(c.what, {x, 0}, "Enemy");
        c.make(g);
        // Wide gaps keep the shapes apart, so a point can fall only in the one it is meant for.
        x += 20;
    }
    // The step takes in the fields and scales that the make functions set after adding the
    // colliders.
    Steps(1);
    // The second pass goes through the cases in the same order, so x again gives each object's
    // place.
    x = 0;
    for (const Case& c : cases) {
        for (Vector2 p : c.inside)
            EXPECT_EQ(world().OverlapPoint({x + p.x, p.y}).size(), 1u) << c.what << " at " << p.x << "," << p.y;
        for (Vector2 p : c.outside)
            EXPECT_TRUE(world().OverlapPoint({x + p.x, p.y}).empty()) << c.what << " at " << p.x << "," << p.y;
        x += 20;
    }
}

TEST_F(QueryTest, OverlapCircleRespectsTheMaskAndListsEachColliderOnce) {
    Object("cap", {0, 0}, "Enemy")->AddComponent<CapsuleCollider2D>()->size = {1, 3};
    Tile("tile", {1.5f, 0});
    Tile("far", {5, 0});
    // It lies across the capsule and would raise the first count to three if inactive objects were
    // still found.
    GameObject* hidden = Tile("hidden", {0, 0});
    hidden->SetActive(false);
    world().SyncTransforms();
    // The circle covers x from 0.3 to 1.3, which touches the capsule ending at 0.5 and the tile
    // starting at 1.
    EXPECT_EQ(world().OverlapCircle({0.8f, 0}, 0.5f).size(), 2u);
    // Large enough to cover all the capsule's primitives, which still have to give a single entry.
    std::vector<Collider2D*> enemies = world().OverlapCircle({0, 0}, 2, 1 << Layer("Enemy"));
    ASSERT_EQ(enemies.size(), 1u);
    EXPECT_EQ(enemies[0]->gameObject().name(), "cap");
    // This circle spans 2.7 to 3.7, between the first tile's end at 2 and the far one's start at
    // 4.5.
    EXPECT_TRUE(world().OverlapCircle({3.2f, 0}, 0.5f).empty());
}

TEST_F(QueryTest, TheFacadeAndLayerMasksUseTheRunningEngine) {
    Walls();
    // The static calls take no engine; inside Run they work on this one.
    engine.Run([&] {
        EXPECT_EQ(LayerMask::GetMask({"Border"}), 1 << 10);
        // A name that is no layer adds no bit and does not spoil the others.
        EXPECT_EQ(LayerMask::GetMask({"Player", "Enemy", "NoSuchLayer"}), (1 << 8) | (1 << 9));
        RaycastHit2D hit = Physics2D::Raycast({0, 0}, {0, -1}, 100, LayerMask::GetMask({"Border"}));
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.transform()->gameObject().name(), "down");
        EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(Layer("Ground"), Layer("Ground")));
        Physics2D::IgnoreLayerCollision(Layer("Player"), Layer("Player"));
    });
    // Read from the world directly, after Run: the change made through the facade is in this
    // engine's own matrix and stays.
    EXPECT_TRUE(world().GetIgnoreLayerCollision(Layer("Player"), Layer("Player")));
}

TEST_F(QueryTest, QueriesSeeMovedTransformsAfterASyncOrAStep) {
    GameObject* box = Object("box", {0, 0}, "Enemy");
    box->AddComponent<BoxCollider2D>();
    box->transform().SetPosition({5, 0, 0});
    EXPECT_EQ(world().OverlapPoint({5, 0}).size(), 0u);  // as of the last step
    // From here a query brings moved transforms in by itself before it looks.
    world().autoSyncTransforms = true;
    EXPECT_EQ(world().OverlapPoint({5, 0}).size(), 1u);
    box->transform().SetPosition({9, 0, 0});
    // Switched off before any query could sync the second move, so it is the step that brings it
    // in.
    world().autoSyncTransforms = false;
    Steps(1);
    EXPECT_EQ(world().OverlapPoint({9, 0}).size(), 1u);
}

TEST_F(QueryTest, TemplatesSetTheComponentFields) {
    // Vectors are written as arrays and the enum values by name. Three colliders share the object,
    // so the test can also see which of them reach the world.
    engine.templates().Add("Shot", nlohmann::json::parse(R"({
        "name": "Shot", "layer": "Attack",
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Kinematic", "mass": 2, "drag": 0.5, "freezeRotation": true},
            {"type": "BoxCollider2D", "isTrigger": true, "size": [2, 3], "offset": [1, 0]},
            {"type": "CapsuleCollider2D", "size": [1, 4], "direction": "Horizontal", "enabled": false},
            {"type": "CircleCollider2D", "radius": 0.75}
        ]})"));
    GameObject* g = engine.Instantiate("Shot", {10, 0, 0});
    ASSERT_NE(g, nullptr);
    auto* rb = g->GetComponent<Rigidbody2D>();
    auto* box = g->GetComponent<BoxCollider2D>();
    auto* cap = g->GetComponent<CapsuleCollider2D>();
    EXPECT_EQ(rb->bodyType, RigidbodyType2D::Kinematic);
    EXPECT_EQ(rb->mass, 2);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_TRUE(rb->freezeRotation);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, Vector2(2, 3));
    EXPECT_EQ(box->offset, Vector2(1, 0));
    EXPECT_EQ(cap->direction, CapsuleDirection2D::Horizontal);
    // A component disabled in the template keeps its settings but puts no shape into the world.
    EXPECT_FALSE(cap->inWorld());
    EXPECT_EQ(g->GetComponent<CircleCollider2D>()->radius, 0.75f);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // In the world at the instantiated place at once.
    std::vector<Collider2D*> at = world().OverlapPoint({11.9f, 1.4f});
    // The offset puts the box from x = 10 to 12 and y = -1.5 to 1.5, so the point is just inside a
    // corner, out of reach of the circle of 0.75 around x = 10. No step has run since the object
    // was made.
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], box);
}

}  // namespace
