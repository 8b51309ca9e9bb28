// The stick side: with the stick on the right the stage HUD's stick and buttons change sides and
// the rest stays; a tutorial hint names the bound keys and follows a rebinding.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "presentation/KeyHint.h"
#include "profile/ControlSettings.h"
#include "support/TestPaths.h"

namespace kelvane {
namespace {

// Each test boots an engine of its own, changes ControlSettings and reads the outcome from the
// live interface objects. The layout test builds the stage HUD once for either stick side and
// compares the anchor and x offset of three named children. The hint test fills a format string
// from the default keys, installs a changed KeyBindings and reads the label again one frame later.
struct Placed {
    float anchorX, x;
};

// A missing child gives {-1, -1}, which matches none of the expected anchors or offsets, so the
// test fails on a comparison instead of crashing. A child that is found must carry a RectLayout,
// because r is dereferenced unchecked.
Placed At(GameObject& hud, const char* child) {
    GameObject* g = hud.transform().Find(child) ? &hud.transform().Find(child)->gameObject() : nullptr;
    if (!g) return {-1, -1};
    auto* r = g->GetComponent<RectLayout>();
    return {r->anchorMin.x, g->transform().localPosition().x};
}

TEST(StickSide, OnTheRightTheHudsStickAndButtonsSwapSidesAndTheTopStaysPut) {
    RegisterAllComponents();
    for (auto side : {ControlSettings::StickSide::Left, ControlSettings::StickSide::Right}) {
        const bool right = side == ControlSettings::StickSide::Right;
        EngineOptions o;
        o.dataDir = testing::DataDir();
        Engine e(o);
        // The side is chosen before the HUD is instantiated, so this covers the layout at
        // creation, not a switch while the HUD is up.
        e.Get<ControlSettings>().SetStickSide(side);
        GameObject* hud = nullptr;
        e.Run([&] { hud = e.Instantiate("StageHUD"); });
        ASSERT_NE(hud, nullptr);
        const Placed stick = At(*hud, "Joystick"), attack = At(*hud, "Attack"), power = At(*hud, "PowerPanel");
        EXPECT_EQ(stick.anchorX, right ? 1 : 0);
        EXPECT_EQ(stick.x, right ? -190 : 190);
        EXPECT_EQ(attack.anchorX, right ? 0 : 1);
        EXPECT_EQ(attack.x, right ? 190 : -190);
        EXPECT_EQ(power.anchorX, 0) << "the top-left panels stay";
        EXPECT_EQ(power.x, 30);
    }
}

TEST(KeyHint, TheHintNamesTheBoundKeysAndFollowsARebinding) {
    RegisterAllComponents();
    Engine e{EngineOptions{}};
    GameObject* g = nullptr;
    e.Run([&] {
        g = e.CreateGameObject("Hint");
        g->AddComponent<Text>();
        g->AddComponent<KeyHint>()->format = "Move {move}, hit {attack}, {attack} again";
    });
    e.StepFrames(1);
    EXPECT_EQ(g->GetComponent<Text>()->text, "Move W A S D, hit J, J again");
    KeyBindings k;
    k.Bind(KeyBindings::Action::Attack, "Space");
    k.Bind(KeyBindings::Action::MoveUp, "I");
    // Both changes are made on the local k and reach the settings together here; the hint then has
    // one frame to rewrite its text.
    e.Get<ControlSettings>().SetKeys(k);
    e.StepFrames(1);
    EXPECT_EQ(g->GetComponent<Text>()->text, "Move I A S D, hit Space, Space again");
}

}  // namespace
}  // namespace kelvane
