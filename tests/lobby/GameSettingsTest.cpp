// The player's settings: volumes to the mixer in decibels, saved and read back in the next
// session; the language to the device and the profile; the auto-fill choice to the lobby.
#include <gtest/gtest.h>

#include "lobby/GameSettings.h"
#include "lobby/LobbySceneFixture.h"
#include "platform/audio/AudioMixer.h"
#include "platform/device/Device.h"

namespace kelvane::testing {
namespace {

struct GameSettingsTest : LobbyEngineFixture {
    GameSettings& Settings() {
        GameSettings* s = engine->FindObjectOfType<GameSettings>(true);
        if (!s) {
            Run([&] { engine->CreateGameObject("Settings")->AddComponent<GameSettings>(); });
            engine->StepFrames(2);
            s = engine->FindObjectOfType<GameSettings>(true);
        }
        return *s;
    }
};

TEST_F(GameSettingsTest, VolumesAreDecibelsOfThePercentAndSilenceAtZero) {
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
    EXPECT_EQ(SavedEntry(GameSettings::kSaveKey)["musicVolume"], 50);

    RestartLobby();
    GameSettings& again = Settings();
    EXPECT_EQ(again.musicVolume, 50);
    EXPECT_EQ(again.effectVolume, 0);
    EXPECT_TRUE(again.autoFillBots);
    EXPECT_NEAR(engine->Get<AudioMixer>().GetFloat("Sound"), -6.02f, 0.01);
    EXPECT_TRUE(View().lobby()->autoFillBots);
}

TEST_F(GameSettingsTest, TheLanguageButtonGoesRoundTheFourLanguagesAndTheProfileFollows) {
    StartLobby({}, "en");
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

}  // namespace
}  // namespace kelvane::testing
