// Rigid bodies: movement in world units, teleports, moves, forces, settings, attachment.
#include "PhysicsFixture.h"

using namespace kelvane;
using namespace kelvane::test;

namespace {

using BodyTest = PhysicsFixture;

// Box2D moves a body at most 2 units per 0.02 s step: 100 units per second.
TEST_F(BodyTest, VelocityIsInWorldUnitsPerSecondUpToTheStepLimit) {
    struct Case {
        float speed, expectedAfterOneSecond;
    } cases[] = {{5, 5}, {90, 90}, {150, 100}};
    float y = 0;
    std::vector<GameObject*> movers;
    for (const Case& c : cases) {
        // The speed becomes part of the name: m5, m90 and m150.
        movers.push_back(Mover("m" + std::to_string(int(c.speed)), {0, y}, {c.speed, 0}, "Player"));
        // Lanes 5 apart keep the solid circles of radius 0.25 from touching, so no contact alters
        // a speed.
        y += 5;
    }
    // Fifty steps of 0.02 s are the one second the table is written for. At 150 a mover asks for 3
    // units a step and is held at 2, so it ends at 100; at 90 it needs 1.8 and is not held.
    Steps(50);
    for (size_t i = 0; i < movers.size(); ++i)
        EXPECT_NEAR(movers[i]->transform().position().x, cases[i].expectedAfterOneSecond, 0.05) << cases[i].speed;
}

TEST_F(BodyTest, MovingTheTransformTeleportsADynamicBody) {
    GameObject* m = Mover("m", {0, 0}, {1, 0});
    Steps(1);
    m->transform().SetPosition({20, 5, 3});
    Steps(1);
    auto* rb = m->GetComponent<Rigidbody2D>();
    // The step takes the new place first and then moves on with the kept velocity: 20 + 1 * 0.02 =
    // 20.02.
    EXPECT_NEAR(rb->position().x, 20.02f, 1e-4);
    EXPECT_NEAR(m->transform().position().y, 5, 1e-4);
    EXPECT_EQ(m->transform().position().z, 3);  // depth is the transform's own
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5);
}

TEST_F(BodyTest, MovePositionArrivesInOneStepAndKeepsTheVelocity) {
    GameObject* g = Object("k", {0, 0});
    auto* rb = g->AddComponent<Rigidbody2D>();
    rb->bodyType = RigidbodyType2D::Kinematic;
    g->AddComponent<BoxCollider2D>()->isTrigger = true;
    Steps(1);
    // A velocity is set so the test can tell a move that ends on its target from one that adds the
    // step's own 0.02 on top.
    rb->SetVelocity({1, 0});
    // A short move sweeps; one farther than a step can sweep (2 units) jumps.
    for (Vector2 target : {Vector2(1, 1), Vector2(10, 5)}) {
        // The first target is about 1.41 units from the start and the second about 9.85 from the
        // first, one on each side of the 2 unit limit.
        rb->MovePosition(target);
        EXPECT_EQ(rb->velocity(), Vector2(1, 0));
        Steps(1);
        EXPECT_NEAR(g->transform().position().x, target.x, 1e-4);
        EXPECT_NEAR(g->transform().position().y, target.y, 1e-4);
        EXPECT_EQ(rb->velocity(), Vector2(1, 0));
    }
    // The move is used up by its own step; this one follows the velocity again, from 10 to 10.02.
    Steps(1);
    EXPECT_NEAR(g->transform().position().x, 10.02f, 1e-4);
}

TEST_F(BodyTest, ForcesAndImpulsesUseTheBodyMass) {
    GameObject* a = Mover("a", {0, 0});
    GameObject* b = Mover("b", {0, 10});
    auto* ra = a->GetComponent<Rigidbody2D>();
    auto* rbb = b->GetComponent<Rigidbody2D>();
    ra->mass = 2;
    rbb->mass = 2;
    Steps(1);  // the mass applies at the step
    // An impulse changes the velocity by impulse over mass, 6 / 2 = 3, with no step in between.
    ra->AddForce({6, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(ra->velocity().x, 3, 1e-4);  // at once
    rbb->AddForce({100, 0});
    // A plain force waits for the next step, so nothing has changed yet.
    EXPECT_EQ(rbb->velocity().x, 0);
    Steps(1);
    EXPECT_NEAR(rbb->velocity().x, 1, 1e-4);  // 100 N over 0.02 s on 2 kg
    Steps(1);
    EXPECT_NEAR(rbb->velocity().x, 1, 1e-4);  // a force lasts one step
}

TEST_F(BodyTest, RotationIsWrittenBackUnlessFrozen) {
    // Built by hand because Mover freezes the rotation.
    GameObject* spin = Object("spin", {0, 0});
    auto* rs = spin->AddComponent<Rigidbody2D>();
    spin->AddComponent<BoxCollider2D>();
    rs->SetAngularVelocity(90);
    // Without drag, 90 degrees a second for 50 steps adds up to a quarter turn.
    rs->angularDrag = 0;
    GameObject* frozen = Mover("frozen", {5, 0});
    frozen->GetComponent<Rigidbody2D>()->SetAngularVelocity(90);
    Steps(50);
    EXPECT_NEAR(spin->transform().eulerAngles().z, 90, 0.5);
    EXPECT_EQ(frozen->transform().eulerAngles().z, 0);
}

TEST_F(BodyTest, NotSimulatedBodyStopsAndItsContactsEnd) {
    Tile("tile", {0, 0});
    // At 0.1 units a second the mover covers 0.002 a step and stays well inside the tile, so an
    // exit can come only from switching the simulation off.
    GameObject* m = Mover("m", {0, 0}, {0.1f, 0});
    auto* rb = m->GetComponent<Rigidbody2D>();
    Steps(2);
    ASSERT_EQ(Count("enter m:tile"), 1u);
    rb->simulated = false;
    Steps(5);
    EXPECT_EQ(Count("exit m:tile"), 1u);
    // Taken once the body has stopped, so the comparison after five more steps can be exact.
    float x = m->transform().position().x;
    Steps(5);
    EXPECT_EQ(m->transform().position().x, x);
    // The body's shapes leave the queries too. The Player mask keeps out the tile, which lies at
    // the same point on Ground.
    EXPECT_TRUE(world().OverlapPoint(m->transform().position().xy(), 1 << Layer("Player")).empty());
    // Switching back on inside the tile counts as a new overlap, hence a second enter.
    rb->simulated = true;
    Steps(2);
    EXPECT_EQ(Count("enter m:tile"), 2u);
}

TEST_F(BodyTest, CollidersAttachToTheNearestBodyWhateverTheOrder) {
    GameObject* g = Object("g", {0, 0});
    auto* box = g->AddComponent<BoxCollider2D>();  // before the body: static at first
    auto* rb = g->AddComponent<Rigidbody2D>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    // The static body the collider had on its own is gone once it joins rb, which leaves one.
    EXPECT_EQ(world().bodyCount(), 1);

    rb->SetEnabled(false);  // the collider stays, as a static one
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    EXPECT_EQ(world().OverlapPoint({0, 0}).size(), 1u);
    rb->SetEnabled(true);
    EXPECT_EQ(box->attachedRigidbody(), rb);

    // A collider moved under a body joins it at the next step.
    GameObject* loose = Object("loose", {3, 0});
    auto* c = loose->AddComponent<CircleCollider2D>();
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    loose->transform().SetParent(&g->transform());
    Steps(1);
    EXPECT_EQ(c->attachedRigidbody(), rb);
    rb->SetVelocity({10, 0});
    // Five steps at 10 units a second are 1 unit: the collider's object is carried from 3 to 4 as
    // a child.
    Steps(5);
    EXPECT_NEAR(loose->transform().position().x, 4, 1e-3);
    loose->transform().SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    EXPECT_EQ(world().bodyCount(), 2);  // g's body and loose's own static one

    // Many colliders on one body; removing one leaves the others in place.
    std::vector<BoxCollider2D*> parts;
    for (int i = 0; i < 4; ++i) {
        // Object takes a world position even with a parent, so the parts are laid out from g's
        // present x, 2 units apart.
        GameObject* p = Object("part" + std::to_string(i), {g->transform().position().x + 2.0f * float(i + 1), 0},
                               "Default", &g->transform());
        parts.push_back(p->AddComponent<BoxCollider2D>());
    }
    parts[1]->SetEnabled(false);
    rb->SetVelocity({0, 0});
    Steps(1);
    for (int i = 0; i < 4; ++i) {
        Vector2 at = parts[i]->transform().position().xy();
        // The disabled part answers no query and has no body, while its neighbours still do both.
        EXPECT_EQ(world().OverlapPoint(at).size(), i == 1 ? 0u : 1u) << i;
        EXPECT_EQ(parts[i]->attachedRigidbody(), i == 1 ? nullptr : rb) << i;
    }
}

TEST_F(BodyTest, ScaleChangesReshapeWithoutEndingContacts) {
    Tile("tile", {0, 0});
    GameObject* hero = Mover("hero", {0, 0});
    // Starts clear of the tile, which reaches only to x = 0.5 until it is scaled.
    Mover("far", {3, 0});
    Steps(2);
    ASSERT_EQ(Count("enter hero:tile"), 1u);
    // The hero sits on the tile's centre, so it overlaps at each of these scales; an exit here
    // would mean the reshaping itself had broken the contact.
    hero->transform().SetLocalScale({0.6f, 0.6f, 1});  // a hit punch, then back
    Steps(2);
    hero->transform().SetLocalScale({-1, 1, 1});
    Steps(2);
    EXPECT_EQ(Count("exit hero:tile"), 0u);
    EXPECT_EQ(Count("enter hero:tile"), 1u);

    GameObject* tile = engine.FindByName("tile");
    tile->transform().SetLocalScale({6, 1, 1});  // now reaches far
    Steps(2);
    EXPECT_EQ(Count("enter far:tile"), 1u);
    EXPECT_EQ(Count("exit hero:tile"), 0u);
    // A changed size is picked up the same way.
    tile->GetComponent<BoxCollider2D>()->size = {0.1f, 1};
    // The scale of 6 still applies: 0.1 * 6 is 0.6 wide, reaching x = 0.3. That lets go of far at
    // 3 and keeps the hero at 0.
    Steps(2);
    EXPECT_EQ(Count("exit far:tile"), 1u);
    EXPECT_EQ(Count("exit hero:tile"), 0u);
}

TEST_F(BodyTest, TriggerFlagChangesAtRuntime) {
    GameObject* wall = Object("wall", {2, 0}, "Border");
    auto* box = wall->AddComponent<BoxCollider2D>();
    box->isTrigger = true;
    GameObject* m = Mover("m", {0, 0}, {5, 0});
    // Thirty steps are 0.6 s, so 3 units at speed 5, enough to come out behind the wall's far face
    // at 2.5.
    Steps(30);
    EXPECT_GT(m->transform().position().x, 2.5f);  // passed through the trigger
    EXPECT_EQ(Count("enter m:wall"), 1u);
    m->transform().SetPosition({0, 0, 0});
    m->GetComponent<Rigidbody2D>()->SetVelocity({5, 0});
    // Only the field is written; the collider turns solid when the next step picks it up.
    box->isTrigger = false;
    Steps(30);
    // The wall's near face is at 1.5 and the circle's radius is 0.25, so its centre is held at
    // about 1.25.
    EXPECT_LT(m->transform().position().x, 1.5f);  // now it stops at the wall
    EXPECT_EQ(Count("collide m:wall"), 1u);
}

}  // namespace

namespace {

TEST_F(BodyTest, NonFiniteValuesFromGameCodeNeverReachTheWorld) {
    Tile("tile", {0, 0});
    GameObject* m = Mover("m", {0, 0}, {1, 0});
    auto* rb = m->GetComponent<Rigidbody2D>();
    Steps(1);
    // Bad values are dropped at the call: the velocity read back is still the one Mover set.
    rb->SetVelocity({NAN, 0});
    rb->AddForce({INFINITY, 0}, ForceMode2D::Impulse);
    rb->MovePosition({0, NAN});
    EXPECT_EQ(rb->velocity(), Vector2(1, 0));
    // This one goes in through the transform, so it is the step that has to keep it from the body.
    m->transform().SetPosition({NAN, 0, 0});
    Steps(2);
    EXPECT_TRUE(std::isfinite(rb->position().x));
    m->transform().SetPosition({0.5f, 0, 0});  // a sound value is taken again
    Steps(1);
    // Back in normal use, 0.5 plus one step at 1 unit a second; the query below shows that the
    // shape came along and not just the reported position.
    EXPECT_NEAR(rb->position().x, 0.52f, 1e-4);
    EXPECT_EQ(world().OverlapPoint({0.52f, 0}, 1 << Layer("Player")).size(), 1u);
}

}  // namespace
