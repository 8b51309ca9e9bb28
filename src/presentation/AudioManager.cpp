/*
 * Plays effects over a rotating set of sources and music over a single one. Awake claims the
 * singleton, settles the clip names, builds sources if none were given and subscribes to play,
 * mute and pool-filling events under its own id; OnDestroy takes the subscriptions back. Muting
 * deactivates the manager's child objects, and PlayEffect drops an effect whose source is
 * inactive. The small components at the end reach the running manager through instance() and do
 * nothing without one.
 */
#include "presentation/AudioManager.h"

#include <fstream>
#include <sstream>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "profile/SoundRequests.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {

// Indexed by the numeric value of EffectClips, so the order has to match that enumeration. The
// same names serve as fallback clip names in LoadClipNames.
const char* const kEffectNames[AudioManager::kEffectClipCount] = {
    "beep",         "Lose",           "Win",           "LobbyMove",     "Teleport",       "Dash",   "Heal",
    "PlayerHit",    "EnemyHit",       "ObjectHit",     "GroundAll",     "GetStar",        "Ground", "NoteStart",
    "NoteEnd",      "Shoot",          "Sword",         "Ilsum",         "Mine",           "Bomb",   "BombExplosion",
    "ClericAttack", "BerserkerSuper", "MonkAttack",    "Target",        "Lightning",      "Summon", "Strom",
    "MonkSkill",    "Shield",         "Meteo",         "DisappearWolf", "EnemyDisappear", "Fog",    "Error",
    "Sparkle",      "Trumpet",        "PigJumpAttack",
};
const char* const kSoundNames[AudioManager::kSoundClipCount] = {"Lobby", "TeamPlay1", "TeamPlay2"};

// An enumeration field in data: its name ("Heal") or its number (6).
bool LoadNamed(int& out, const nlohmann::json& j, const char* const* names, int count) {
    // out is written only on success, so an unknown name or a number outside the table leaves the
    // caller's value as it was.
    if (j.is_number_integer()) {
        int v = j.get<int>();
        if (v < 0 || v >= count) return false;
        out = v;
        return true;
    }
    if (!j.is_string()) return false;
    const std::string s = j.get<std::string>();
    for (int i = 0; i < count; ++i)
        if (s == names[i]) {
            out = i;
            return true;
        }
    return false;
}

// Build indices 0 and 1 stay silent for EnableSound and DisableSound; EnableSoundEffect does not
// ask.
bool PlaysInThisScene(Engine& engine) { return engine.scenes().activeBuildIndex() > 1; }

void Play(AudioManager::EffectClips e) {
    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(e);
}

}  // namespace

template <>
struct FieldCodec<AudioManager::EffectClips, void> {
    // Written by name, so saved data keeps its meaning if the numbering changes, which a stored
    // number would not.
    static void Save(const AudioManager::EffectClips& v, nlohmann::ordered_json& j) { j = AudioManager::EffectName(v); }
    static bool Load(AudioManager::EffectClips& v, const nlohmann::json& j, const RefContext&) {
        int i = 0;
        if (!LoadNamed(i, j, kEffectNames, AudioManager::kEffectClipCount)) return false;
        v = AudioManager::EffectClips(i);
        return true;
    }
};

template <>
struct FieldCodec<AudioManager::SoundClips, void> {
    static void Save(const AudioManager::SoundClips& v, nlohmann::ordered_json& j) { j = AudioManager::SoundName(v); }
    static bool Load(AudioManager::SoundClips& v, const nlohmann::json& j, const RefContext&) {
        int i = 0;
        if (!LoadNamed(i, j, kSoundNames, AudioManager::kSoundClipCount)) return false;
        v = AudioManager::SoundClips(i);
        return true;
    }
};

// The range check matters because an EffectClips can be cast from any int, as the effect
// subscription in Awake does.
const char* AudioManager::EffectName(EffectClips e) {
    int i = int(e);
    return i >= 0 && i < kEffectClipCount ? kEffectNames[i] : "";
}

const char* AudioManager::SoundName(SoundClips s) {
    int i = int(s);
    return i >= 0 && i < kSoundClipCount ? kSoundNames[i] : "";
}

void AudioManager::Reflect(TypeBuilder<AudioManager>& t) {
    t.Field("effectSources", &AudioManager::effectSources)
        .Field("sound", &AudioManager::sound)
        .Field("effectClip", &AudioManager::effectClip)
        .Field("soundClip", &AudioManager::soundClip)
        .Field("volume", &AudioManager::volume)
        .Message("PlaySound", static_cast<void (AudioManager::*)(int)>(&AudioManager::PlaySound))
        .Message("StopSound", &AudioManager::StopSound)
        .Message("StopAllEffect", &AudioManager::StopAllEffect)
        .Message("SetSoundVolume", &AudioManager::SetSoundVolume)
        .Message("SetEffectVolume", &AudioManager::SetEffectVolume)
        .Message("VolumeInit", &AudioManager::VolumeInit)
        .Message("SetToEffectSourcesNull", &AudioManager::SetToEffectSourcesNull);
}

AudioManager* AudioManager::instance() { return CurrentSingleton<AudioManager>(); }

void AudioManager::Awake() {
    // A manager whose claim fails subscribes to nothing, so no event is handled twice. OnDestroy
    // makes the matching check and leaves the holder's subscriptions alone.
    if (!engine().ClaimSingleton(this)) return;
    LoadClipNames();
    // Defaults are built only when neither kind of source was given; a scene that sets just one of
    // them keeps exactly what it has.
    if (effectSources.empty() && !sound) BuildDefaultSources();
    // The profile, the scene services and the pools sit below this layer: they raise events, the
    // running manager plays and mutes.
    SoundRequests& requests = engine().Get<SoundRequests>();
    requests.effect.Subscribe(id(), [](int effect) { Play(EffectClips(effect)); });
    // This callback and the next one hold this, so they must be unsubscribed before the manager
    // goes away.
    requests.mute.Subscribe(id(), [this](bool mute) { SoundMute(mute); });
    // Silent while the pools fill, then back to the profile's setting.
    engine().Get<PoolEvents>().filling.Subscribe(id(), [this](bool filling) {
        GameManager* gm = GameManager::instance();
        // Once filling ends the profile alone decides. Without a GameManager the sound comes back
        // on.
        SoundMute(filling || (gm && gm->ProfileMute()));
    });
}

// This is where the rotation in PlayEffect wraps. Counting in Start includes the sources that
// Awake built; any added later are not reached by the rotation.
void AudioManager::Start() { totalNum = int(effectSources.size()); }

void AudioManager::OnDestroy() {
    if (engine().Singleton<AudioManager>() != this) return;
    engine().ClearSingleton<AudioManager>(this);
    // Looked up with Find and tested, so a module that is absent is simply passed over.
    if (auto* requests = engine().Find<SoundRequests>()) {
        requests->effect.Unsubscribe(id());
        requests->mute.Unsubscribe(id());
    }
    if (auto* pools = engine().Find<PoolEvents>()) pools->filling.Unsubscribe(id());
}

void AudioManager::LoadClipNames() {
    // Lists that were already filled win over the file, and the file is not read at all when both
    // are.
    if (!effectClip.empty() && !soundClip.empty()) return;
    nlohmann::json j;
    std::ifstream in(engine().dataDir() + "/audio.json");
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        // Parsing here does not throw: bad JSON gives a discarded value, which is not an object,
        // so fill falls back to the built-in names. A missing file leaves j null, with the same
        // result.
        j = nlohmann::json::parse(ss.str(), nullptr, false);
    }
    auto fill = [&](std::vector<std::string>& out, const char* key, const char* const* names, int count) {
        if (!out.empty()) return;
        const nlohmann::json* list = j.is_object() && j.contains(key) ? &j[key] : nullptr;
        for (int i = 0; i < count; ++i) {
            // Decided entry by entry: if the file lists two strings, entries 0 and 1 come from it
            // and the rest from the table. A list filled here thus has count entries and can be
            // indexed by the enumeration.
            bool given = list && list->is_array() && size_t(i) < list->size() && (*list)[size_t(i)].is_string();
            out.push_back(given ? (*list)[size_t(i)].get<std::string>() : names[i]);
        }
    };
    fill(effectClip, "effects", kEffectNames, kEffectClipCount);
    fill(soundClip, "music", kSoundNames, kSoundClipCount);
}

void AudioManager::BuildDefaultSources() {
    for (int i = 0; i < kDefaultEffectSources; ++i) {
        // Created under this transform because SoundMute works on the manager's children; a source
        // placed elsewhere would not be muted by it.
        GameObject* g = engine().CreateGameObject("EffectSource" + std::to_string(i), &transform());
        auto* s = g->AddComponent<AudioSource>();
        s->outputGroup = "Effect";
        effectSources.push_back(s);
    }
    GameObject* g = engine().CreateGameObject("Sound", &transform());
    sound = g->AddComponent<AudioSource>();
    sound->outputGroup = "Sound";
    sound->loop = true;
}

void AudioManager::PlayEffect(EffectClips effect) {
    if (order < 0 || order >= int(effectSources.size())) return;
    AudioSource* source = effectSources[size_t(order)];
    // With its source inactive, as when muted, the effect is dropped and not queued, and order
    // stays where it is.
    if (!source || !source->gameObject().activeInHierarchy()) return;
    int e = int(effect);
    source->clip = e >= 0 && e < int(effectClip.size()) ? effectClip[size_t(e)] : std::string();
    source->Play();
    // With totalNum at 4 the slots run 0, 1, 2, 3 and back to 0. Successive effects can therefore
    // overlap on different sources, and the fifth goes to the first source again.
    order = order >= totalNum - 1 ? 0 : order + 1;
}

void AudioManager::PlaySound(int num) {
    // A number outside the list leaves the current music playing.
    if (!sound || num < 0 || num >= int(soundClip.size())) return;
    sound->clip = soundClip[size_t(num)];
    sound->Play();
}

void AudioManager::StopSound() {
    if (sound) sound->Stop();
}

void AudioManager::StopAllEffect() {
    for (AudioSource* s : effectSources)
        if (s) s->Stop();
}

void AudioManager::SoundMute(bool mute) {
    // Works on a copy, so the loop stays valid if activating a child changes the list of children.
    // Unmuting activates every direct child, including one that was inactive before the mute.
    std::vector<Transform*> children = transform().children();
    for (Transform* child : children) child->gameObject().SetActive(!mute);
}

void AudioManager::SetEffectObjectEnable(bool isTrue) {
    for (AudioSource* s : effectSources)
        if (s) s->gameObject().SetActive(isTrue);
}

// Sets a value on the shared mixer, whereas VolumeInit writes the volume of the sources
// themselves.
void AudioManager::SetSoundVolume(float v) { engine().Get<AudioMixer>().SetFloat("Sound", v); }

void AudioManager::SetEffectVolume(float v) { engine().Get<AudioMixer>().SetFloat("Effect", v); }

void AudioManager::VolumeInit() {
    if (order >= 0 && order < int(effectSources.size()) && effectSources[size_t(order)])
        effectSources[size_t(order)]->volume = volume;
    if (sound) sound->volume = volume;
}

// Forgets the clip names without calling Stop; PlayEffect sets the name again before each play.
void AudioManager::SetToEffectSourcesNull() {
    for (AudioSource* s : effectSources)
        if (s) s->clip.clear();
}

void LoadMusic::Reflect(TypeBuilder<LoadMusic>& t) {
    t.Field("sound", &LoadMusic::sound)
        .Message("SoundOn", &LoadMusic::SoundOn)
        .Message("SoundOff", &LoadMusic::SoundOff);
}

void LoadMusic::Start() {
    if (AudioManager* audio = AudioManager::instance()) audio->PlaySound(sound);
}

void LoadMusic::SoundOn() {
    if (AudioManager* audio = AudioManager::instance()) audio->SoundMute(true);
}

void LoadMusic::SoundOff() {
    if (AudioManager* audio = AudioManager::instance()) audio->SoundMute(false);
}

void EnableSound::Reflect(TypeBuilder<EnableSound>& t) { t.Field("effect", &EnableSound::effect); }
void EnableSound::OnEnable() {
    if (PlaysInThisScene(engine())) Play(effect);
}

void DisableSound::Reflect(TypeBuilder<DisableSound>& t) { t.Field("effect", &DisableSound::effect); }
void DisableSound::OnDisable() {
    if (PlaysInThisScene(engine())) Play(effect);
}

// Unlike EnableSound, this one plays in whatever scene is active.
void EnableSoundEffect::Reflect(TypeBuilder<EnableSoundEffect>& t) { t.Field("effect", &EnableSoundEffect::effect); }
void EnableSoundEffect::OnEnable() { Play(effect); }

void RegisterPresentationAudio() {
    Register<AudioManager>("AudioManager");
    Register<LoadMusic>("LoadMusic");
    Register<EnableSound>("EnableSound");
    Register<DisableSound>("DisableSound");
    Register<EnableSoundEffect>("EnableSoundEffect");
}

}  // namespace kelvane
