// The skill button, the end of the skill animation and the melee and support kinds' skills:
// the Knight's sweep, the Cleric's heal streams, the Berserker's super mode and the Monk's aura.
#include "match/AbilityTestFixture.h"
#include "platform/animation/Animator.h"

namespace kelvane::testing {
namespace {

using Turn = void (Player::*)();

TEST(Skill, NeedsAFullBarEmptiesItArmsTheCharacterAndEndsWithTheAnimation) {
    AbilityRoom r({0}, {{0, 0, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        // One point short of full, the nearest whole value that must still be refused.
        p->sp = 99;
        p->Skill();
    });
    EXPECT_FALSE(p->attacking) << "the bar is not full";
    EXPECT_EQ(p->skills, 0);
    r.On(0, [&] {
        p->sp = 100;
        // Redraws the bar as full first, so that the dark pips checked below are the work of Skill
        // and not left over from an earlier state. The shield is raised for the same reason.
        p->RefreshMPBar();
        p->shield = true;
        p->Skill();
    });
    EXPECT_FLOAT_EQ(p->sp, 0);
    EXPECT_TRUE(p->attacking);
    EXPECT_FALSE(p->shield);
    EXPECT_EQ(p->skills, 1);
    for (Image* pip : {p->mp1, p->mp2, p->mp3}) EXPECT_FALSE(pip->gameObject().activeSelf());
    EXPECT_TRUE(p->SkillLine->activeSelf()) << "the Knight shows its aiming line";
    // The bar is refilled so that the running skill is the only thing left that can refuse the
    // second press.
    r.On(0, [&] {
        p->sp = 100;
        p->Skill();
    });
    EXPECT_FLOAT_EQ(p->sp, 100) << "refused while the skill runs";
    EXPECT_EQ(p->skills, 1);
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return !p->attacking; }, 1.5));
    EXPECT_FALSE(p->SkillLine->activeSelf());
}

TEST(Skill, TheAimingLineTurnsWithTheFacingAndEachKindStartsItsAnimation) {
    struct Case {
        Turn turn;
        float z;
    };
    const Case facings[] = {
        {&Player::TurnDown, -90}, {&Player::TurnUp, 90}, {&Player::TurnLeft, 180}, {&Player::TurnRight, 0}};
    AbilityRoom r({1}, {{0, 0, 0}});
    Player* p = r.Mine(0);
    for (const Case& k : facings) {
        r.Face(0, k.turn);
        r.On(0, [&] {
            p->sp = 100;
            p->Skill();
        });
        // Skill turns the line even for a kind that keeps it hidden, so the angle can be read from
        // the inactive object. It is compared without wrapping: facing down must read as -90, not
        // 270.
        EXPECT_NEAR(p->SkillLine->transform().localEulerAngles().z, k.z, 1e-3f);
        EXPECT_FALSE(p->SkillLine->activeSelf()) << "only the Knight shows it";
        // The skill must be over before the next facing is tried, because a press during a running
        // skill is refused and would leave the line unturned.
        ASSERT_TRUE(r.c.cluster.StepUntil([&] { return !p->attacking; }, 1.5));
    }
    // The animation each kind's skill plays, by the state it enters.
    struct KindCase {
        int kind;
        const char* state;
    };
    for (KindCase k : {KindCase{2, "Charge"}, KindCase{4, "FogBomb"}, KindCase{9, "FogBomb"}, KindCase{5, "PlayMusic"},
                       KindCase{8, "PlayMusic"}, KindCase{6, "Summon"}, KindCase{7, "Summon"}}) {
        SCOPED_TRACE(k.kind);
        AbilityRoom room({k.kind}, {{0, 0, 0}});
        Player* q = room.Mine(0);
        room.On(0, [&] {
            q->sp = 100;
            q->Skill();
        });
        // Gives the animator time to enter the new state before its name is read.
        room.c.cluster.StepFrames(2);
        EXPECT_EQ(q->animator->currentStateName(), k.state);
    }
}

TEST(Skill, TheKnightRushesSkillDistanceAlongTheFacingUpToTheBorder) {
    struct Case {
        Turn turn;
        Vector3 start;
        Vector3 end;
    };
    // The rush covers 6 units or stops at the border, whichever comes first. From x 2 facing left
    // it ends at 2 - 6 = -4; from 4 units before the right border it ends on the border. The
    // downward case expects the border as well, so kStageDown must lie no more than 6 units below
    // the start at y -1.
    const Case cases[] = {
        {&Player::TurnRight, {kStageRight - 4, 0, 0}, {kStageRight, 0, 0}},  // a border 4 units ahead
        {&Player::TurnLeft, {2, 1, 0}, {-4, 1, 0}},                          // nothing within 6 units
        {&Player::TurnDown, {0, -1, 0}, {0, kStageDown, 0}},
    };
    for (const Case& k : cases) {
        // The second character provides the remote copy checked below and stands at y 5, off all
        // three paths.
        AbilityRoom r({0, 0}, {k.start, {0, 5, 0}});
        r.Face(0, k.turn);
        Player* p = r.Mine(0);
        ASSERT_FLOAT_EQ(p->skillDistance, 6);
        r.On(0, [&] {
            p->sp = 100;
            p->Skill();
        });
        ASSERT_TRUE(r.c.cluster.StepUntil([&] { return !p->attacking; }, 1.5));
        // The rush takes 0.15 s.
        r.c.cluster.StepSeconds(0.1);
        // Still on the way after 0.1 s: the rush is a movement over time and not a jump. The wait
        // below then allows another 0.1 s and accepts a remaining distance of 0.01 (1e-4 squared).
        EXPECT_NE(p->transform().position(), k.end);
        ASSERT_TRUE(r.c.cluster.StepUntil(
            [&] {
                Vector3 d = p->transform().position() - k.end;
                return d.sqrMagnitude() < 1e-4f;
            },
            0.1));
        // Every copy shows the sweep, turned for the facing.
        Player* remote = r.P(0, 1);
        Transform* sweep = remote->transform().Find("Slash");
        ASSERT_NE(sweep, nullptr);
        EXPECT_TRUE(sweep->gameObject().activeSelf());
        const float sweepZ[4] = {180, 0, 90, -90};
        // The expected angle is picked by the remote copy's own FacingIndex, so the sweep is
        // compared with the facing that this client shows.
        EXPECT_NEAR(sweep->localEulerAngles().z, sweepZ[remote->FacingIndex()], 1e-3f);
        EXPECT_TRUE(remote->trail->gameObject().activeSelf());
    }
}

TEST(Skill, AClericMakesOneHealStreamPerMemberOfItsSideAtItsOwnPosition) {
    // Three on team 0 (the Cleric included) and one opponent.
    AbilityRoom r({3, 0, 2, 1}, {{1, 2, 0}, {5, 0, 0}, {-5, 0, 0}, {0, -4, 0}}, {0, 0, 0, 1});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 100;
        p->Skill();
    });
    EXPECT_FALSE(p->attacking) << "the Cleric's skill ends at once";
    r.c.cluster.StepFrames(2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<GameObject*> streams = ObjectsOf(r.c, i, "HealStream");
        // One stream for each of the three members of team 0 and none for the opponent, whose
        // client sees them all the same.
        ASSERT_EQ(streams.size(), 3u);
        for (GameObject* s : streams) {
            // All three start half a unit above the Cleric at (1, 2), not at the characters they
            // are meant for.
            EXPECT_EQ(s->transform().position(), Vector3(1, 2.5f, 0));
            EXPECT_EQ(s->GetComponent<NetworkIdentity>()->ownerActor(), r.c.client(0).LocalActor());
        }
    }
}

TEST(Skill, TheMonkAttacksAndDashesForTenSecondsWithoutTheBarFalling) {
    AbilityRoom r({9, 0}, {{0, 0, 0}, {0, 4, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 100;
        p->Skill();
    });
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return p->infiniteSp; }, 1.5));
    r.c.cluster.StepFrames(2);
    for (int i = 0; i < 2; ++i) {
        Player* copy = r.P(0, i);
        EXPECT_TRUE(copy->infiniteSp) << "every copy";
        Transform* aura = copy->transform().Find("NoDeal");
        EXPECT_TRUE(aura->gameObject().activeSelf());
    }
    // Attack and dash in turn for most of the ten seconds.
    for (int round = 0; round < 12; ++round) {
        r.On(0, [&] {
            if (round % 2) p->Dash();
            else p->Attack();
        });
        EXPECT_FLOAT_EQ(p->sp, 100) << round;
        r.c.cluster.StepSeconds(0.7);
    }
    // Six dashes are tried; the bound tolerates one that did not start.
    EXPECT_GE(p->dashes, 5);
    // Brings the total to about 10.4 s, just past the end of the aura.
    r.c.cluster.StepSeconds(2);
    for (int i = 0; i < 2; ++i) {
        Player* copy = r.P(0, i);
        EXPECT_FALSE(copy->infiniteSp);
        EXPECT_FALSE(copy->transform().Find("NoDeal")->gameObject().activeSelf());
    }
    r.On(0, [&] {
        p->sp = 100;
        p->Dash();
    });
    // A dash costs 33 again, 100 - 33 = 67, where the rounds above left the bar at 100.
    EXPECT_FLOAT_EQ(p->sp, 67) << "the aura is over";
}

TEST(Skill, TheBerserkersSuperModeLastsTenSecondsFromTheFirstArrival) {
    AbilityRoom r({8, 0}, {{0, 0, 0}, {0, 4, 0}});
    Player* p = r.Mine(0);
    r.On(0, [&] {
        p->sp = 100;
        p->Skill();
    });
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return p->superMode; }, 1.5));
    r.c.cluster.StepFrames(2);
    for (int i = 0; i < 2; ++i) {
        Player* copy = r.P(0, i);
        ASSERT_TRUE(copy->superMode);
        ASSERT_NE(copy->energy, nullptr);
        EXPECT_TRUE(copy->energy->gameObject().activeSelf());
        EXPECT_EQ(copy->energy->localScale(), Vector3(5, 5, 5));
        // The energy effect hangs on the weapon of the copy's current facing, so its position and
        // scale are local to that weapon.
        EXPECT_EQ(copy->energy->parent(), &copy->rig->PrimaryMeleeWeapon(copy->FacingIndex())->transform());
        EXPECT_EQ(copy->energy->localPosition(), Vector3(0, 1.5f, 0));
    }
    // A second arrival restarts the look but the first timer still ends the state.
    r.c.cluster.StepSeconds(5);
    r.On(0, [&] { p->CallRpc("SuperModeOn", CallTarget::All); });
    // Now about 10.2 s after the first arrival but only 5.2 s after the second. Had the second
    // call restarted the timer, the mode would still be on.
    r.c.cluster.StepSeconds(5.2);
    EXPECT_FALSE(p->superMode);
    EXPECT_FALSE(r.P(0, 1)->superMode);
    EXPECT_FALSE(p->energy->gameObject().activeSelf());
}

}  // namespace
}  // namespace kelvane::testing
