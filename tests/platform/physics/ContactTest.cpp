// Contact reporting: once per overlap, both sides, enabling and disabling, layers, body owners,
// destruction while touching, and separate engines.
#include "PhysicsFixture.h"

using namespace kelvane;
using namespace kelvane::test;

namespace {

using ContactTest = PhysicsFixture;

TEST_F(ContactTest, TriggerEnterAndExitFireOncePerOverlapOnBothSides) {
    Tile("tile", {0, 0});
    // The tile reaches 0.5 and the circle 0.25, so they overlap while the hero is between x =
    // -0.75 and 0.75. Sixty steps at 5 units a second take it from -3 to 3.
    GameObject* m = Mover("hero", {-3, 0}, {5, 0});
    Steps(60);  // crosses the tile in 0.3 s of the 1.2 s
    EXPECT_EQ(Count("enter tile:hero"), 1u);
    EXPECT_EQ(Count("enter hero:tile"), 1u);
    EXPECT_EQ(Count("exit tile:hero"), 1u);
    EXPECT_EQ(Count("exit hero:tile"), 1u);
    EXPECT_LT(IndexOf("enter tile:hero"), IndexOf("exit tile:hero"));
    // One trigger is enough to make the pair a trigger pair: the hero's circle is solid, yet no
    // collision hook runs.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](auto& s) { return s.starts_with("collide"); }));
    EXPECT_NEAR(m->transform().position().x, 3, 0.01);  // the body wrote its pose back

    m->GetComponent<Rigidbody2D>()->SetVelocity({-5, 0});  // a second crossing is a second overlap
    Steps(60);
    EXPECT_EQ(Count("enter tile:hero"), 2u);
    EXPECT_EQ(Count("exit hero:tile"), 2u);
}

TEST_F(ContactTest, DisabledColliderGivesNothingAndEnablingWhileOverlappingGivesOneEnter) {
    GameObject* tile = Tile("tile", {0, 0});
    auto* col = tile->GetComponent<BoxCollider2D>();
    col->SetEnabled(false);
    Mover("hero", {0, 0});
    Steps(5);
    EXPECT_TRUE(log.empty());

    col->SetEnabled(true);
    Steps(5);
    // Comparing the whole log also fixes the order, the tile's hook before the hero's, and rules
    // out repeats over the five steps.
    EXPECT_EQ(log, (std::vector<std::string>{"enter tile:hero", "enter hero:tile"}));

    // Disabling reports the end to both (the tile's object is still active).
    log.clear();
    col->SetEnabled(false);
    Steps(1);
    EXPECT_EQ(Count("exit hero:tile"), 1u);
    EXPECT_EQ(Count("exit tile:hero"), 1u);

    // Disabling and re-enabling between two steps is one new overlap.
    col->SetEnabled(true);
    // This step brings the overlap back, and clearing the log after it leaves only what the quick
    // off and on below produces.
    Steps(1);
    log.clear();
    col->SetEnabled(false);
    col->SetEnabled(true);
    // The collider is enabled again before a step could see it off, but the old contact still ends
    // and a new one begins.
    Steps(3);
    EXPECT_EQ(Count("exit hero:tile"), 1u);
    EXPECT_EQ(Count("enter hero:tile"), 1u);

    // Deactivating the object removes its collider too; its own behaviours hear nothing meanwhile.
    log.clear();
    tile->SetActive(false);
    Steps(2);
    // Unlike a disabled collider, an inactive object hears no exit itself; only the hero is told.
    EXPECT_EQ(log, (std::vector<std::string>{"exit hero:tile"}));
    tile->SetActive(true);
    Steps(2);
    EXPECT_EQ(Count("enter hero:tile"), 1u);
    EXPECT_EQ(Count("enter tile:hero"), 1u);
}

TEST_F(ContactTest, SolidCollidersReportCollisionEnterAndDoNotPassThrough) {
    // The centres start 4 apart and close at 8 units a second. The circles meet at a distance of
    // 0.5, after about 0.44 s, so the 50 steps leave time for the impact and what follows.
    GameObject* a = Mover("a", {-2, 0}, {4, 0});
    GameObject* b = Mover("b", {2, 0}, {-4, 0});
    Steps(50);
    EXPECT_EQ(Count("collide a:b"), 1u);
    EXPECT_EQ(Count("collide b:a"), 1u);
    // A pair of solid colliders goes to the collision hook and not to the trigger one.
    EXPECT_EQ(Count("enter a:b"), 0u);
    // Had they passed through each other, their order along x would be reversed.
    EXPECT_LT(a->transform().position().x, b->transform().position().x);
}

// Every pair the matrix ignores never touches; the others do.
TEST_F(ContactTest, LayerMatrixFromDataDecidesWhichPairsTouch) {
    struct Case {
        const char* mover;
        const char* tile;
        bool touches;
    } cases[] = {
        {"Player", "Ground", true},       {"Enemy", "Ground", true},       {"Attack", "Ground", false},
        {"EnemyAttack", "Ground", false}, {"Player", "EnemyAttack", true}, {"Enemy", "EnemyAttack", false},
        {"Enemy", "Attack", true},        {"Attack", "Attack", false},     {"Player", "Item", true},
        {"Item", "Item", false},          {"Enemy", "Item", false},        {"Attack", "Border", false},
    };
    float x = 0;
    for (const Case& c : cases) {
        // Both layers go into both names, so each case has log entries of its own even where a
        // layer is used several times.
        std::string tile = std::string("t.") + c.mover + "." + c.tile;
        std::string mover = std::string("m.") + c.mover + "." + c.tile;
        Tile(tile, {x, 0}, {1, 1}, c.tile);
        Mover(mover, {x, 0}, {}, c.mover);
        // Ten units between cases let an object meet only its own partner.
        x += 10;
    }
    Steps(3);
    for (const Case& c : cases) {
        // Each log entry puts the object that heard the hook first, so this is the tile's side,
        // such as "enter t.Player.Ground:m.Player.Ground".
        std::string entry = std::string("enter t.") + c.mover + "." + c.tile + ":m." + c.mover + "." + c.tile;
        EXPECT_EQ(Count(entry), c.touches ? 1u : 0u) << entry;
    }
}

TEST_F(ContactTest, MatrixAndLayerChangesAtRuntimeEndAndStartContacts) {
    Tile("tile", {0, 0});
    GameObject* hero = Mover("hero", {0, 0});
    Steps(2);
    ASSERT_EQ(Count("enter hero:tile"), 1u);

    // Neither object moves in this test, so each exit and enter comes from the filter change
    // alone.
    world().IgnoreLayerCollision(Layer("Player"), Layer("Ground"));
    Steps(2);
    EXPECT_EQ(Count("exit hero:tile"), 1u);
    // The last argument false lifts the ignoring, and the overlap that was there all along is
    // reported as new.
    world().IgnoreLayerCollision(Layer("Player"), Layer("Ground"), false);
    Steps(3);
    EXPECT_EQ(Count("enter hero:tile"), 2u);

    hero->SetLayer(Layer("Attack"));  // Attack never meets Ground
    Steps(2);
    EXPECT_EQ(Count("exit hero:tile"), 2u);
    hero->SetLayer(Layer("Player"));
    Steps(3);
    EXPECT_EQ(Count("enter hero:tile"), 3u);
}

TEST_F(ContactTest, ChildColliderContactReachesTheBodyOwner) {
    GameObject* hero = Object("hero", {0, 0}, "Player");
    auto* rb = hero->AddComponent<Rigidbody2D>();
    // The child has a collider but no body of its own, so it attaches to the one on its parent.
    GameObject* hit = Object("hitbox", {3, 0}, "Attack", &hero->transform());
    auto* box = hit->AddComponent<BoxCollider2D>();
    box->isTrigger = true;
    Object("enemy", {6, 0}, "Enemy")->AddComponent<CircleCollider2D>()->radius = 0.5f;
    EXPECT_EQ(box->attachedRigidbody(), rb);

    rb->SetVelocity({25, 0});  // the hitbox, 3 ahead of the body, reaches the enemy; the body never does
    // At 25 units a second a step covers 0.5, so seven steps make 3.5. The hitbox reaches 0.5 and
    // the enemy 0.5, so they touch once the hitbox nears x = 5, and at 6.5 they still overlap.
    Steps(7);
    EXPECT_EQ(Count("enter enemy:hitbox"), 1u);
    EXPECT_EQ(Count("enter hitbox:enemy"), 1u);
    // The hero has no collider, yet it hears the contact because the hitbox belongs to its body.
    // The enemy is told of the hitbox, not of the hero.
    EXPECT_EQ(Count("enter hero:enemy"), 1u);
    EXPECT_NEAR(hero->transform().position().x, 3.5, 0.01);
    EXPECT_NEAR(hit->transform().position().x, 6.5, 0.01);  // the child moves with the body
}

TEST_F(ContactTest, ObjectsMovedByTheirTransformTrigger) {
    // A kinematic trigger teleported onto a resting dynamic body, and a collider without a body
    // teleported the same way.
    GameObject* target = Mover("target", {0, 0});
    GameObject* kin = Object("kin", {-10, 0}, "Attack");
    kin->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    kin->AddComponent<BoxCollider2D>()->isTrigger = true;
    GameObject* fixed = Tile("fixed", {10, 0}, {1, 1}, "Item");
    Steps(2);
    EXPECT_TRUE(log.empty());

    kin->transform().SetPosition({0, 0, 0});
    fixed->transform().SetPosition({0.3f, 0, 0});
    // One step is enough both to take in the moved transforms and to report the overlaps. The
    // fixed tile at 0.3 is well within the 0.75 at which it meets the target.
    Steps(1);
    EXPECT_EQ(Count("enter target:kin"), 1u);
    EXPECT_EQ(Count("enter kin:target"), 1u);
    EXPECT_EQ(Count("enter target:fixed"), 1u);
    EXPECT_EQ(target->transform().position().xy(), Vector2(0, 0));  // triggers push nothing

    kin->transform().SetPosition({-10, 0, 0});
    Steps(1);
    EXPECT_EQ(Count("exit target:kin"), 1u);
}

TEST_F(ContactTest, DestroyingObjectsWhileTouchingIsSafe) {
    // One handler destroys both sides at once; another object is destroyed while overlapping.
    struct DestroyOnEnter : Behaviour {
        void OnTriggerEnter2D(Collider2D& other) override {
            // Both objects are destroyed from inside the hook, while the contact between them is
            // still being reported.
            engine().Destroy(&other.gameObject());
            engine().Destroy(&gameObject());
        }
    };
    GameObject* bomb = Tile("bomb", {0, 0}, {1, 1}, "Item");
    bomb->AddComponent<DestroyOnEnter>();
    // The ids are kept because the pointers must not be used after the objects are destroyed;
    // looking an id up then gives null.
    ObjectId bombId = bomb->id();
    GameObject* a = Mover("a", {0, 0});
    GameObject* b = Mover("b", {5, 0});
    GameObject* tile = Tile("tile", {5, 0});
    ObjectId aId = a->id(), tileId = tile->id();
    Steps(2);
    EXPECT_EQ(engine.FindObject(bombId), nullptr);
    EXPECT_EQ(engine.FindObject(aId), nullptr);
    ASSERT_EQ(Count("enter b:tile"), 1u);

    engine.Destroy(tile);
    Steps(3);
    EXPECT_EQ(engine.FindObject(tileId), nullptr);
    EXPECT_EQ(Count("exit b:tile"), 0u);  // the other side is gone: nothing to report
    // No pair or collider of a destroyed object may linger in the world: bomb, a and tile are all
    // gone from the counts.
    EXPECT_EQ(world().touchingPairCount(), 0);
    EXPECT_EQ(world().colliderCount(), 1);  // only b's collider is left
    EXPECT_NE(b->GetComponent<Rigidbody2D>(), nullptr);
}

TEST_F(ContactTest, HandlersMayDisableTheOtherColliderAndHearItsExit) {
    struct Consume : Behaviour {
        // Only the collider is switched off and its object lives on, so the hero is still told of
        // the exit, unlike after a destroy.
        void OnTriggerEnter2D(Collider2D& other) override { other.SetEnabled(false); }
    };
    GameObject* heal = Tile("heal", {0, 0}, {1, 1}, "Item");
    GameObject* hero = Mover("hero", {0, 0});
    hero->AddComponent<Consume>();
    Steps(3);
    EXPECT_EQ(Count("enter hero:heal"), 1u);
    EXPECT_EQ(Count("exit hero:heal"), 1u);
    EXPECT_FALSE(heal->GetComponent<BoxCollider2D>()->enabled());
}

TEST_F(ContactTest, TwoEnginesKeepSeparateWorlds) {
    Engine other;
    std::vector<std::string> otherLog;
    Tile("tile", {0, 0});
    // The fixture's builders work on its own engine, so the hero of the second one is put together
    // by hand, at the place where the first has its tile.
    GameObject* g = other.CreateGameObject("hero");
    g->SetLayer(other.NameToLayer("Player"));
    g->AddComponent<ContactLog>()->log = &otherLog;
    g->AddComponent<Rigidbody2D>();
    g->AddComponent<CircleCollider2D>();
    Steps(3);
    other.StepFrames(3);
    // In one world this Player and Ground pair would touch; two empty logs show that neither
    // engine sees the other's collider.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(otherLog.empty());
    EXPECT_EQ(world().colliderCount(), 1);
    EXPECT_EQ(other.Get<PhysicsWorld>().colliderCount(), 1);
    EXPECT_EQ(other.Get<PhysicsWorld>().OverlapPoint({0, 0}).size(), 1u);  // its own collider only
    EXPECT_EQ(other.Get<PhysicsWorld>().OverlapPoint({0, 0})[0]->gameObject().name(), "hero");

    // The layer matrix belongs to the world as well: a change in one leaves the other as it was.
    world().IgnoreLayerCollision(Layer("Player"), Layer("Enemy"));
    EXPECT_TRUE(world().GetIgnoreLayerCollision(Layer("Player"), Layer("Enemy")));
    EXPECT_FALSE(other.Get<PhysicsWorld>().GetIgnoreLayerCollision(Layer("Player"), Layer("Enemy")));
}

}  // namespace
