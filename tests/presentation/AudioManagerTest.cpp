// The audio manager: a ring of effect sources, the music source, muting by deactivation, and the
// scene components that play sounds when objects appear or disappear.
#include <gtest/gtest.h>

#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TemplateLibrary.h"
#include "presentation/AudioManager.h"
#include "services/ObjectPooler.h"
#include "support/StageScenes.h"

using namespace kelvane;
using Clip = AudioManager::EffectClips;
using nlohmann::json;

namespace {

// Drives the audio manager through a headless engine whose silent backend records the clips that
// were started, so sound is checked as lists of names. Make loads a scene, creates the manager and
// steps one frame; only then do audio and its sources hold what the tests read. Play then triggers
// effects, and the manager's order field shows which source is next. The last test leaves the
// fixture aside and checks the shipped template instead.
struct AudioManagerTest : ::testing::Test {
    kelvane::testing::StageScenes scenes;
    std::unique_ptr<Engine> engine;
    AudioManager* audio = nullptr;

    void SetUp() override {
        RegisterAudioComponents();
        RegisterPresentationAudio();
        EngineOptions o;
        o.dataDir = scenes.dir();
        engine = std::make_unique<Engine>(o);
        // The template lists no sources or clips, so the ones the tests see are not taken from
        // this JSON.
        engine->templates().Add("Audio", json::parse(R"({"name": "Audio", "components": [{"type": "AudioManager"}]})"));
    }
    // The scene is loaded before the manager exists, and the manager is then kept across later
    // loads. A test that calls Make twice must destroy the first manager itself.
    void Make(const std::string& scene) {
        engine->scenes().LoadSceneNow(scene);
        GameObject* g = engine->Instantiate("Audio");
        engine->DontDestroyOnLoad(g);
        audio = g->GetComponent<AudioManager>();
        engine->Step(Engine::kHeadlessFrame);  // first frame: the number of sources is taken
    }
    SilentAudioBackend& backend() { return *engine->Get<AudioSystem>().silent(); }
    void Play(Clip c) {
        engine->Run([&] { audio->PlayEffect(c); });
    }
};

TEST_F(AudioManagerTest, EffectsTakeTurnsOverTheSourcesAndTheFifthOfFourCutsOffTheFirst) {
    Make("Level1");
    ASSERT_EQ(audio->totalNum, 4);
    // Four plays use sources 0 to 3 and bring order back to 0, so Shield lands on source 0 and
    // replaces Heal there.
    for (Clip c : {Clip::Heal, Clip::Dash, Clip::Win, Clip::Lose}) Play(c);
    EXPECT_EQ(audio->order, 0);  // wrapped
    Play(Clip::Shield);
    EXPECT_EQ(audio->order, 1);
    EXPECT_EQ(audio->effectSources[0]->clip, "Shield");
    EXPECT_EQ(audio->effectSources[1]->clip, "Dash");
    EXPECT_EQ(backend().PlayedClips(), (std::vector<std::string>{"Heal", "Dash", "Win", "Lose", "Shield"}));
    // PlayedClips lists what was started, five clips here, while Active lists what still sounds,
    // which cannot exceed the four sources.
    std::vector<std::string> sounding;
    for (auto& r : backend().Active()) sounding.push_back(r.clip);
    EXPECT_EQ(sounding.size(), 4u);
    EXPECT_EQ(std::count(sounding.begin(), sounding.end(), "Heal"), 0);  // the oldest was cut off
}

TEST_F(AudioManagerTest, WhileMutedNothingPlaysAndTheRingKeepsItsPlace) {
    Make("Level1");
    Play(Clip::Heal);
    audio->SoundMute(true);
    for (Transform* c : audio->transform().children()) EXPECT_FALSE(c->gameObject().activeSelf());
    // Muted plays must not advance order: it stays 1 after Heal, so Sword lands on source 1 once
    // the sound is back.
    Play(Clip::Dash);
    Play(Clip::Win);
    EXPECT_EQ(audio->order, 1);
    EXPECT_EQ(backend().PlayedClips(), (std::vector<std::string>{"Heal"}));
    audio->SoundMute(false);
    Play(Clip::Sword);
    EXPECT_EQ(audio->effectSources[1]->clip, "Sword");
    EXPECT_EQ(audio->order, 2);
}

TEST_F(AudioManagerTest, MusicVolumesAndSourceControls) {
    Make("SelectCharacter");
    audio->PlaySound(AudioManager::SoundClips::TeamPlay2);
    EXPECT_TRUE(audio->sound->isPlaying());
    EXPECT_EQ(audio->sound->clip, "TeamPlay2");
    audio->PlaySound(7);  // out of range: nothing changes
    EXPECT_EQ(audio->sound->clip, "TeamPlay2");
    audio->StopSound();
    EXPECT_FALSE(audio->sound->isPlaying());

    // These two volumes go to the mixer parameters Sound and Effect; VolumeInit below works on the
    // volume of single sources instead.
    audio->SetSoundVolume(-12);
    audio->SetEffectVolume(-30);
    EXPECT_FLOAT_EQ(engine->Get<AudioMixer>().GetFloat("Sound"), -12);
    EXPECT_FLOAT_EQ(engine->Get<AudioMixer>().GetFloat("Effect"), -30);

    Play(Clip::Heal);
    audio->volume = 0.25f;
    audio->VolumeInit();  // the source up next and the music source
    // After one effect order is 1, so source 1 takes the 0.25 while source 0, which played Heal,
    // keeps 1.
    EXPECT_FLOAT_EQ(audio->effectSources[1]->volume, 0.25f);
    EXPECT_FLOAT_EQ(audio->effectSources[0]->volume, 1);
    EXPECT_FLOAT_EQ(audio->sound->volume, 0.25f);

    audio->StopAllEffect();
    EXPECT_FALSE(audio->effectSources[0]->isPlaying());
    audio->SetToEffectSourcesNull();
    EXPECT_EQ(audio->effectSources[0]->clip, "");
    // Only the effect sources' objects are switched off here; the music source has its own object
    // and stays active.
    audio->SetEffectObjectEnable(false);
    EXPECT_FALSE(audio->effectSources[3]->gameObject().activeSelf());
    EXPECT_TRUE(audio->sound->gameObject().activeSelf());
}

TEST_F(AudioManagerTest, ASecondManagerDestroysItself) {
    Make("Level1");
    GameObject* second = engine->Instantiate("Audio");
    // The id is taken while the object is alive, because the pointer must not be used after the
    // frame that destroys it.
    ObjectId id = second->id();
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(engine->FindObject(id), nullptr);
    engine->Run([&] { EXPECT_EQ(AudioManager::instance(), audio); });
}

TEST_F(AudioManagerTest, EnableSoundPlaysOnlyInTheTutorialAndTheStages) {
    // Spark starts inactive, so creating it plays nothing: activation triggers the two enable
    // sounds and deactivation the disable sound. An effect can be given by name or by number; 9
    // gives ObjectHit.
    engine->templates().Add("Spark", json::parse(R"({"name": "Spark", "active": false, "components": [
        {"type": "EnableSound", "effect": "EnemyHit"}, {"type": "DisableSound", "effect": 9},
        {"type": "EnableSoundEffect", "effect": "Sparkle"}]})"));
    struct Case {
        const char* scene;
        bool plays;
    } cases[] = {{"Start", false}, {"SelectCharacter", false}, {"Tutorial", true}, {"Level5", true}};
    for (const Case& c : cases) {
        Make(c.scene);
        backend().ClearRecord();
        GameObject* spark = engine->Instantiate("Spark");
        spark->SetActive(true);
        spark->SetActive(false);
        std::vector<std::string> expected;
        // EnableSoundEffect is heard in all four scenes; only EnableSound and DisableSound depend
        // on the scene.
        if (c.plays) expected = {"EnemyHit", "Sparkle", "ObjectHit"};
        else expected = {"Sparkle"};
        EXPECT_EQ(backend().PlayedClips(), expected) << c.scene;
        // The manager survives scene loads, so without this the next Make would create a second
        // manager, which destroys itself and leaves audio dangling.
        engine->Destroy(&audio->gameObject());
        engine->Step(Engine::kHeadlessFrame);
    }
}

TEST_F(AudioManagerTest, LoadMusicPlaysOnItsFirstFrameAndSwitchesTheSoundState) {
    Make("SelectCharacter");
    engine->templates().Add("Music", json::parse(R"({"name": "Music", "components": [
        {"type": "LoadMusic", "sound": "TeamPlay1"}]})"));
    GameObject* music = engine->Instantiate("Music");
    engine->Step(Engine::kHeadlessFrame);
    EXPECT_EQ(audio->sound->clip, "TeamPlay1");
    EXPECT_TRUE(audio->sound->isPlaying());
    // The messages switch the music source's object: it is inactive after SoundOn and active again
    // after SoundOff.
    music->SendMessage("SoundOn");
    EXPECT_FALSE(audio->sound->gameObject().activeSelf());
    music->SendMessage("SoundOff");
    EXPECT_TRUE(audio->sound->gameObject().activeSelf());
}

TEST(GameAudioTest, TheShippedManagerHasFourEffectSourcesAndAClipForEveryName) {
    RegisterAudioComponents();
    RegisterPresentationAudio();
    RegisterServiceComponents();
    Engine engine;
    // No template is added here, so the engine has to find AudioManager in its default data.
    GameObject* g = engine.Instantiate("AudioManager");
    ASSERT_NE(g, nullptr);
    AudioManager* audio = g->GetComponent<AudioManager>();
    ASSERT_EQ(audio->effectSources.size(), 4u);
    ASSERT_NE(audio->sound, nullptr);
    EXPECT_TRUE(audio->sound->loop);
    // Clips are looked up by enum value, so the lists must match the enums in length and order;
    // the three names below would reveal a shifted list.
    ASSERT_EQ(audio->effectClip.size(), size_t(AudioManager::kEffectClipCount));
    ASSERT_EQ(audio->soundClip.size(), size_t(AudioManager::kSoundClipCount));
    EXPECT_EQ(audio->effectClip[int(Clip::PigJumpAttack)], "PigJumpAttack");
    EXPECT_EQ(audio->effectClip[int(Clip::Strom)], "Strom");
    EXPECT_EQ(audio->soundClip[2], "TeamPlay2");
}

}  // namespace
