#pragma once
// An engine with its own data and save folders, a lobby scene ("SelectCharacter", build index 1)
// and a stage ("Level1"), and a profile object built the way the lobby carries it: windows
// (inactive), crystal and coin labels under their own parents, the nickname input, the
// attack-facing label and a roster of three entries.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/InputField.h"
#include "platform/ui/NativeAlert.h"
#include "platform/ui/Text.h"
#include "profile/GetDayInfo.h"
#include "profile/PlayerData.h"
#include "profile/ProfileEvents.h"
#include "profile/SoundRequests.h"
#include "profile/TempSaveDir.h"

namespace kelvane::testing {

struct ProfileFixture : ::testing::Test {
    TempSaveDir saveDir;
    TempSaveDir dataDir;
    std::unique_ptr<Engine> engine;
    int day = 5;
    std::vector<int> effects;
    std::vector<bool> muteCalls;
    std::vector<std::string> shareLabels;
    int nicknameChanges = 0;
    int rankingUploads = 0;
    std::vector<std::string> lockRefreshes;  // names of roster entries told to refresh

    void SetUp() override {
        RegisterProfileComponents();
        WriteData();
    }

    void WriteData() {
        std::filesystem::create_directories(dataDir.path() + "/scenes");
        std::ofstream(dataDir.path() + "/scenes/build.json") << R"(["Start","SelectCharacter","Tutorial","Level1"])";
        for (const char* s : {"Start", "SelectCharacter", "Tutorial", "Level1"})
            std::ofstream(dataDir.path() + "/scenes/" + s + ".json") << R"({"name": ")" << s << R"(", "objects": []})";
    }

    // A new engine on the same save folder: the game started again.
    void StartEngine(const std::string& language = "en") {
        engine.reset();
        EngineOptions o;
        o.dataDir = dataDir.path();
        o.saveDir = saveDir.path();
        o.language = language;
        engine = std::make_unique<Engine>(o);
        // The test listens where the audio, lobby, chat and ranking would.
        constexpr ObjectId kListener = ~ObjectId(0);
        SoundRequests& sound = engine->Get<SoundRequests>();
        sound.effect.Subscribe(kListener, [this](int e) { effects.push_back(e); });
        sound.mute.Subscribe(kListener, [this](bool m) { muteCalls.push_back(m); });
        ProfileEvents& l = engine->Get<ProfileEvents>();
        l.shareLabelChanged.Subscribe(kListener, [this](const std::string& s) { shareLabels.push_back(s); });
        l.nicknameChanged.Subscribe(kListener, [this](PlayerData&) { ++nicknameChanges; });
        l.rankingDue.Subscribe(kListener, [this](PlayerData&) { ++rankingUploads; });
        l.storePageUrl = "https://store.example/kelvane";
    }

    // Loads a scene and builds the profile in it; its first frame (and so Load) runs at the
    // next step.
    PlayerData* MakeProfile(const std::string& scene, bool step = true) {
        if (!engine) StartEngine();
        EXPECT_TRUE(engine->scenes().LoadSceneNow(scene));
        GameObject* root = engine->CreateGameObject("Profile");
        root->AddComponent<GetDayInfo>()->SetDaySource([this] { return day; });
        auto* p = root->AddComponent<PlayerData>();
        auto window = [&](const char* name) {
            GameObject* w = engine->CreateGameObject(name, &root->transform());
            w->SetActive(false);
            return w;
        };
        p->firstConnectionReward = window("firstConnectionReward");
        p->dailyConnectionReward = window("dailyConnectionReward");
        p->tutorialCanvas = window("tutorialCanvas");
        p->requestReviewWindow = window("requestReviewWindow");
        p->nickNameWindow = window("nickNameWindow");
        p->firstWinBonus = window("firstWinBonus");
        p->tenWinBonus = window("tenWinBonus");
        p->shareRequest = window("shareRequest");
        p->firstLoseWindow = window("firstLoseWindow");
        p->hundredLoseWindow = window("hundredLoseWindow");
        p->hundredWinWindow = window("hundredWinWindow");
        p->hundredKillWindow = window("hundredKillWindow");
        p->tenLoseWindow = window("tenLoseWindow");
        p->ground100Window = window("ground100Window");
        p->ground1000Window = window("ground1000Window");
        p->ground10000Window = window("ground10000Window");
        p->playthroughWindow = window("playthroughWindow");
        p->playthrough2Window = window("playthrough2Window");
        auto label = [&](const char* name) {
            GameObject* holder = engine->CreateGameObject(std::string(name) + "Holder", &root->transform());
            return engine->CreateGameObject(name, &holder->transform())->AddComponent<Text>();
        };
        p->crystalText = label("crystalText");
        p->coinText = label("coinText");
        p->seeEnemyText = engine->CreateGameObject("seeEnemyText", &root->transform())->AddComponent<Text>();
        p->nickNameText = engine->CreateGameObject("nickNameInput", &root->transform())->AddComponent<InputField>();
        GameObject* roster = engine->CreateGameObject("Characters", &root->transform());
        for (const char* name : {"Knight", "Mage", "Archer"}) engine->CreateGameObject(name, &roster->transform());
        p->characterParent = &roster->transform();
        if (step) engine->Step(Engine::kHeadlessFrame);
        return p;
    }

    save::SaveStore& store() { return engine->Get<SaveStoreModule>().store(); }
    nlohmann::json Saved() { return store().LoadRaw(PlayerData::kSaveKey).value_or(nlohmann::json()); }
    void Seconds(double s) { engine->StepSeconds(s); }
    const AlertDialog* Alert() { return engine->Get<NativeAlert>().current(); }

    // Writes a saved profile as a stage would leave it: a fresh profile with changes applied.
    template <class Fn>
    void SaveFromStage(Fn change) {
        PlayerData* p = MakeProfile("Level1");
        change(*p);
        p->Save();
        ASSERT_TRUE(p->lastSave().ok()) << p->lastSave().message;
    }
};

}  // namespace kelvane::testing
