// The tutorial's trigger zone and training dummy on one client: the hint sequence from the
// first step into the zone to the end panel, with a real character, real contacts and the
// scene's timing.
#include <gtest/gtest.h>

#include "match/Attack.h"
#include "match/PlayerTestFixture.h"
#include "monsters/Dummy.h"
#include "monsters/TutoWind.h"
#include "platform/animation/Animator.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {
namespace {

using nlohmann::json;

constexpr Vector3 kStart{-6, 0, 0};
constexpr Vector3 kDummyAt{4, 0, 0};

// The tutorial's pieces around one character: four hints (only the drag hint showing), the end
// panel (hidden), the zone on x in [-4, -2] and the dummy at (4, 0) with its bar.
struct Tutorial : ::testing::Test {
    std::unique_ptr<testing::PlayerCluster> c;
    GameObject* drag = nullptr;
    GameObject* dash = nullptr;
    GameObject* attack = nullptr;
    GameObject* skill = nullptr;
    GameObject* panel = nullptr;
    TutoWind* zone = nullptr;
    Dummy* dummy = nullptr;
    Image* bar = nullptr;
    Player* me = nullptr;

    void SetUp() override {
        RegisterTutorialComponents();
        c = std::make_unique<testing::PlayerCluster>(1, "Tutorial");
        Engine& e = engine();
        e.templates().Add("Zone", json::parse(R"({"name": "Zone", "components": [
            {"type": "BoxCollider2D", "isTrigger": true, "size": [2, 10]}, {"type": "TutoWind"}]})"));
        e.templates().Add("Dummy", json::parse(R"({"name": "Dummy", "layer": "Enemy",
            "components": [{"type": "BoxCollider2D", "isTrigger": true, "size": [1.2, 1.8]},
                           {"type": "Animator", "controller": "chest"}, {"type": "Dummy", "animator": "@"}],
            "children": [{"name": "HP", "components": [{"type": "Image", "fillAmount": 0.2}]}]})"));
        // A character hitbox of a given power, the way the stages' hit objects carry one.
        for (int power : {12, 29, 30})
            e.templates().Add("Hit" + std::to_string(power), json::parse(R"({"name": "Hit", "tag": "Attack",
                "layer": "Attack", "components": [{"type": "Rigidbody2D"},
                    {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.5},
                    {"type": "Attack", "power": )" + std::to_string(power) +
                                                                         "}]}"));
        e.Run([&] {
            auto hint = [&](const char* name, bool on) {
                GameObject* g = e.CreateGameObject(name);
                g->SetActive(on);
                return g;
            };
            drag = hint("DragHint", true);
            dash = hint("DashArrow", false);
            attack = hint("AttackHint", false);
            skill = hint("SkillHint", false);
            panel = hint("EndTutorial", false);
            zone = e.Instantiate("Zone", {-3, 0, 0})->GetComponent<TutoWind>();
            zone->dragobj = drag;
            zone->dashArrow = dash;
            zone->attackObject = attack;
            GameObject* d = e.Instantiate("Dummy", kDummyAt);
            dummy = d->GetComponent<Dummy>();
            bar = d->transform().Find("HP")->gameObject().GetComponent<Image>();
            dummy->hpbar = bar;
            dummy->attackObj = attack;  // the zone's attack hint, as in the shipped scene
            dummy->skillObj = skill;
            dummy->endTutorial = panel;
        });
        ASSERT_TRUE(c->Join());
        c->client(0).SetLocalPlayerProperties({{"team", 0}, {"nickName", std::string("Tester")}});
        const uint32_t view = c->Spawn(0, int(Player::CharacterType::Knight), kStart);
        ASSERT_TRUE(c->AllSpawned({view}));
        me = c->Copy(0, view);
        ASSERT_NE(me, nullptr);
    }

    Engine& engine() { return c->engine(0); }
    void Seconds(double s) { engine().StepSeconds(s); }
    void MoveTo(Vector3 p) {
        engine().Run([&] {
            me->transform().SetPosition(p);
            if (me->rb) me->rb->MovePosition(p.xy());
        });
        c->cluster.StepFrames(2);
    }
    // A hitbox of that power appears on the dummy; it goes again once the contact has been seen.
    void Hit(int power) {
        GameObject* h = nullptr;
        engine().Run([&] { h = engine().Instantiate("Hit" + std::to_string(power), kDummyAt); });
        c->cluster.StepFrames(3);
        engine().Run([&] { engine().Destroy(h); });
        c->cluster.StepFrames(1);
    }
};

TEST_F(Tutorial, TheZoneSwapsTheHintsOnEntryAndOnceTheCharacterReachesTheLineExactly) {
    EXPECT_TRUE(drag->activeSelf());
    MoveTo({-3, 0, 0});
    EXPECT_FALSE(drag->activeSelf());
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_FALSE(attack->activeSelf());
    EXPECT_EQ(zone->Player(), &me->transform());

    // Still short of the line: the check keeps waiting.
    MoveTo({-0.01f, 0, 0});
    Seconds(1.2);
    EXPECT_TRUE(dash->activeSelf());
    EXPECT_FALSE(attack->activeSelf());
    // A dash that ends at x = 0 exactly counts as crossed, by the next look half a second on.
    MoveTo({0, 0, 0});
    Seconds(0.6);
    EXPECT_FALSE(dash->activeSelf());
    EXPECT_TRUE(attack->activeSelf());
    EXPECT_FALSE(zone->IsRoutineRunning("CheckPlayerPosition"));
}

TEST_F(Tutorial, EnteringTwiceRunsTwoChecksThatBothEndInTheSameState) {
    MoveTo({-3, 0, 0});
    MoveTo({-5.5f, 0, 0});
    MoveTo({-3, 0, 0});
    EXPECT_TRUE(dash->activeSelf());
    MoveTo({1, 0, 0});
    Seconds(0.6);
    EXPECT_FALSE(dash->activeSelf());
    EXPECT_TRUE(attack->activeSelf());
    EXPECT_FALSE(zone->IsRoutineRunning("CheckPlayerPosition"));
}

TEST_F(Tutorial, PowerBelowThirtyIsSubtractedAndThirtyFellsTheDummy) {
    struct Case {
        int power;
        float hpAfter;
        bool felled;
    };
    for (Case k : {Case{29, 71, false}, Case{30, 0, true}}) {
        SCOPED_TRACE(k.power);
        engine().Run([&] {
            dummy->hp = Dummy::kFullHp;
            bar->fillAmount = 1;
        });
        Hit(k.power);
        EXPECT_FLOAT_EQ(dummy->hp, k.hpAfter);
        EXPECT_NEAR(bar->fillAmount, k.hpAfter / 100, 1e-5);
        EXPECT_EQ(dummy->animator->IsInState("Die"), k.felled);
    }
}

TEST_F(Tutorial, FirstHitFillsTheSkillMeterAndShowsTheSkillHintWhichTheNextHitHides) {
    // The first frame set the bar full.
    EXPECT_FLOAT_EQ(dummy->hp, 100);
    EXPECT_FLOAT_EQ(bar->fillAmount, 1);
    MultiPlayManager* m = c->managers[0];
    ASSERT_FALSE(m->players.empty());
    ASSERT_EQ(m->players.front(), me);
    UIManager* hud = c->huds[0];
    // The meter as a player sees it early on, without its own regeneration in the way.
    engine().Run([&] {
        me->StopRoutine("IncreseSP");
        me->sp = 10;
        me->RefreshMPBar();
    });
    ASSERT_LT(hud->skillImg->fillAmount, 1);

    // A hit before the attack hint shows only costs health.
    Hit(12);
    EXPECT_FLOAT_EQ(dummy->hp, 88);
    EXPECT_FLOAT_EQ(me->sp, 10);
    EXPECT_FALSE(skill->activeSelf());

    engine().Run([&] { attack->SetActive(true); });
    Hit(12);
    EXPECT_FLOAT_EQ(dummy->hp, 76);
    EXPECT_FALSE(attack->activeSelf());
    EXPECT_TRUE(skill->activeSelf());
    EXPECT_FLOAT_EQ(me->sp, 100);
    EXPECT_FLOAT_EQ(hud->skillImg->fillAmount, 1);
    EXPECT_FLOAT_EQ(me->mpbar->fillAmount, 1);

    Hit(12);
    EXPECT_FLOAT_EQ(dummy->hp, 64);
    EXPECT_FALSE(skill->activeSelf());
    EXPECT_FALSE(attack->activeSelf());
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(Tutorial, TheEndPanelShowsThreeSecondsAfterTheFallAndStaysShown) {
    engine().Run([&] { attack->SetActive(true); });
    Hit(30);
    EXPECT_FLOAT_EQ(dummy->hp, 0);
    EXPECT_TRUE(dummy->animator->IsInState("Die"));
    // The felling hit advances no hint: no skill meter, no skill hint.
    EXPECT_TRUE(attack->activeSelf());
    EXPECT_FALSE(skill->activeSelf());
    Seconds(2.5);
    EXPECT_FALSE(panel->activeSelf());
    Seconds(0.7);
    EXPECT_TRUE(panel->activeSelf());

    // A hit on the felled dummy schedules the panel again; it simply stays shown.
    Hit(12);
    EXPECT_LE(dummy->hp, 0);
    Seconds(3.5);
    EXPECT_TRUE(panel->activeSelf());
}

}  // namespace
}  // namespace kelvane
