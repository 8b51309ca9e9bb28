// The ranged, area and summoning kinds' skills: meteors, arrow rain, fog, the note ring, the bat
// and the whirlwinds. Remote copies run the end of the skill animation themselves (the tests
// call it on them as their animation would) and must then create nothing that exists once.
#include <algorithm>
#include <cmath>

#include "match/AbilityTestFixture.h"

namespace kelvane::testing {
namespace {

// The borders themselves count as inside, and a positive inset moves all four of them inwards by
// that much. The depth must be exactly 0, so a point lifted off the stage plane fails even when x
// and y are in range.
bool Inside(Vector3 p, float inset = 0) {
    return p.x >= kStageLeft + inset && p.x <= kStageRight - inset && p.y >= kStageDown + inset &&
           p.y <= kStageUp - inset && p.z == 0;
}

// Starts the skill on the owner and steps until its animation has ended.
void UseSkill(AbilityRoom& r, int owner) {
    // The bar is filled in the same call that presses the skill, because Skill refuses anything
    // below a full bar of 100.
    Player* p = r.Mine(owner);
    r.On(owner, [&] {
        p->sp = 100;
        p->Skill();
    });
    // A failed ASSERT leaves just this helper. The calling test goes on with the failure recorded,
    // so its later checks may fail as a consequence.
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return !p->attacking; }, 1.5));
}

// What a remote copy does when its own skill animation ends.
void EndOnCopy(AbilityRoom& r, int owner, int client) {
    // Runs inside the other client's engine, on that client's copy of the owner's character, and
    // calls the end handler directly instead of waiting for that copy's animation.
    r.On(client, [&] { r.P(owner, client)->EndOfCharge(); });
}

// fmod keeps the sign of its argument, so the inner call leaves a value between -360 and 360;
// adding 360 makes it positive and the outer call folds it into 0 to 360. For example -45 becomes
// 315, and both -180 and 180 become 180.
float Wrap(float deg) { return std::fmod(std::fmod(deg, 360.0f) + 360.0f, 360.0f); }

TEST(SkillMage, AloneItDropsSixMeteorsAtRandomStagePoints) {
    AbilityRoom r({1}, {{0, 0, 0}});
    UseSkill(r, 0);
    r.c.cluster.StepFrames(1);
    std::vector<GameObject*> meteors = ObjectsOf(r.c, 0, "MeteoTarget");
    ASSERT_EQ(meteors.size(), 6u);
    for (GameObject* m : meteors) EXPECT_TRUE(Inside(m->transform().position()));
    // Six meteors dropped on one fixed point would pass the checks above but fail here.
    EXPECT_NE(meteors[0]->transform().position(), meteors[1]->transform().position());
}

TEST(SkillMage, ThreeOfTheSixFallOnTheThreeOtherCharactersAndOnlyTheOwnerDropsThem) {
    // Index 0 is the caster. The last room argument gives the teams, so the three targets are one
    // teammate and two opponents: the skill picks characters of both sides.
    const std::vector<Vector3> at = {{0, 0, 0}, {3, 3, 0}, {-4, 2, 0}, {5, -3, 0}};
    AbilityRoom r({1, 0, 2, 3}, at, {0, 0, 1, 1});
    UseSkill(r, 0);
    r.c.cluster.StepFrames(2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        std::vector<GameObject*> meteors = ObjectsOf(r.c, i, "MeteoTarget");
        ASSERT_EQ(meteors.size(), 6u);
        // Starts at 1 to leave out the caster. The positions are compared exactly, which works
        // because nobody moves in this test, and a count of 1 also rules out two meteors aimed at
        // the same character.
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(std::count_if(meteors.begin(), meteors.end(),
                                    [&](GameObject* m) { return m->transform().position() == at[size_t(k)]; }),
                      1)
                << "one on character " << k;
        for (GameObject* m : meteors) {
            EXPECT_TRUE(Inside(m->transform().position()));
            EXPECT_EQ(m->GetComponent<NetworkIdentity>()->ownerActor(), r.c.client(0).LocalActor());
        }
    }
    // Meteors are networked objects, so any that client 1 created here would show up on client 0
    // within the next frames and raise its count above 6.
    EndOnCopy(r, 0, 1);
    r.c.cluster.StepFrames(2);
    EXPECT_EQ(CountOf(r.c, 0, "MeteoTarget"), 6) << "a remote copy drops none";
}

TEST(SkillArcher, TwelveArrowsAQuarterSecondApartOverATargetOrAtRandomInsideTheStage) {
    for (bool withTarget : {false, true}) {
        SCOPED_TRACE(withTarget);
        AbilityRoom r({2, 0}, {{0, 0, 0}, {0, 3, 0}});
        if (withTarget) {
            // The enemy exists in the owner's engine alone. When client 1 also finds its arrows at
            // x 4.5, that position can have come only from the owner.
            GameObject* enemy = r.engine(0).CreateGameObject("Enemy");
            enemy->SetTag("Enemy");
            enemy->transform().SetPosition({4.5f, -2, 0});
        }
        UseSkill(r, 0);
        EndOnCopy(r, 0, 1);  // the other copy's rain ends at once
        EXPECT_EQ(CountOf(r.c, 0, "SkillArrow"), 1) << "the first at once";
        // Arrows fall at 0, 0.25 and 0.5 s, which makes 3 by 0.6 s; the fourth is due at 0.75 s.
        r.c.cluster.StepSeconds(0.6);
        EXPECT_EQ(CountOf(r.c, 0, "SkillArrow"), 3);
        // The twelfth arrow is due 11 * 0.25 = 2.75 s after the first, and this step brings the
        // total to 2.9 s.
        r.c.cluster.StepSeconds(2.3);
        for (int i = 0; i < 2; ++i) {
            std::vector<GameObject*> arrows = ObjectsOf(r.c, i, "SkillArrow");
            ASSERT_EQ(arrows.size(), 12u);
            for (GameObject* a : arrows) {
                Vector3 p = a->transform().position();
                EXPECT_FLOAT_EQ(p.y, 10);
                if (withTarget) EXPECT_FLOAT_EQ(p.x, 4.5f);
                else EXPECT_TRUE(p.x >= kStageLeft + 1 && p.x <= kStageRight - 1) << p.x;
                // Wrapped because a half turn may be reported as -180 as well as 180.
                EXPECT_NEAR(Wrap(a->transform().eulerAngles().z), 180, 1e-3f);
                EXPECT_EQ(a->GetComponent<NetworkIdentity>()->ownerActor(), r.c.client(0).LocalActor());
            }
        }
        // Long enough for four more arrows at the same pace, so a rain that did not stop at twelve
        // would be noticed.
        r.c.cluster.StepSeconds(1);
        EXPECT_EQ(CountOf(r.c, 0, "SkillArrow"), 12);
    }
}

TEST(SkillPoet, FifteenNotesRingOutFromTheWeaponPoint) {
    AbilityRoom r({5}, {{0, 0, 0}});
    Player* p = r.Mine(0);
    // Read before the skill starts, as the point where every note is expected later.
    const Vector3 weapon = p->rig->PrimaryMeleeWeapon(0)->transform().GetChild(0)->position();
    UseSkill(r, 0);
    EXPECT_EQ(CountOf(r.c, 0, "Note"), 1);
    // Notes leave at 0, 0.15 and so on up to 0.9 s, which makes 7; the eighth is due at 1.05 s.
    // The last one leaves at 14 * 0.15 = 2.1 s, inside the 2.5 s reached by the next step.
    r.c.cluster.StepSeconds(1.0);
    EXPECT_EQ(CountOf(r.c, 0, "Note"), 7) << "one every 0.15 s";
    r.c.cluster.StepSeconds(1.5);
    std::vector<GameObject*> notes = ObjectsOf(r.c, 0, "Note");
    ASSERT_EQ(notes.size(), 15u);
    std::vector<float> angles;
    for (GameObject* n : notes) {
        angles.push_back(Wrap(n->transform().eulerAngles().z));
        EXPECT_EQ(n->transform().position(), weapon);
    }
    std::sort(angles.begin(), angles.end());
    std::vector<float> expected;
    // Fifteen notes share the full circle in steps of 360 / 15 = 24 degrees, starting at 180. Both
    // lists are sorted, so the order in which the notes are found does not matter. No expected
    // angle is near the 0/360 seam (the closest are 348 and 12), where a tiny error would break
    // the comparison.
    for (int i = 0; i < 15; ++i) expected.push_back(Wrap(180.0f + 24.0f * float(i)));
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < 15; ++i) EXPECT_NEAR(angles[i], expected[i], 1e-3f);
    EXPECT_EQ(ShownEffects(r.engine(0), "NoteDisappear").size(), 15u);
}

TEST(SkillPoet, APoetKilledDuringTheRingStopsReleasingNotes) {
    AbilityRoom r({5, 0}, {{0, 0, 0}, {0, 4, 0}});
    Player* p = r.Mine(0);
    UseSkill(r, 0);
    r.c.cluster.StepSeconds(0.5);
    r.On(0, [&] { p->CallRpc("Die", CallTarget::All); });
    const int released = CountOf(r.c, 0, "Note");
    // At 0.5 s four notes are due (0, 0.15, 0.3 and 0.45 s); the bounds allow one more or one less
    // for frame timing.
    EXPECT_GE(released, 3);
    EXPECT_LT(released, 6);
    // An uninterrupted ring would be complete by 2.1 s, so by now all fifteen notes would be out
    // if the death had not stopped it.
    r.c.cluster.StepSeconds(2.5);
    EXPECT_EQ(CountOf(r.c, 0, "Note"), released);
    EXPECT_EQ(CountOf(r.c, 1, "Note"), released);
}

TEST(SkillBombMan, TheOwnerSeesThroughItsFogAndTheOthersDoNot) {
    AbilityRoom r({4, 0}, {{1, -1, 0}, {0, 4, 0}});
    UseSkill(r, 0);
    EndOnCopy(r, 0, 1);
    // The fog appears 1.5 units above the character, which stands at y -1.
    const Vector3 at{1, 0.5f, 0};
    ASSERT_EQ(ShownEffects(r.engine(0), "FogTrans").size(), 1u);
    EXPECT_EQ(ShownEffects(r.engine(0), "FogTrans")[0]->transform().position(), at);
    EXPECT_TRUE(ShownEffects(r.engine(0), "Fog").empty());
    ASSERT_EQ(ShownEffects(r.engine(1), "Fog").size(), 1u);
    EXPECT_EQ(ShownEffects(r.engine(1), "Fog")[0]->transform().position(), at);
    EXPECT_TRUE(ShownEffects(r.engine(1), "FogTrans").empty());
}

TEST(SkillSummons, TheBatAndTheWhirlwindsAppearOnceWhileEveryCopyShowsTheSummoning) {
    for (int kind : {6, 7}) {
        SCOPED_TRACE(kind);
        AbilityRoom r({kind, 0}, {{2, 1, 0}, {0, 4, 0}});
        r.Face(0, &Player::TurnRight);
        Player* p = r.Mine(0);
        // Worked out after the turn to the right, since both the body part and the one-unit offset
        // to the right belong to that facing.
        const Vector3 summonAt = p->rig->BodyPart(3, 5)->transform().position() + Vector3(1, 0, 0);
        UseSkill(r, 0);
        EndOnCopy(r, 0, 1);
        r.c.cluster.StepFrames(2);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            std::vector<GameObject*> shown = ShownEffects(r.engine(i), "SummonEffect");
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NEAR((shown[0]->transform().position() - summonAt).magnitude(), 0, 1e-3f);
            if (kind == 6) {
                std::vector<GameObject*> bats = ObjectsOf(r.c, i, "MohawkBat");
                ASSERT_EQ(bats.size(), 1u);
                EXPECT_NEAR((bats[0]->transform().position() - summonAt).magnitude(), 0, 1e-3f);
            } else {
                std::vector<GameObject*> winds = ObjectsOf(r.c, i, "Whirlwind");
                ASSERT_EQ(winds.size(), 2u);
                std::vector<float> xs;
                for (GameObject* w : winds) {
                    xs.push_back(w->transform().position().x);
                    EXPECT_FLOAT_EQ(w->transform().position().y, 1);
                    EXPECT_NEAR(Wrap(w->transform().eulerAngles().x), 315, 1e-3f);
                }
                std::sort(xs.begin(), xs.end());
                // The character stands at x 2, so the whirlwinds appear two units to either side
                // of it, at its own height.
                EXPECT_FLOAT_EQ(xs[0], 0);
                EXPECT_FLOAT_EQ(xs[1], 4);
            }
        }
        // Client 0 ends the animation itself and client 1 does so through EndOnCopy, which gives
        // 2. The sparkle therefore grows with the number of copies, while the whirlwinds above
        // stay at two.
        EXPECT_EQ(ShownEffects(r.engine(0), "Sparkle").size(), kind == 7 ? 2u : 0u)
            << "the Weather's sparkle, sent by each copy that ends the animation";
    }
}

}  // namespace
}  // namespace kelvane::testing
