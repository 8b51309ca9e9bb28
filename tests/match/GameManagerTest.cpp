// Scene services: display settings, scene numbers, the camera shake and the stage banner.
#include <gtest/gtest.h>

#include "match/HowToWin.h"
#include "match/MultiPlayManager.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/device/Device.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiComponents.h"
#include "presentation/UIManager.h"
#include "services/GameManager.h"
#include "support/StageScenes.h"
#include "support/TestCluster.h"

using namespace kelvane;
using nlohmann::json;
using Condition = HowToWin::Condition;

namespace {

// The templates below name their components by type string, so those types have to be registered
// before anything is instantiated from them.
void RegisterAll() {
    RegisterSceneServices();
    RegisterTerritoryComponents();
    RegisterRenderComponents();
    RegisterUiComponents();
}

// The stage number is the scene index minus 2, so 6 gives Stage 4 and 15 gives Stage 13. The kill
// count appears in the KillCount texts alone, which is why the other rows pass 0.
TEST(HowToWinText, EveryConditionInBothLanguages) {
    struct Case {
        int index;
        Condition c;
        int kills;
        bool korean;
        const char* text;
    } cases[] = {
        {6, Condition::Versus, 0, false, "Stage 4\nDefeat opposing team"},
        {6, Condition::Versus, 0, true, "Stage 4\n승리조건 : 상대팀을 물리치세요."},
        {7, Condition::Boss, 0, false, "Stage 5\nDefeat boss monster"},
        {7, Condition::Boss, 0, true, "Stage 5\n승리조건 : 적 보스를 물리치세요."},
        {3, Condition::KillCount, 20, false, "Stage 1\n20Kill Enemies."},
        {15, Condition::KillCount, 35, true, "Stage 13\n승리조건 : 적을 35킬 하세요."},
    };
    for (const Case& c : cases) EXPECT_EQ(HowToWin::BannerText(c.index, c.c, c.kills, c.korean), c.text);
}

// Members are destroyed in reverse order, so the engine goes before the scenes object whose
// directory it was given.
struct GameManagerTest : ::testing::Test {
    kelvane::testing::StageScenes scenes;
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        RegisterAll();
        EngineOptions o;
        o.dataDir = scenes.dir();
        engine = std::make_unique<Engine>(o);
        engine->templates().Add("GM", json::parse(R"({"name": "GameManager", "components": [
            {"type": "GameManager", "redMaterial": "Red", "blueMaterial": "Blue"}]})"));
        engine->templates().Add("Cam", json::parse(R"({"name": "Main Camera", "position": [3, 4, -10],
            "components": [{"type": "Camera"}]})"));
    }
    GameManager* Make() { return engine->Instantiate("GM")->GetComponent<GameManager>(); }
};

TEST_F(GameManagerTest, CreationFixesTheDisplayAndASecondCopyGoes) {
    engine->scenes().LoadSceneNow("Level4");
    Device& device = engine->Get<Device>();
    // The resolution and the full-screen flag start from values other than the expected ones, so
    // the checks below prove that creating the manager changed them.
    device.SetResolution(640, 480, true);
    GameManager* gm = Make();
    EXPECT_EQ(device.screenWidth(), 1280);
    EXPECT_EQ(device.screenHeight(), 800);
    EXPECT_FALSE(device.fullScreen());
    EXPECT_EQ(device.targetFrameRate(), 60);
    // The number is the scene's index, 6 for Level4, not the 4 in its name.
    EXPECT_EQ(gm->GetCurrentSceneNumber(), 6);
    EXPECT_EQ(gm->redMaterial, "Red");

    // The id is kept instead of the pointer, since the second object is gone after the next step
    // and a pointer to it would dangle.
    ObjectId second = Make()->gameObject().id();
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(engine->FindObject(second), nullptr);
    engine->Run([&] { EXPECT_EQ(GameManager::instance(), gm); });
    engine->Destroy(&gm->gameObject());
    engine->Step(Engine::kHeadlessFrame);
    engine->Run([&] { EXPECT_EQ(GameManager::instance(), nullptr); });
}

TEST_F(GameManagerTest, TwoOverlappingShakesBothEndWithTheCameraAtRest) {
    engine->scenes().LoadSceneNow("Level1");
    Transform& cam = engine->Instantiate("Cam")->transform();
    GameManager* gm = Make();
    engine->Step(Engine::kHeadlessFrame);
    // The rest point is (0, 0, -10) although the camera template sits at (3, 4, -10), and the
    // offsets below are measured from it.
    EXPECT_EQ(gm->initCamPosition, Vector3(0, 0, -10));
    ASSERT_EQ(gm->GetMainCam(), &cam);

    gm->ShakeCamera(0.5f);
    bool moved = false;
    for (int i = 0; i < 6; ++i) {  // 0.1 s
        engine->Step(Engine::kHeadlessFrame);
        Vector3 off = cam.position() - Vector3(0, 0, -10);
        moved = moved || off.sqrMagnitude() > 0;
        EXPECT_LE(off.magnitude(), 0.5f + 1e-4f);
    }
    EXPECT_TRUE(moved);
    // The second shake begins 0.1 s into the first, when the camera may be off its rest point.
    // Taking that shifted place as the point to return to would leave the camera displaced at the
    // end.
    gm->ShakeCamera(0.5f);
    engine->StepSeconds(0.15);  // the first shake is over, the second still runs
    engine->StepSeconds(0.2);
    EXPECT_EQ(cam.position(), Vector3(0, 0, -10));
}

TEST_F(GameManagerTest, ControlsQuitGoToTheStartSceneAndBeep) {
    engine->scenes().LoadSceneNow("Level2");
    GameManager* gm = Make();
    // The scene change is put off until the frame ends: Level2, index 4, stays active until the
    // step, and then index 0 takes over.
    gm->GoToTutorial();
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 4);  // at the end of the frame
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(engine->scenes().activeBuildIndex(), 0);
    gm = Make();
    gm->BeepSound();  // no audio manager: nothing happens
    gm->QuitGame();   // no profile: only the quit request
    EXPECT_TRUE(engine->Get<Device>().quitRequested());
}

// The banner waits for the local player and its "vs" property.
struct BannerTest : ::testing::Test {
    kelvane::testing::StageScenes scenes;
    std::unique_ptr<kelvane::testing::TestCluster> cluster;
    // These pointers are filled by Start and SpawnPlayer. Start must come first, because
    // SpawnPlayer writes to hud and text() reads banner.
    GameObject* player = nullptr;
    GameObject* banner = nullptr;
    UIManager* hud = nullptr;

    void SetUp() override {
        RegisterAll();
        cluster = std::make_unique<kelvane::testing::TestCluster>(1, 1, scenes.dir());
        Engine& e = cluster->engine(0);
        e.templates().Add("Hero", json::parse(R"({"name": "Hero"})"));
        // The text starts as "old" so that an empty text after Start shows that the banner cleared
        // it.
        e.templates().Add("Banner", json::parse(R"({"name": "HowToWin", "components": [
            {"type": "Text", "text": "old"}, {"type": "HowToWin"}]})"));
        ASSERT_TRUE(cluster->ConnectAll());
        ASSERT_TRUE(cluster->JoinSameRoom());
    }
    // The HUD learns of the local player's character.
    void SpawnPlayer() {
        cluster->engine(0).Run([&] { player = cluster->net(0).Instantiate("Hero", {}, {}); });
        ASSERT_NE(player, nullptr);
        hud->player = player->GetComponent<NetworkIdentity>();
    }
    void Start(const std::string& scene) {
        Engine& e = cluster->engine(0);
        e.scenes().LoadSceneNow(scene);
        // The banner reads the HUD's player and the match manager's kill target; both stand in
        // here on an inactive object, so none of their own start-up runs.
        GameObject* stand = e.CreateGameObject("StandIns");
        // Switched off before the components are added, since adding them to an active object
        // could run their start-up.
        stand->SetActive(false);
        hud = stand->AddComponent<UIManager>();
        e.SetSingleton<UIManager>(hud);
        auto* match = stand->AddComponent<MultiPlayManager>();
        match->killCountForWin = 20;
        e.SetSingleton<MultiPlayManager>(match);
        banner = e.Instantiate("Banner");
        cluster->Step();
    }
    std::string text() { return banner->GetComponent<Text>()->text; }
};

TEST_F(BannerTest, ShowsTheStageAndKillTargetForTenSecondsOnceThePlayerIsKnown) {
    Start("Level4");
    EXPECT_EQ(text(), "");
    cluster->StepSeconds(2);
    EXPECT_EQ(text(), "");  // no player yet
    SpawnPlayer();
    cluster->StepSeconds(2);
    EXPECT_EQ(text(), "");  // no "vs" yet
    // A "vs" of 0 counts as set, unlike a missing one, and here leads to the kill-target text with
    // the 20 from Start.
    cluster->client(0).SetLocalPlayerProperties({{"vs", int32_t(0)}});
    ASSERT_TRUE(cluster->StepUntil([&] { return !text().empty(); }, 3));
    EXPECT_EQ(text(), "Stage 4\n20Kill Enemies.");  // no profile: English
    // Counted from when the text appeared, not from the banner's creation: still up after 9.5 s
    // and gone by 10.1 s, whatever time went into waiting for the player.
    cluster->StepSeconds(9.5);
    EXPECT_TRUE(banner->activeSelf());
    cluster->StepSeconds(0.6);
    EXPECT_FALSE(banner->activeSelf());
}

TEST_F(BannerTest, NeverShowsWhileTheVersusFlagIsUnset) {
    Start("Tutorial");
    SpawnPlayer();
    // Longer than the ten seconds a shown banner lasts, so one that had begun its countdown would
    // be gone by now. Still being active means that it is waiting.
    cluster->StepSeconds(15);
    EXPECT_EQ(text(), "");
    EXPECT_TRUE(banner->activeSelf());
}

}  // namespace
