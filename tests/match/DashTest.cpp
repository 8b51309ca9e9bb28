// The dash button: its cost and refusals, and every kind's move (evade up to the border,
// teleport, shield, crouch, heal) with what each client sees.
#include "match/AbilityTestFixture.h"
#include "platform/animation/Animator.h"
#include "platform/physics/CapsuleCollider2D.h"

namespace kelvane::testing {
namespace {

using Turn = void (Player::*)();

TEST(Dash, CostsAThirdOfTheBarAndIsRefusedWhenLowAttackingAimingOrDead) {
    AbilityRoom r({2}, {{0, 0, 0}});
    Player* p = r.Mine(0);
    // Sets the points by hand, tries a dash on client 0 and returns what is left. An unchanged
    // value means a refusal, except under an infinite bar, so the checks also read the dash count.
    auto dashWith = [&](float sp) {
        r.On(0, [&] {
            p->sp = sp;
            p->RefreshMPBar();
            p->Dash();
        });
        return p->sp;
    };
    EXPECT_FLOAT_EQ(dashWith(32), 32) << "too few points";
    EXPECT_EQ(p->dashes, 0);

    // A dash costs 33 points, so 100 leaves 67, while the 32 tried above is one point short.
    EXPECT_FLOAT_EQ(dashWith(100), 67);
    EXPECT_EQ(p->dashes, 1);
    // The bar shows two pips at 67 and the highest of them goes.
    EXPECT_FALSE(p->mp3->gameObject().activeSelf());
    EXPECT_FALSE(p->mp2->gameObject().activeSelf());
    EXPECT_TRUE(p->mp1->gameObject().activeSelf());
    // An evade lasts 0.2 s, so 0.3 s lets the first one end before the refusals below are tried.
    r.c.cluster.StepSeconds(0.3);

    p->attacking = true;
    EXPECT_FLOAT_EQ(dashWith(100), 100) << "during an attack";
    p->attacking = false;
    p->SkillLine->SetActive(true);
    EXPECT_FLOAT_EQ(dashWith(100), 100) << "while aiming";
    p->SkillLine->SetActive(false);
    // The points stay at 50 just as in a refusal; the count going from 1 to 2 is what shows that
    // this dash ran.
    p->infiniteSp = true;
    EXPECT_FLOAT_EQ(dashWith(50), 50) << "an infinite bar pays nothing";
    EXPECT_EQ(p->dashes, 2);
    p->infiniteSp = false;
    r.c.cluster.StepSeconds(0.3);
    p->isAlive = false;
    EXPECT_FLOAT_EQ(dashWith(100), 100) << "dead";
    EXPECT_EQ(p->dashes, 2);
}

// The evade moves one coordinate 2 units along the facing, or only up to the border.
TEST(Dash, EvadeMovesTwoUnitsAlongTheFacingButStopsAtTheBorder) {
    struct Case {
        int kind;
        Turn turn;
        Vector3 start;
        Vector3 end;
    };
    // A full step from kStageLeft + 1.5 would end 0.5 past the left border, so it stops on the
    // border, and the upward row has room for half a unit. The others have room for the whole 2
    // units, such as kStageRight - 4 to kStageRight - 2.
    const Case cases[] = {
        {0, &Player::TurnLeft, {kStageLeft + 1.5f, 0, 0}, {kStageLeft, 0, 0}},  // 1.5 units from the border
        {0, &Player::TurnRight, {0, 1, 0}, {2, 1, 0}},
        {2, &Player::TurnUp, {3, kStageUp - 0.5f, 0}, {3, kStageUp, 0}},
        {8, &Player::TurnDown, {-2, 0, 0}, {-2, -2, 0}},
        {9, &Player::TurnRight, {kStageRight - 4, -3, 0}, {kStageRight - 2, -3, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        AbilityRoom r({k.kind, 1}, {k.start, {0, 5, 0}});
        r.Face(0, k.turn);
        Player* p = r.Mine(0);
        r.On(0, [&] {
            p->sp = 100;
            p->Dash();
        });
        // No frame has passed since Dash, so the call itself must switch the collider off.
        EXPECT_FALSE(p->col->enabled()) << "the collider is off for the move";
        r.c.cluster.StepSeconds(0.1);
        EXPECT_FALSE(p->col->enabled());
        // The move ends after 0.2 s and switches the collider back on.
        ASSERT_TRUE(r.c.cluster.StepUntil([&] { return p->col->enabled(); }, 0.2));
        Vector3 at = p->transform().position();
        EXPECT_NEAR(at.x, k.end.x, 0.05f);
        EXPECT_NEAR(at.y, k.end.y, 0.05f);
        // Every copy shows the trail, turned for the facing.
        Player* remote = r.P(0, 1);
        ASSERT_NE(remote->trail, nullptr);
        EXPECT_TRUE(remote->trail->gameObject().activeSelf());
        // Indexed by FacingIndex, which is read from the remote copy, so the trail must agree with
        // the facing that client 1 shows.
        const float trailZ[4] = {0, 180, -90, 90};
        EXPECT_NEAR(remote->trail->localEulerAngles().z, trailZ[remote->FacingIndex()], 1e-3f);
    }
}

TEST(Dash, TeleportKindsJumpToARandomStagePointOnEveryCopy) {
    for (int kind : {1, 6, 7}) {
        SCOPED_TRACE(kind);
        AbilityRoom r({kind, 0}, {{0, 0, 0}, {5, 5, 0}}, {}, "Level1", uint64_t(kind));
        Player* p = r.Mine(0);
        r.On(0, [&] {
            p->sp = 40;
            p->Dash();
        });
        // Read before any step: the jump happens within the Dash call, and this point is what the
        // other client must show two frames later.
        const Vector3 to = p->transform().position();
        EXPECT_NE(to, Vector3(0, 0, 0));
        EXPECT_GE(to.x, kStageLeft);
        EXPECT_LE(to.x, kStageRight);
        EXPECT_GE(to.y, kStageDown);
        EXPECT_LE(to.y, kStageUp);
        EXPECT_EQ(ShownEffects(r.engine(0), "Teleport").size(), 2u) << "where it left and where it lands";
        r.c.cluster.StepFrames(2);
        Vector3 remote = r.P(0, 1)->transform().position();
        EXPECT_NEAR(remote.x, to.x, 0.05f);
        EXPECT_NEAR(remote.y, to.y, 0.05f);
        EXPECT_EQ(ShownEffects(r.engine(1), "Teleport").size(), 2u);
    }
}

TEST(Dash, TheClericsShieldHoldsThreeSecondsOnEveryCopy) {
    AbilityRoom r({3, 0}, {{0, 0, 0}, {5, 0, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 40;
        p->Dash();
    });
    EXPECT_TRUE(p->shield);
    r.c.cluster.StepFrames(2);
    EXPECT_TRUE(r.P(0, 1)->shield);
    // This ends a little past 2.8 s with the shield still up, and the next 0.3 s passes 3 s, so
    // the two checks bracket the moment it drops.
    r.c.cluster.StepSeconds(2.8);
    EXPECT_TRUE(p->shield);
    EXPECT_TRUE(r.P(0, 1)->shield);
    r.c.cluster.StepSeconds(0.3);
    EXPECT_FALSE(p->shield);
    EXPECT_FALSE(r.P(0, 1)->shield);
    EXPECT_EQ(p->rig->state(), RigState::Idle);
}

TEST(Dash, AShieldThatRunsOutOnADeadBodyKeepsItsDeathPose) {
    AbilityRoom r({3}, {{0, 0, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 40;
        p->Dash();
    });
    r.c.cluster.StepSeconds(1.5);
    // Death comes halfway through the shield's 3 s, and the 2 s after it carry the clock to 3.5 s.
    // The end of a shield puts a living character back to Idle, which must not happen to this one.
    r.On(0, [&] { p->CallRpc("Die", CallTarget::All); });
    r.c.cluster.StepSeconds(2);
    EXPECT_FALSE(p->shield);
    EXPECT_EQ(p->rig->state(), RigState::Death);
}

TEST(Dash, ThePoetHealsTenButNeverAboveFullHealth) {
    AbilityRoom r({5, 0}, {{0, 0, 0}, {5, 0, 0}});
    Player* p = r.Mine(0);
    const float full = p->fullHp;
    struct Case {
        float before, after;
    };
    // Health is capped: full - 4 gives full, not full + 6. The points are refilled to 40 each time
    // because one dash takes 33 and leaves too few for another.
    for (Case k : {Case{full - 30, full - 20}, Case{full - 4, full}, Case{full, full}}) {
        r.On(0, [&] {
            p->hp = k.before;
            p->sp = 40;
            p->Dash();
        });
        EXPECT_FLOAT_EQ(p->hp, k.after);
    }
    r.c.cluster.StepFrames(2);
    EXPECT_EQ(ShownEffects(r.engine(1), "Heal").size(), 3u) << "every copy shows the heal";
}

TEST(Dash, TheBombMansCrouchLaysATrap) {
    AbilityRoom r({4, 0}, {{2, 1, 0}, {5, 0, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 40;
        p->Dash();
    });
    // The trap may take some frames to appear, so the test waits up to 2 s, and it waits on client
    // 1 to see the trap reach the other side.
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return CountOf(r.c, 1, "Trap") == 1; }, 2));
    EXPECT_EQ(CountOf(r.c, 0, "Trap"), 1);
    EXPECT_EQ(ObjectsOf(r.c, 1, "Trap")[0]->transform().position(), Vector3(2, 1, 0));
}

}  // namespace
}  // namespace kelvane::testing
