// The computer player's use of the dash and skill buttons, and the counters it leaves on the
// character.
#include "bots/BotController.h"
#include "match/AbilityTestFixture.h"
#include "match/PlayerJoystick.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"

namespace kelvane::testing {
namespace {

GameObject* Element(Engine& e, GameObject* parent, const std::string& name, float x, float y) {
    GameObject* g = e.CreateGameObject(name, &parent->transform());
    auto* layout = g->AddComponent<RectLayout>();
    layout->anchorMin = layout->anchorMax = layout->pivot = {0, 0};
    layout->sizeDelta = {120, 120};
    layout->SetAnchoredPosition({x, y});
    g->AddComponent<Image>();
    return g;
}

// The HUD a person plays with: the stick and the three buttons, each calling the local character.
BotController* MakeHud(Engine& e) {
    GameObject* canvas = e.CreateGameObject("HudCanvas");
    canvas->AddComponent<Canvas>();
    GameObject* stick = Element(e, canvas, "Stick", 40, 40);
    stick->GetComponent<RectLayout>()->sizeDelta = {200, 200};
    stick->AddComponent<PlayerJoystick>()->keyboardControl = false;
    Engine* engine = &e;
    auto button = [&](const char* name, float x, void (Player::*press)()) {
        Element(e, canvas, name, x, 60)->AddComponent<Button>()->onClick.AddListener([engine, press] {
            Engine::Scope scope(*engine);
            if (Player* p = Player::instance()) (p->*press)();
        });
    };
    button("Attack", 1100, &Player::Attack);
    button("Dash", 950, &Player::Dash);
    button("Skill", 800, &Player::Skill);
    return canvas->AddComponent<BotController>();
}

TEST(AbilityBot, UsesItsSkillAsSoonAsTheBarIsFull) {
    AbilityRoom r({1}, {{0, 0, 0}});
    MakeHud(r.engine(0));
    Player* p = r.Mine(0);
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return p->skills >= 1; }, 8));
    EXPECT_LT(p->sp, 50) << "the bar went into it";
    EXPECT_EQ(CountOf(r.c, 0, "MeteoTarget"), 0);
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return CountOf(r.c, 0, "MeteoTarget") == 6; }, 2));
}

TEST(AbilityBot, DashesWhileClosingInOnADistantTargetAndKeepsAnAttackInReserve) {
    AbilityRoom r({0, 0}, {{-5, 0, 0}, {5, 0, 0}}, {0, 1});
    BotController* bot = MakeHud(r.engine(0));
    bot->dashChance = 1;
    bot->chaseRange = 30;
    Player* p = r.Mine(0);
    p->speed = 100;  // slow enough for the bar to pass two thirds on the way
    ASSERT_TRUE(r.c.cluster.StepUntil([&] { return p->dashes >= 1; }, 8));
    EXPECT_GE(p->sp, 33 - 1) << "a dash only from two thirds of the bar";
    EXPECT_EQ(p->skills, 0);
}

}  // namespace
}  // namespace kelvane::testing
