// Audio sources, the mixer and the recording backend.
#include <gtest/gtest.h>

#include "platform/audio/AudioComponents.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SilentAudioBackend.h"
#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"

namespace kelvane {
namespace {

struct AudioTest : ::testing::Test {
    // Must stay the first member: the two references below are initialized from it, in order of
    // declaration.
    Engine engine;
    AudioSystem& audio = engine.Get<AudioSystem>();
    // Bound once, to the backend in place when the fixture is built. A test that calls SetBackend
    // has to ask audio.silent() again instead of using this reference.
    SilentAudioBackend& silent = *audio.silent();
    void SetUp() override { RegisterAudioComponents(); }
    // Gives every source a game object of its own, so deactivating or destroying one does not
    // touch the others. The engine owns the object; the returned pointer is valid until it is
    // destroyed.
    AudioSource* MakeSource(const std::string& group) {
        auto* s = engine.CreateGameObject("source")->AddComponent<AudioSource>();
        s->outputGroup = group;
        return s;
    }
};

TEST_F(AudioTest, SourcesPlayThroughTheBackendAndStop) {
    AudioSource* music = MakeSource("Sound");
    music->clip = "Lobby";
    music->loop = true;
    music->volume = 0.5f;
    music->Play();
    EXPECT_TRUE(music->isPlaying());
    AudioSource* effect = MakeSource("Effect");
    effect->clip = "beep";
    effect->Play();
    effect->Play();  // restarts: the first voice stops
    // A one-shot gets a voice of its own and leaves the source's running clip alone.
    effect->PlayOneShot("Heal", 0.5f);
    // The played list is a history and keeps stopped voices: Lobby, beep, beep and Heal make four.
    // The assertion is fatal because the lines below index into the list.
    ASSERT_EQ(silent.played().size(), 4u);
    EXPECT_EQ(silent.PlayedClips(), (std::vector<std::string>{"Lobby", "beep", "beep", "Heal"}));
    EXPECT_EQ(silent.played()[0].group, "Sound");
    EXPECT_TRUE(silent.played()[0].loop);
    EXPECT_FLOAT_EQ(silent.played()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(silent.played()[3].volume, 0.5f);
    // Of the four voices started, only the first beep has been stopped by the restart.
    EXPECT_EQ(silent.Active().size(), 3u);

    // A clip that does not loop ends after its length; a looping one goes on.
    silent.SetClipLength("Win", 2);
    effect->clip = "Win";
    effect->Play();
    // At 1.5 s the 2 s clip is still running; one more second takes it to 2.5 s, past its end.
    engine.StepSeconds(1.5);
    EXPECT_TRUE(effect->isPlaying());
    engine.StepSeconds(1.0);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_TRUE(music->isPlaying());

    // Field writes reach the voice by the end of the frame; mute is silence, still playing.
    music->mute = true;
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_FLOAT_EQ(silent.Active().at(0).volume, 0);
    EXPECT_TRUE(music->isPlaying());

    music->Stop();
    EXPECT_FALSE(music->isPlaying());
    // The music was the last voice left: Heal and Win ended during the 2.5 s stepped above.
    EXPECT_TRUE(silent.Active().empty());
}

TEST_F(AudioTest, InactiveSourcesAreSilentAndPlayOnAwakeFollowsActivation) {
    AudioSource* s = MakeSource("Effect");
    s->clip = "Dash";
    s->gameObject().SetActive(false);
    s->Play();
    s->PlayOneShot("Dash");
    EXPECT_TRUE(silent.played().empty()) << "a muted (inactive) source plays nothing";

    // Set while the object is inactive, so the activation on the next line is what starts the
    // clip.
    s->playOnAwake = true;
    s->gameObject().SetActive(true);
    // Exactly one entry: the two calls made while inactive were dropped, not saved up for the
    // activation.
    EXPECT_EQ(silent.PlayedClips(), (std::vector<std::string>{"Dash"}));
    s->gameObject().SetActive(false);
    EXPECT_TRUE(silent.Active().empty()) << "deactivation stops it";

    s->clip.clear();
    // playOnAwake is still set, so this activation and the explicit Play both meet the empty clip,
    // and the history stays at one.
    s->gameObject().SetActive(true);
    s->Play();
    EXPECT_EQ(silent.played().size(), 1u) << "no clip, nothing to play";

    // A destroyed source stops.
    s->clip = "Dash";
    // A looping voice cannot end by itself, so its disappearance must come from the destruction.
    s->loop = true;
    s->Play();
    engine.Destroy(&s->gameObject());
    engine.Step(Engine::kHeadlessFrame);
    EXPECT_TRUE(silent.Active().empty());
}

TEST_F(AudioTest, MixerParametersSetTheGroupVolumes) {
    AudioMixer& mixer = engine.Get<AudioMixer>();
    // Starts at a value other than the expected 0, so the check below proves that GetFloat wrote
    // to it.
    float db = 1;
    EXPECT_TRUE(mixer.GetFloat("Sound", db));
    EXPECT_FLOAT_EQ(db, 0);
    EXPECT_FLOAT_EQ(silent.GroupVolume("Sound"), 1);

    EXPECT_TRUE(mixer.SetFloat("Effect", -20));
    EXPECT_FLOAT_EQ(mixer.GetFloat("Effect"), -20);
    // Decibels become a linear gain by 10^(dB/20): -20 dB gives 10^-1 = 0.1, and the default 0 dB
    // gives 1.
    EXPECT_NEAR(silent.GroupVolume("Effect"), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(silent.GroupVolume("Sound"), 1) << "each parameter has its own group";

    EXPECT_TRUE(mixer.SetFloat("Sound", -200));
    // Values below the floor are clamped to it, and at the floor the gain is 0 rather than merely
    // very small.
    EXPECT_FLOAT_EQ(mixer.GetFloat("Sound"), AudioMixer::kMinDecibels);
    EXPECT_FLOAT_EQ(silent.GroupVolume("Sound"), 0);

    // An unknown parameter is refused on both set and get. NaN is refused too, and the group keeps
    // its earlier -20.
    EXPECT_FALSE(mixer.SetFloat("Master", 0));
    EXPECT_FALSE(mixer.GetFloat("Master", db));
    EXPECT_FALSE(mixer.SetFloat("Effect", std::nanf("")));
    EXPECT_FLOAT_EQ(mixer.GetFloat("Effect"), -20);

    // A new backend gets the group volumes and none of the old voices.
    AudioSource* s = MakeSource("Effect");
    s->clip = "beep";
    s->loop = true;
    s->Play();
    audio.SetBackend(std::make_unique<SilentAudioBackend>());
    ASSERT_NE(audio.silent(), nullptr);
    EXPECT_NEAR(audio.silent()->GroupVolume("Effect"), 0.1f, 1e-6f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(audio.silent()->played().empty());
}

// The clip starts within Instantiate, without a frame being stepped. The recorded voice already
// carries the group and volume, so the fields from the data are in place before playOnAwake acts.
TEST_F(AudioTest, SourceFieldsFromData) {
    engine.templates().Add("Music", nlohmann::json::parse(R"({"name": "Music", "components": [
        {"type": "AudioSource", "clip": "TeamPlay1", "loop": true, "playOnAwake": true, "volume": 0.8,
         "outputGroup": "Sound"}]})"));
    ASSERT_NE(engine.Instantiate("Music"), nullptr);
    ASSERT_EQ(silent.played().size(), 1u);
    EXPECT_EQ(silent.played()[0].clip, "TeamPlay1");
    EXPECT_EQ(silent.played()[0].group, "Sound");
    EXPECT_FLOAT_EQ(silent.played()[0].volume, 0.8f);
}

}  // namespace
}  // namespace kelvane
