// The player's settings: volumes to the mixer in decibels, saved and read back in the next
// session; the language to the device and the profile; the auto-fill choice to the lobby.
#include <gtest/gtest.h>

#include "lobby/GameSettings.h"
#include "lobby/LobbySceneFixture.h"
#include "platform/audio/AudioMixer.h"
#include "platform/device/Device.h"
#include "platform/ui/Text.h"
#include "profile/ControlSettings.h"

namespace kelvane::testing {
namespace {

// Changes settings through GameSettings and checks where they arrive: mixer, lobby, device,
// profile, key bindings and save entry. Tests that cover saving restart the lobby and read the
// values again. Settings() creates the component when the lobby has none, and key changes pass
// through ControlSettings, which hands the captured key on during a later frame.
struct GameSettingsTest : LobbyEngineFixture {
    GameSettings& Settings() {
        // Looked up on every call and not cached, because a language change loads the lobby again
        // and a kept pointer would outlive its object.
        GameSettings* s = engine->FindObjectOfType<GameSettings>(true);
        if (!s) {
            Run([&] { engine->CreateGameObject("Settings")->AddComponent<GameSettings>(); });
            // Gives a newly created component time to start and read the saved values before a
            // test looks at them.
            engine->StepFrames(2);
            s = engine->FindObjectOfType<GameSettings>(true);
        }
        return *s;
    }
    ControlSettings& Controls() { return engine->Get<ControlSettings>(); }
    // The keys window's labels, given to the settings (the compact lobby has none).
    void GiveKeyLabels() {
        Run([&] {
            GameSettings& s = Settings();
            s.keysStatus = engine->CreateGameObject("Status")->AddComponent<Text>();
            s.controlsLabel = engine->CreateGameObject("Controls")->AddComponent<Text>();
            // Cleared first so that a second call would not leave two sets of labels. The new ones
            // follow the order of the actions, so index 0 is Move up and index 4 is Attack.
            s.keyLabels.clear();
            for (int i = 0; i < KeyBindings::kActionCount; ++i)
                s.keyLabels.push_back(engine->CreateGameObject("Key")->AddComponent<Text>());
        });
    }
    // A click on the action's row, then a key, as the window hands it over.
    void Rebind(KeyBindings::Action a, const std::string& key) {
        // Only starts the wait for a key; the binding changes after Capture and another frame.
        Run([&] { Settings().Rebind(int(a)); });
        engine->StepFrames(1);
        Controls().Capture(key);
        engine->StepFrames(1);
    }
};

TEST_F(GameSettingsTest, VolumesAreDecibelsOfThePercentAndSilenceAtZero) {
    // The values follow 20 * log10(percent / 100): 50 gives about -6.02 and 10 gives -20. Zero has
    // no logarithm, so zero and below are held at -80, and anything above 100 at 0.
    const std::pair<float, float> table[] = {{100, 0}, {50, -6.0206f}, {10, -20}, {0, -80}, {-5, -80}, {140, 0}};
    for (auto [percent, db] : table) EXPECT_NEAR(GameSettings::Decibels(percent), db, 1e-3) << percent;
}

TEST_F(GameSettingsTest, ChangesReachTheMixerAndTheLobbyAndOutliveTheSession) {
    StartLobby();
    Run([&] {
        Settings().SetMusicVolume(50);
        Settings().SetEffectVolume(0);
        Settings().SetAutoFillBots(true);
    });
    AudioMixer& mixer = engine->Get<AudioMixer>();
    EXPECT_NEAR(mixer.GetFloat("Sound"), -6.02f, 0.01);
    EXPECT_NEAR(mixer.GetFloat("Effect"), -80, 0.01);
    EXPECT_TRUE(View().lobby()->autoFillBots);
    // The save holds the percentage, not the decibels sent to the mixer.
    EXPECT_EQ(SavedEntry(GameSettings::kSaveKey)["musicVolume"], 50);

    RestartLobby();
    // Must come before the mixer and lobby checks, since it creates the component if needed, and
    // that component applies the saved values.
    GameSettings& again = Settings();
    EXPECT_EQ(again.musicVolume, 50);
    EXPECT_EQ(again.effectVolume, 0);
    EXPECT_TRUE(again.autoFillBots);
    EXPECT_NEAR(engine->Get<AudioMixer>().GetFloat("Sound"), -6.02f, 0.01);
    EXPECT_TRUE(View().lobby()->autoFillBots);
}

TEST_F(GameSettingsTest, TheLanguageButtonGoesRoundTheFourLanguagesAndTheProfileFollows) {
    StartLobby({}, "en");
    // The device starts in English, yet the first press gives "ko"; five presses are needed to see
    // the round close. The profile has no value of its own for English and stores Other.
    const std::pair<const char*, PlayerData::Language> order[] = {{"ko", PlayerData::Language::Korea},
                                                                  {"en", PlayerData::Language::Other},
                                                                  {"ja", PlayerData::Language::Japan},
                                                                  {"vi", PlayerData::Language::Vietnam},
                                                                  {"ko", PlayerData::Language::Korea}};
    for (auto [code, language] : order) {
        Run([&] { Settings().NextLanguage(); });
        engine->StepFrames(3);  // the lobby is loaded again
        EXPECT_EQ(Settings().language, code);
        EXPECT_EQ(Profile().language, language) << code;
        EXPECT_EQ(engine->Get<Device>().systemLanguage(), Device::ParseLanguage(code));
    }
}

TEST_F(GameSettingsTest, AReboundKeyAndTheStickSideAreSavedAndComeBackInTheNextSession) {
    StartLobby();
    Rebind(KeyBindings::Action::Attack, "Space");
    Run([&] { Settings().NextStickSide(); });
    engine->StepFrames(1);
    const nlohmann::json saved = SavedEntry(GameSettings::kSaveKey);
    EXPECT_NE(std::find(saved["keys"].begin(), saved["keys"].end(), "Attack=Space"), saved["keys"].end()) << saved;
    EXPECT_EQ(saved["stickSide"], "right");

    RestartLobby();
    // Called for its effect only: the component has to exist for the saved keys and stick side to
    // reach ControlSettings.
    Settings();
    EXPECT_EQ(Controls().keys().KeyFor(KeyBindings::Action::Attack), "Space");
    // GameKey translates the pressed key back to the action's default key, so Space now counts as
    // J.
    EXPECT_EQ(Controls().keys().GameKey("Space"), "J");
    EXPECT_EQ(Controls().stickSide(), ControlSettings::StickSide::Right);
}

TEST_F(GameSettingsTest, AKeyHeldElsewhereSwapsAndSaysSoAndARefusalSaysWhy) {
    StartLobby();
    GiveKeyLabels();
    // Calls Rebind directly instead of the fixture's helper, to see the prompt between the click
    // and the key.
    Run([&] { Settings().Rebind(int(KeyBindings::Action::Attack)); });
    engine->StepFrames(1);
    EXPECT_NE(Settings().keysStatus->text.find("press a key"), std::string::npos) << Settings().keysStatus->text;
    // W belongs to Move up, so Attack takes W and Move up receives Attack's old key J. The row
    // labels and the controls line must both follow.
    Controls().Capture("W");
    engine->StepFrames(1);
    GameSettings& s = Settings();
    EXPECT_NE(s.keysStatus->text.find("Attack = W, Move up = J (swapped)"), std::string::npos) << s.keysStatus->text;
    EXPECT_EQ(s.keyLabels[0]->text, "위로 / Move up   J");
    EXPECT_EQ(s.keyLabels[4]->text, "공격 / Attack   W");
    EXPECT_NE(s.controlsLabel->text.find("Move J A S D/arrows"), std::string::npos) << s.controlsLabel->text;

    // A refused change leaves both actions as they were: Back keeps Escape and Dash keeps K.
    Rebind(KeyBindings::Action::Back, "K");  // Escape cannot go to the dash
    EXPECT_NE(s.keysStatus->text.find("K is already Dash"), std::string::npos) << s.keysStatus->text;
    EXPECT_EQ(Controls().keys().KeyFor(KeyBindings::Action::Back), "Escape");
    EXPECT_EQ(Controls().keys().KeyFor(KeyBindings::Action::Dash), "K");

    // Undoes the earlier swap as well and clears the refusal message.
    Run([&] { s.ResetKeys(); });
    engine->StepFrames(1);
    EXPECT_TRUE(Controls().keys().IsDefault());
    EXPECT_EQ(s.keysStatus->text, "");
}

}  // namespace
}  // namespace kelvane::testing
