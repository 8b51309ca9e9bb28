// The shipped start and lobby scenes: the start scene loads the lobby with its progress bar and
// keeps the pools, the audio manager and the network template list; the lobby scene builds
// without unknown types or broken fields, shows the roster of ten with the Knight selected on a
// first run, and two clients go through it into a stage.
#include "support/TestPaths.h"
#include <filesystem>
#include <fstream>

#include "content/Content.h"
#include "lobby/Archievement.h"
#include "lobby/LevelLoader.h"
#include "lobby/LobbySceneFixture.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/device/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "services/GameManager.h"
#include "services/MyNetworkPool.h"
#include "services/ObjectPooler.h"
#include "support/TestCluster.h"

using namespace kelvane;
using kelvane::testing::LobbyView;

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test and runs SetUp before the body, so each test has
// its own pair of directory objects. The data directory gets a copy of the shipped data because
// SetUp adds scene files to it; the save directory stays a separate one, which only the first test
// passes to its engine.
struct LobbySceneTest : ::testing::Test {
    TempSaveDir data;
    TempSaveDir save;

    // The game's data folder with empty tutorial and stage scenes beside the real ones.
    void SetUp() override {
        // The scenes name their components by type, so both registrations have to come before a
        // test loads a scene.
        RegisterAllComponents();
        kelvane::testing::RegisterLobbyTestComponents();
        const fs::path real(::kelvane::testing::DataDir());
        fs::copy(real, data.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (const char* n : {"Tutorial", "Level1", "Level2", "Level3", "Level4", "Level5", "Level6", "Level7",
                              "Level8", "Level9", "Level10", "Level11", "Level12", "Level13"}) {
            const fs::path p = fs::path(data.path()) / "scenes" / (std::string(n) + ".json");
            // A placeholder is written only for a name that has no file yet, so a shipped scene of
            // the same name stays as it is. With an empty object list, the stage can be loaded for
            // its name alone, which is what the two-client test compares.
            if (!fs::exists(p)) std::ofstream(p) << R"({"name": ")" << n << R"(", "objects": []})";
        }
    }
};

TEST_F(LobbySceneTest, TheStartSceneLoadsTheLobbyAndKeepsTheRunningGamesServices) {
    EngineOptions o;
    o.dataDir = data.path();
    o.saveDir = save.path();
    o.language = "en";
    Engine e(o);
    ::testing::internal::CaptureStderr();
    // The capture starts before this load, so a message printed while the start scene is built
    // already counts against the empty-output check further down.
    ASSERT_TRUE(e.scenes().LoadSceneNow("Start"));
    e.StepFrames(2);
    auto* loader = e.FindObjectOfType<LevelLoader>();
    ASSERT_NE(loader, nullptr);
    ASSERT_NE(loader->slider, nullptr);
    ASSERT_NE(loader->kelvaneText, nullptr);
    EXPECT_EQ(e.Get<Device>().screenWidth(), 1280);
    EXPECT_TRUE(e.Get<Device>().fullScreen());
    // Starting below zero lets the first comparison pass even when the bar still stands at 0.
    float last = -1;
    bool opened = false;
    // The loop ends when the start scene is left, or after 200 steps if the load hangs; the scene
    // name check after the loop tells the two apart.
    for (int i = 0; i < 200 && e.scenes().activeName() == "Start"; ++i) {
        // The loader is looked up again on each pass instead of reusing the pointer from above,
        // because it goes away with its scene.
        if (auto* l = e.FindObjectOfType<LevelLoader>()) {
            EXPECT_GE(l->slider->value, last);
            EXPECT_LE(l->slider->value, 0.9f);
            // The text travels with the bar: a value of 0 puts it at x = -700, 0.5 at 0 and 0.9 at
            // 560.
            EXPECT_FLOAT_EQ(l->kelvaneText->localPosition().x, 1400.0f * l->slider->value - 700.0f);
            last = l->slider->value;
            // The open chest has to be remembered here, since the loader can no longer be asked
            // once the lobby is active.
            opened = opened || l->chest->sprite == "ChestOpen";
        }
        e.Step(Engine::kHeadlessFrame);
    }
    EXPECT_EQ(e.scenes().activeName(), "SelectCharacter");
    EXPECT_GT(last, 0.0f);
    EXPECT_TRUE(opened);
    e.StepFrames(3);
    // The captured text is taken only after three lobby frames, so messages from building and
    // starting the lobby count as well as those from the start scene.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(e.FindObjectOfType<LevelLoader>(true), nullptr);
    // These three were placed by the start scene; finding them now shows that they outlived the
    // change to the lobby.
    EXPECT_NE(e.FindObjectOfType<ObjectPooler>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<AudioManager>(), nullptr);
    EXPECT_NE(e.FindObjectOfType<MyNetworkPool>(), nullptr);

    LobbyView v{e};
    ASSERT_NE(v.roster(), nullptr);
    EXPECT_EQ(v.RosterOrder().size(), 10u);
    EXPECT_EQ(v.roster()->selected()->gameObject().name(), "Knight");
    EXPECT_FALSE(v.roster()->selected()->lockCharacter);
    EXPECT_EQ(v.Label("UI/Job"), "Knight");
    EXPECT_TRUE(v.Showing("UI/Join"));
    EXPECT_FALSE(v.Showing("UI/Unlock"));
    for (int i = 0; i < 10; ++i) {
        LobbyCharacter* c = v.roster()->EntryAt(i);
        ASSERT_NE(c, nullptr);
        // With nothing saved yet, the Knight must be open and the other nine locked.
        EXPECT_EQ(c->lockCharacter, c->type != LobbyCharacter::CharacterType::Knight) << i;
        EXPECT_FALSE(c->jobName.empty());
        EXPECT_GT(c->fullHp, 0);
        EXPECT_NE(c->rig, nullptr);
        // Entries stand 15 apart with the second one in the middle: entry 0 at -15, entry 1 at 0,
        // entry 9 at 120.
        EXPECT_FLOAT_EQ(c->transform().localPosition().x, 15.0f * i - 15.0f);
    }
    // Every window the profile opens is there, closed.
    PlayerData* p = v.profile();
    for (GameObject* w :
         {p->firstConnectionReward, p->dailyConnectionReward, p->tutorialCanvas, p->requestReviewWindow,
          p->nickNameWindow, p->firstWinBonus, p->tenWinBonus, p->shareRequest, p->firstLoseWindow,
          p->hundredLoseWindow, p->hundredWinWindow, p->hundredKillWindow, p->tenLoseWindow, p->ground100Window,
          p->ground1000Window, p->ground10000Window, p->playthroughWindow, p->playthrough2Window})
        ASSERT_NE(w, nullptr);
    EXPECT_NE(p->nickNameText, nullptr);
    EXPECT_NE(p->seeEnemyText, nullptr);
    EXPECT_EQ(p->seeEnemyText->text, "When attacking, look closest enemy ");
    EXPECT_EQ(e.FindObjectsOfType<Archievement>(true).size(), 14u);
    LobbyManager* lobby = v.lobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_NE(lobby->waitPlayer, nullptr);
    EXPECT_NE(lobby->gameStart, nullptr);
    EXPECT_EQ(lobby->fixedFriendIds.size(), 2u);
    for (GameObject* w : lobby->needDisable) EXPECT_NE(w, nullptr);
    // The first-run windows come up in turn.
    e.StepSeconds(3.1);
    EXPECT_TRUE(p->firstConnectionReward->activeSelf());
}

TEST_F(LobbySceneTest, TwoClientsGoThroughTheShippedLobbyIntoAStage) {
    // The cluster reads the copied data folder, because the stage it ends up in may exist only as
    // a placeholder there.
    kelvane::testing::TestCluster cluster(2, 11, data.path());
    for (int i = 0; i < 2; ++i) {
        // The profile has to be saved before the lobby scene loads. The names P0 and P1 given here
        // are the ones the waiting list shows later.
        kelvane::testing::SaveProfile(cluster.engine(i), "pl00" + std::to_string(i), "P" + std::to_string(i),
                                      {{"today", "00"}, {"characterOrder", nlohmann::json::array()}});
        ASSERT_TRUE(cluster.engine(i).scenes().LoadSceneNow("SelectCharacter"));
    }
    ASSERT_TRUE(cluster.StepUntil([&] { return cluster.client(0).InLobby() && cluster.client(1).InLobby(); }));
    // The clients join one after the other. Client 0 must be in the room before client 1 presses
    // the button, since the test goes on to treat client 0 as the host and expects its name first.
    for (int i = 0; i < 2; ++i) {
        LobbyView v{cluster.engine(i)};
        GameObject* join = v.Find("UI/Join");
        ASSERT_NE(join, nullptr);
        cluster.engine(i).Run([&] { join->GetComponent<Button>()->Click(); });
        ASSERT_TRUE(cluster.StepUntil([&] { return cluster.client(i).InRoom(); }));
    }
    // The window's count and names are read only after this pause, which gives the second join
    // time to show on the host.
    cluster.StepSeconds(0.6);
    LobbyView host{cluster.engine(0)};
    EXPECT_EQ(host.Label("UI/WaitPlayer/Count"), "2");
    EXPECT_EQ(host.Label("UI/WaitPlayer/Names"), "P0, P1");
    cluster.engine(0).Run([&] { host.Find("UI/WaitPlayer/Start")->GetComponent<Button>()->Click(); });
    // Searching from position 0 makes this a prefix test, so it accepts whichever stage was
    // picked. The second condition demands that both clients stand in the same stage at the same
    // moment, so one client arriving alone is not enough.
    ASSERT_TRUE(cluster.StepUntil([&] {
        return cluster.engine(0).scenes().activeName().rfind("Level", 0) == 0 &&
               cluster.engine(1).scenes().activeName() == cluster.engine(0).scenes().activeName();
    }));
}

}  // namespace
