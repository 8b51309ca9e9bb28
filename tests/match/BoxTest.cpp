// The world pickups the master client's character drops: the 15 s cycle, its stages and its
// master check, the box's place and the chest that never stacks on the centre.
#include <cmath>

#include "match/AbilityTestFixture.h"

namespace kelvane::testing {
namespace {

// A cycle may bring either kind of pickup, so the timing tests count them together.
int Pickups(PlayerCluster& c, int i) { return CountOf(c, i, "Box") + CountOf(c, i, "Chest"); }

// Each client has its own manager and its own world, so each gets its own centre object. The
// manager keeps only the address of the transform, so the object has to stay alive for as long as
// chests may be dropped.
void SetCentre(AbilityRoom& r, Vector3 at) {
    for (int i = 0; i < r.c.cluster.size(); ++i) {
        GameObject* centre = r.engine(i).CreateGameObject("Center");
        centre->transform().SetPosition(at);
        r.c.managers[size_t(i)]->centerPoint = &centre->transform();
    }
}

TEST(Boxes, TheMastersCharacterDropsPickupsOnlyEveryFifteenSecondsAndOnlyOnStages) {
    AbilityRoom r({0, 0}, {{0, 0, 0}, {4, 0, 0}});
    SetCentre(r, {0, 3, 0});
    r.c.cluster.StepSeconds(14.5);
    EXPECT_EQ(Pickups(r.c, 0), 0) << "nothing before the first 15 s";
    // Over the next cycles pickups appear, always a whole number of cycles apart.
    std::vector<double> drops;
    // Only a change in the count marks a drop, so the last count is carried from sample to sample.
    int seen = 0;
    // Sampling every quarter second fixes a drop only to within 0.25 s, which is why the
    // comparison below allows 0.3 s. Two drops 30 s apart may be seen 30.25 s apart: 2.017 cycles,
    // inside the tolerance of 0.02.
    for (double t = 14.5; t < 200; t += 0.25) {
        r.c.cluster.StepSeconds(0.25);
        if (Pickups(r.c, 0) != seen) drops.push_back(t);
        seen = Pickups(r.c, 0);
    }
    // The first drop is the reference for the others, so at least two are needed before the
    // spacing says anything.
    ASSERT_GE(drops.size(), 2u);
    for (double d : drops) {
        const double cycles = (d - drops[0]) / 15.0;
        EXPECT_NEAR(cycles, std::round(cycles), 0.3 / 15.0) << d;
    }
    r.c.cluster.StepFrames(2);
    EXPECT_EQ(Pickups(r.c, 1), Pickups(r.c, 0)) << "every client sees them";
    for (GameObject* b : ObjectsOf(r.c, 0, "Box")) {
        EXPECT_TRUE(b->GetComponent<NetworkIdentity>()->isRoomObject());
        Vector3 p = b->transform().position();
        // A box keeps one unit away from the walls, which leaves x from -9 to 9 and y from -5 to
        // 5.
        EXPECT_TRUE(p.x >= kStageLeft + 1 && p.x <= kStageRight - 1 && p.y >= kStageDown + 1 && p.y <= kStageUp - 1);
    }

    AbilityRoom tutorial({0}, {{0, 0, 0}}, {}, "Tutorial");
    // The tutorial gets a centre as well, so a missing centre cannot be the reason that no chest
    // comes.
    SetCentre(tutorial, {0, 3, 0});
    tutorial.c.cluster.StepSeconds(200);
    EXPECT_EQ(Pickups(tutorial.c, 0), 0) << "no pickups in the tutorial";
}

TEST(Boxes, AnOldMasterStopsDroppingAndTheNewMastersCharacterDoesNotStart) {
    AbilityRoom r({0, 0}, {{0, 0, 0}, {4, 0, 0}});
    SetCentre(r, {0, 3, 0});
    // The role changes hands before the first 15 s are over, so no pickup can be left over from
    // the time when client 0 was still master. Zero on both sides then covers the old master and
    // the new one.
    ASSERT_TRUE(r.c.client(0).SetMasterClient(r.c.client(1).LocalActor()));
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return r.c.client(1).IsMasterClient(); }, 1));
    r.c.cluster.StepSeconds(200);
    EXPECT_EQ(Pickups(r.c, 0), 0);
    EXPECT_EQ(Pickups(r.c, 1), 0);
}

TEST(Boxes, ABoxAppearsInsideTheBordersWithItsEffect) {
    AbilityRoom r({0, 0}, {{0, 0, 0}, {4, 0, 0}});
    Player* p = r.Mine(0);
    // Calling the drop directly skips the cycle. Ten boxes give ten positions to hold against the
    // borders.
    for (int i = 0; i < 10; ++i) r.On(0, [&] { p->CreateBox(); });
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return CountOf(r.c, 1, "Box") == 10; }, 1));
    std::vector<GameObject*> boxes = ObjectsOf(r.c, 1, "Box");
    ASSERT_EQ(boxes.size(), 10u);
    // The pool has 20 copies of this effect, so ten boxes can each show their own.
    std::vector<GameObject*> appear = ShownEffects(r.engine(0), "AppearBox");
    ASSERT_EQ(appear.size(), 10u);
    for (GameObject* b : boxes) {
        EXPECT_TRUE(b->GetComponent<NetworkIdentity>()->isRoomObject());
        Vector3 at = b->transform().position();
        EXPECT_TRUE(at.x >= kStageLeft + 1 && at.x <= kStageRight - 1 && at.y >= kStageDown + 1 && at.y <= kStageUp - 1)
            << at.x << "," << at.y;
    }
    // The effect is turned by -90 degrees about x. Adding 360 before taking the remainder gives
    // 270 whether the angle is reported as -90 or as 270.
    EXPECT_NEAR(std::fmod(appear[0]->transform().eulerAngles().x + 360, 360), 270, 1e-3f);
}

TEST(Boxes, AChestIsNeverStackedOnTheCentre) {
    AbilityRoom r({0, 0}, {{0, 0, 0}, {4, 0, 0}});
    SetCentre(r, {0, 3, 0});
    Player* p = r.Mine(0);
    r.On(0, [&] { p->CreateChest(); });
    // Client 1 learns of the chest over the network, so its copy is waited for; client 0 made the
    // chest and has it by then.
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return CountOf(r.c, 1, "Chest") == 1; }, 1));
    ASSERT_EQ(CountOf(r.c, 0, "Chest"), 1);
    EXPECT_EQ(ObjectsOf(r.c, 1, "Chest")[0]->transform().position(), Vector3(0, 3, 0));
    EXPECT_TRUE(ObjectsOf(r.c, 0, "Chest")[0]->GetComponent<NetworkIdentity>()->isRoomObject());
    // The centre is taken, so these calls must do nothing at all: no second chest, and no second
    // effect either.
    for (int i = 0; i < 3; ++i) {
        r.On(0, [&] { p->CreateChest(); });
        r.c.cluster.StepFrames(2);
    }
    EXPECT_EQ(CountOf(r.c, 0, "Chest"), 1);
    EXPECT_EQ(ShownEffects(r.engine(0), "AppearBox").size(), 1u);

    // Once the chest is gone, the next one may come.
    r.On(0, [&] { r.c.cluster.net(0).Destroy(ObjectsOf(r.c, 0, "Chest")[0]); });
    // The destroyed chest needs a few frames to go, and the next one can come only once the centre
    // is free.
    r.c.cluster.StepFrames(3);
    ASSERT_EQ(CountOf(r.c, 0, "Chest"), 0);
    r.On(0, [&] { p->CreateChest(); });
    EXPECT_EQ(CountOf(r.c, 0, "Chest"), 1);
    EXPECT_TRUE(r.c.cluster.StepUntil([&] { return CountOf(r.c, 1, "Chest") == 1; }, 1));
}

TEST(Boxes, NoChestWithoutACentre) {
    // No centre is set here, so the call has no place for a chest and must return without making
    // one.
    AbilityRoom r({0}, {{0, 0, 0}});
    r.On(0, [&] { r.Mine(0)->CreateChest(); });
    r.c.cluster.StepFrames(2);
    EXPECT_EQ(CountOf(r.c, 0, "Chest"), 0);
}

}  // namespace
}  // namespace kelvane::testing
