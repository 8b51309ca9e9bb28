/*
 * Builds a lobby that tests load from files on disk and then read back by object path. The order
 * matters: component types are registered, the files written, an engine made on that folder, a
 * profile saved, and only then the lobby scene loaded. LobbyEngineFixture runs that whole order
 * for one engine, while the free functions and LobbyView take whatever folder or engine they are
 * given, so a test with several clients can use them too. LobbyView stores no scene objects and
 * looks them up on each call, so a scene change does not leave it with old pointers.
 */
#pragma once
// A small data folder for the lobby tests: the build list, empty start, tutorial and stage
// scenes ("Level1".."Level13"), and a compact lobby scene ("SelectCharacter") that carries
// every reference the lobby code uses: the profile, a roster of three entries (Knight, a locked
// Mage for 30 crystals, Archer), the lobby manager with its labels, buttons and windows, the
// advert controller and a friend list. Also helpers to read a client's lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lobby/AdController.h"
#include "lobby/CharacterSelectLobby.h"
#include "lobby/LobbyCharacter.h"
#include "lobby/LobbyManager.h"
#include "lobby/UnLock.h"
#include "lobby/WaitPlayer.h"
#include "platform/PlatformComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/save/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "profile/ProfileStore.h"
#include "profile/TempSaveDir.h"

namespace kelvane::testing {

// References starting with "/" are paths from a root object, and "@/" starts at the component's
// own object, so "@/Count" on Wait is "/UI/Wait/Count". Renaming an object means changing these
// paths and those in the tests. Windows start inactive so that a test can see them open. The order
// in needDisable is the order in which the back key closes windows. characterType is written as a
// name for two entries and as a number for the third, so both forms are loaded.
inline const char* kTestLobbyScene = R"({
  "name": "SelectCharacter",
  "objects": [
    {"name": "Profile", "components": [
      {"type": "GetDayInfo"},
      {"type": "PlayerData", "characterParent": "/Characters", "crystalText": "/UI/Crystal/Value",
       "coinText": "/UI/Coin/Value"}]},
    {"name": "Audio", "components": [{"type": "AudioManager"}]},
    {"name": "Characters", "components": [
      {"type": "CharacterSelectLobby", "data": "/Profile", "joinButton": "/UI/Join", "unLockButton": "/UI/Unlock",
       "jobText": "/UI/Job", "coinText": "/UI/Coin/Value", "crystalText": "/UI/Crystal/Value", "descText": "/UI/Desc"}],
     "children": [
      {"name": "Knight", "position": [-15, -1.5, 0], "components": [
        {"type": "LobbyCharacter", "characterType": "Knight", "jobName": "기사", "value": 0, "fullHp": 20, "power": 3}],
       "children": [{"name": "Lock"}, {"name": "UpgradeAd", "children": [{"name": "Status", "components": [{"type": "Text"}]}]}]},
      {"name": "Mage", "position": [0, -1.5, 0], "components": [
        {"type": "LobbyCharacter", "characterType": "Mage", "jobName": "마법사", "value": 30, "fullHp": 16, "power": 4,
         "lockCharacter": true}],
       "children": [{"name": "Lock"}, {"name": "UpgradeAd", "children": [{"name": "Status", "components": [{"type": "Text"}]}]}]},
      {"name": "Archer", "position": [15, -1.5, 0], "components": [
        {"type": "LobbyCharacter", "characterType": 2, "jobName": "궁수", "value": 20, "fullHp": 18, "power": 2}],
       "children": [{"name": "Lock"}, {"name": "UpgradeAd", "children": [{"name": "Status", "components": [{"type": "Text"}]}]}]}
     ]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Join", "components": [{"type": "Button"}]},
      {"name": "Unlock", "components": [{"type": "Button"},
        {"type": "UnLock", "lobby": "/Characters", "descText": "/UI/Desc", "crystalText": "/UI/Crystal/Value"}]},
      {"name": "Start", "components": [{"type": "Button"}]},
      {"name": "Job", "components": [{"type": "Text"}]},
      {"name": "Info", "components": [{"type": "Text"}]},
      {"name": "Desc", "active": false, "components": [{"type": "Text"}]},
      {"name": "Connecting", "components": [{"type": "Text"}]},
      {"name": "Names", "components": [{"type": "Text"}]},
      {"name": "Share", "components": [{"type": "Text"}]},
      {"name": "Nick", "components": [{"type": "Text"}]},
      {"name": "Crystal", "children": [{"name": "Value", "components": [{"type": "Text"}]}]},
      {"name": "Coin", "children": [{"name": "Value", "components": [{"type": "Text"}]}]},
      {"name": "AdCount", "components": [{"type": "Text"}]},
      {"name": "Wait", "active": false, "components": [
        {"type": "WaitPlayer", "currentPlayerCountText": "@/Count", "turnToPublicButton": "@/Public"}],
       "children": [{"name": "Count", "components": [{"type": "Text"}]}, {"name": "Public"}]},
      {"name": "Options", "active": false},
      {"name": "Thanks", "active": false},
      {"name": "Ranking", "active": false},
      {"name": "Friends"}
    ]},
    {"name": "Lobby", "components": [
      {"type": "LobbyManager", "joinButton": "/UI/Join", "gameStart": "/UI/Start", "connectionInfoText": "/UI/Info",
       "desc": "/UI/Connecting", "nicknameText": "/UI/Nick", "connectedPlayerName": "/UI/Names", "shareText": "/UI/Share",
       "characterCanvas": "/Characters", "friendParentObject": "/UI/Friends", "friendTemplate": "TestFriend",
       "data": "/Profile", "waitPlayer": "/UI/Wait", "optionCanvas": "/UI/Options", "thanskToShare": "/UI/Thanks",
       "needDisable": ["/UI/Ranking", "/UI/Options"], "fixedFriendIds": ["aaaaa", "bbbbb"],
       "storeUrl": "https://store.example/kelvane"}]},
    {"name": "Ads", "components": [
      {"type": "AdController", "data": "/Profile", "remainTodaysCrystalAdText": "/UI/AdCount", "characterCanvas": "/Characters"}]}
  ]})";

// Writes the test data folder.
inline void WriteLobbyTestData(const std::string& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(fs::path(dir) / "scenes");
    fs::create_directories(fs::path(dir) / "templates");
    nlohmann::json build = {"Start", "SelectCharacter", "Tutorial"};
    // The 13 stages match the highest one ChooseStage can return, so any stage the lobby picks has
    // a scene file.
    for (int i = 1; i <= 13; ++i) build.push_back("Level" + std::to_string(i));
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before an engine opens it. The same holds for the writes below.
    std::ofstream(fs::path(dir) / "scenes/build.json") << build.dump();
    for (const auto& name : build) {
        const std::string n = name.get<std::string>();
        // The lobby is skipped because it gets its full scene after the loop, not an empty one.
        if (n == "SelectCharacter") continue;
        std::ofstream(fs::path(dir) / ("scenes/" + n + ".json")) << R"({"name": ")" << n << R"(", "objects": []})";
    }
    std::ofstream(fs::path(dir) / "scenes/SelectCharacter.json") << kTestLobbyScene;
    // The file name has to match friendTemplate in the lobby scene, and the Status child carries
    // the text that the friend tests read.
    std::ofstream(fs::path(dir) / "templates/TestFriend.json")
        << R"({"name": "TestFriend", "children": [{"name": "Status", "components": [{"type": "Text"}]}]})";
}

// Writes a saved profile with this id and nickname (and any other fields) before the lobby loads.
inline void SaveProfile(Engine& e, const std::string& guid, const std::string& nick, nlohmann::json more = {}) {
    nlohmann::json j = {{"guid", guid}, {"nickName", nick}};
    // The default argument is a null value, which update would reject with an exception, hence the
    // check. Given fields replace existing ones, so a "guid" in more wins over the parameter.
    if (more.is_object()) j.update(more);
    ASSERT_TRUE(e.Get<SaveStoreModule>().store().Save(PlayerData::kSaveKey, j));
}

inline void RegisterLobbyTestComponents() {
    // Called from SetUp, so it runs again for every test in the process.
    RegisterPlatformComponents();
    RegisterPresentationAudio();
    RegisterLobbyComponents();
}

// Reading one client's lobby.
struct LobbyView {
    // A view must not outlive its engine. LobbyEngineFixture replaces its engine in Open, so a
    // view taken before a restart is no longer valid.
    Engine& e;
    GameObject* Find(const std::string& path) const {
        auto slash = path.find('/');
        GameObject* root = nullptr;
        // The path is split at the first slash: "UI/Wait/Count" looks for the root "UI" and then
        // for "Wait/Count" below it.
        for (GameObject* r : e.roots())
            if (r->name() == path.substr(0, slash)) root = r;
        // A path without a slash has to return here: npos + 1 wraps to 0, so the search below
        // would look for the root's own name among its children.
        if (!root || slash == std::string::npos) return root;
        Transform* t = root->transform().Find(path.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    LobbyManager* lobby() const { return e.Singleton<LobbyManager>(); }
    PlayerData* profile() const { return e.FindObjectOfType<PlayerData>(true); }
    CharacterSelectLobby* roster() const { return e.FindObjectOfType<CharacterSelectLobby>(true); }
    AdController* ads() const { return e.FindObjectOfType<AdController>(true); }
    std::string Label(const std::string& path) const {
        GameObject* g = Find(path);
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        // A missing object or text gives a marker with the path in it, so a mistyped path shows up
        // in the failure and is not mistaken for an empty label.
        return t ? t->text : std::string("<no label " + path + ">");
    }
    bool Showing(const std::string& path) const {
        GameObject* g = Find(path);
        // Reads the object's own flag and not that of its parents, so "UI/Wait/Public" can count
        // as showing while the Wait window is closed. False covers both hidden and missing.
        return g && g->activeSelf();
    }
    bool Interactable(const std::string& path) const {
        GameObject* g = Find(path);
        Button* b = g ? g->GetComponent<Button>() : nullptr;
        return b && b->interactable;
    }
    std::vector<std::string> RosterOrder() const {
        std::vector<std::string> out;
        if (auto* r = roster())
            for (Transform* c : r->transform().children()) out.push_back(c->gameObject().name());
        // Names come in the current child order, so a change of order in the scene shows here;
        // without a roster the list is empty.
        return out;
    }
    std::vector<std::string> Effects() const {
        SilentAudioBackend* s = e.Get<AudioSystem>().silent();
        return s ? s->PlayedClips() : std::vector<std::string>{};
    }
    std::vector<std::string> AnalyticsEvents() const {
        std::vector<std::string> out;
        std::ifstream in(std::filesystem::path(e.options().saveDir) / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            // Parsing without exceptions gives a discarded value for a broken line, which is then
            // skipped. If the file does not exist, the loop never runs and the list is empty.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_discarded() && j.contains("event")) out.push_back(j["event"].get<std::string>());
        }
        return out;
    }
};

// One engine with the test lobby loaded (no room service: the lobby keeps trying to connect,
// which the roster, advert and achievement tests do not need).
struct LobbyEngineFixture : ::testing::Test {
    TempSaveDir dataDir;
    TempSaveDir saveDir;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        RegisterLobbyTestComponents();
        WriteLobbyTestData(dataDir.path());
    }
    // A new engine on the same save folder with the lobby loaded and its first frames run,
    // after saving a profile with these fields (over an id and a nickname).
    void StartLobby(nlohmann::json profile = {}, const std::string& language = "en") {
        // Open takes a null profile to mean that nothing is to be saved. A start without fields is
        // therefore turned into an empty object, so the id and nickname are still written.
        Open(language, profile.is_null() ? nlohmann::json::object() : profile);
    }
    // The game started again on what is saved.
    void RestartLobby(const std::string& language = "en") { Open(language, nlohmann::json()); }
    void Open(const std::string& language, const nlohmann::json& profile) {
        // The old engine goes before the new one is built; otherwise both would be alive on the
        // same save folder for a moment.
        engine.reset();
        EngineOptions o;
        o.dataDir = dataDir.path();
        o.saveDir = saveDir.path();
        o.language = language;
        engine = std::make_unique<Engine>(o);
        // The save has to come before the scene load, or the lobby would start without it. With
        // {"coin": 5} the entry holds the id "abcde", the nickname "Hana" and 5 coins.
        if (profile.is_object()) SaveProfile(*engine, "abcde", "Hana", profile);
        ASSERT_TRUE(engine->scenes().LoadSceneNow("SelectCharacter"));
        engine->StepFrames(2);
    }
    LobbyView View() { return LobbyView{*engine}; }
    // Valid only after the lobby has loaded, and only until the next Open, which destroys the
    // engine that owns the object.
    PlayerData& Profile() { return *View().profile(); }
    CharacterSelectLobby& Roster() { return *View().roster(); }
    void Run(const std::function<void()>& fn) { engine->Run(fn); }
    void Seconds(double s) { engine->StepSeconds(s); }
    nlohmann::json SavedEntry(const std::string& key) {
        // An entry that was never saved comes back as null, so a test can check for that without
        // handling an optional.
        return engine->Get<SaveStoreModule>().store().LoadRaw(key).value_or(nlohmann::json());
    }
    int Count(const std::vector<std::string>& v, const std::string& s) {
        return int(std::count(v.begin(), v.end(), s));
    }
};

}  // namespace kelvane::testing
