// Texts by language (static label translations and the random tips) and the match HUD.
#include <gtest/gtest.h>

#include <set>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/device/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "presentation/HelpText.h"
#include "presentation/MultiLanguage.h"
#include "presentation/PresentationComponents.h"
#include "presentation/UIManager.h"
#include "profile/PlayerData.h"

using namespace kelvane;
using nlohmann::json;

namespace {

// Runs the text and HUD components on small templates written as JSON in the tests. Boot registers
// the component types and starts an engine with a given device language, Make turns a JSON node
// into a live object and steps one frame, and Label builds on Make to return what a translated
// label shows. Boot has to come first, since Make uses the engine it creates. Calling Boot again
// replaces the engine, so pointers to earlier objects must not be used after it.
struct TextsTest : ::testing::Test {
    std::unique_ptr<Engine> engine;
    void Boot(const std::string& language) {
        RegisterPresentationComponents();
        RegisterUiComponents();
        RegisterProfileComponents();
        EngineOptions o;
        o.language = language;
        engine = std::make_unique<Engine>(o);
    }
    GameObject* Make(const json& node) {
        // The counter is static, so template names T0, T1 and so on stay distinct across calls and
        // tests; the HUD test's own T_hud cannot clash with them.
        static int n = 0;
        std::string name = "T" + std::to_string(n++);
        engine->templates().Add(name, node);
        GameObject* g = nullptr;
        engine->Run([&] { g = engine->Instantiate(name); });
        engine->StepFrames(1);
        return g;
    }
    std::string Label(const json& translations) {
        // The caller passes just the language fields; the type is added to a copy, so the table
        // rows stay unchanged.
        json comp = translations;
        comp["type"] = "MultiLanguage";
        GameObject* g = Make({{"name", "Label"}, {"components", {{{"type", "Text"}, {"text", "시작"}}, comp}}});
        return g->GetComponent<Text>()->text;
    }
};

// The Korean text sits in the Text component itself and is what a Korean device keeps. Other
// devices use their own field if it has text and fall back to eng otherwise: for "ja", an empty
// jpn shows "Start", just as a missing vnd does for "vi".
TEST_F(TextsTest, LabelsShowTheTranslationForTheDeviceLanguage) {
    struct Case {
        const char* device;
        json fields;
        const char* shown;
    } cases[] = {
        {"ko", {{"eng", "Start"}, {"jpn", "スタート"}}, "시작"},
        {"en", {{"eng", "Start"}, {"jpn", "スタート"}}, "Start"},
        {"fr", {{"eng", "Start"}}, "Start"},
        {"ja", {{"eng", "Start"}, {"jpn", "スタート"}}, "スタート"},
        {"ja", {{"eng", "Start"}, {"jpn", ""}}, "Start"},
        {"vi", {{"eng", "Start"}, {"vnd", "Bắt đầu"}}, "Bắt đầu"},
        {"vi", {{"eng", "Start"}}, "Start"},
    };
    for (const Case& c : cases) {
        Boot(c.device);
        EXPECT_EQ(Label(c.fields), c.shown) << c.device;
    }
}

TEST_F(TextsTest, TheSceneProfilesLanguageDecidesOnceItExists) {
    Boot("en");
    GameObject* profile = Make(json{{"name", "PlayerData"}, {"components", {{{"type", "PlayerData"}}}}});
    // The device says English, but the label made afterwards keeps its Korean text, so the
    // profile's language outranks the device's. It must be set before Label runs, because the
    // label is built and read inside that call.
    profile->GetComponent<PlayerData>()->language = PlayerData::Language::Korea;
    EXPECT_EQ(Label({{"eng", "Start"}}), "시작");
}

TEST(HelpTextLists, BuiltInTipsAreTheEightKoreanAndSevenEnglishOnes) {
    auto ko = HelpText::DefaultKorean();
    auto en = HelpText::DefaultEnglish();
    ASSERT_EQ(ko.size(), 8u);
    ASSERT_EQ(en.size(), 7u);
    EXPECT_EQ(ko[0], "공격하지 않고 있으면 HP가 회복됩니다.");
    EXPECT_EQ(ko[5], "2회차부터가 진짜 시작입니다.");
    EXPECT_EQ(ko[7], "승리할때 땅을 18개 이상 소유하고 있으면 다이아를 두개 더 받습니다.");
    EXPECT_EQ(en[1], "Attack power will increases as much as ground amount.");
    EXPECT_EQ(en[4], "You can change your nickname in the option");
    EXPECT_EQ(en[5], "When enemies die, they give a item.");
    EXPECT_EQ(en[6], "If you win with more than 18 grounds, you can get 3 crystals.");
}

// Japanese has no tip list of its own and is expected to draw from the English one.
TEST_F(TextsTest, HelpTextShowsARandomTipOfTheDeviceLanguageOnEveryActivation) {
    for (const char* device : {"en", "ja", "ko"}) {
        Boot(device);
        const bool korean = std::string(device) == "ko";
        const auto list = korean ? HelpText::DefaultKorean() : HelpText::DefaultEnglish();
        GameObject* g = Make(json::parse(R"({"name": "Tip", "components": [{"type": "Text"}, {"type": "HelpText"}]})"));
        std::set<std::string> seen;
        // Switching the object off and on draws a new tip. If the draws are uniform, the chance
        // that 200 of them miss one of eight tips is about 8 * (7/8)^200, roughly 2 in 100
        // billion, so comparing whole sets is stable.
        for (int i = 0; i < 200; ++i) {
            g->SetActive(false);
            g->SetActive(true);
            seen.insert(g->GetComponent<Text>()->text);
        }
        EXPECT_EQ(seen, std::set<std::string>(list.begin(), list.end())) << device;
    }
}

TEST_F(TextsTest, HudClearsTheSkillGaugeAndASecondHudDestroysItself) {
    Boot("en");
    const json hud = json::parse(R"({"name": "HUD", "components": [{"type": "UIManager", "skillImg": "Skill"}],
        "children": [{"name": "Skill", "components": [{"type": "Image", "fillAmount": 0.7}]}]})");
    engine->templates().Add("T_hud", hud);
    GameObject* first = Make(hud);
    auto* ui = first->GetComponent<UIManager>();
    // The template starts the gauge at 0.7, so reading 0 shows that the HUD cleared it. It also
    // shows that the name "Skill" in skillImg was resolved to the child's Image.
    EXPECT_EQ(ui->skillImg->fillAmount, 0);
    // The id is kept instead of a pointer because the object is gone after the next frame; looking
    // up an id is still valid then and gives null.
    ObjectId second = 0;
    engine->Run([&] { second = engine->Instantiate("T_hud")->id(); });
    engine->StepFrames(1);
    EXPECT_EQ(engine->FindObject(second), nullptr);
    engine->Run([&] {
        EXPECT_EQ(UIManager::instance(), ui);
        // Buttons without a local player do nothing.
        ui->Attack();
        ui->Dash();
        ui->Skill();
    });
    engine->Destroy(first);
    engine->StepFrames(1);
    // Once the surviving HUD is destroyed the static instance is null again, so it does not dangle
    // into a later scene.
    engine->Run([&] { EXPECT_EQ(UIManager::instance(), nullptr); });
}

}  // namespace
