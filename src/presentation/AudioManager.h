#pragma once
// All sound of the running game: one music source and a small ring of effect sources that take
// turns, so several effects overlap and the (k+1)-th of k sources cuts off the oldest. One manager
// per running game, reached through instance(); a second copy destroys itself.
//
// Muted is the state in which the objects carrying the sources are inactive: an effect asked for
// while muted plays nothing and does not advance the ring. Every sound of the game is named by an
// EffectClips or SoundClips entry; the clip names come from the configured lists, or from
// data/audio.json when none are configured.
//
// Also here: the four scene components that start music or play an effect when their object
// appears or disappears (LoadMusic, EnableSound, DisableSound, EnableSoundEffect).
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class AudioSource;

class AudioManager : public Behaviour {
public:
    enum class SoundClips { Lobby = 0, TeamPlay1 = 1, TeamPlay2 = 2 };
    enum class EffectClips {
        beep = 0,
        Lose,
        Win,
        LobbyMove,
        Teleport,
        Dash,
        Heal,
        PlayerHit,
        EnemyHit,
        ObjectHit,
        GroundAll,
        GetStar,
        Ground,
        NoteStart,
        NoteEnd,
        Shoot,
        Sword,
        Ilsum,
        Mine,
        Bomb,
        BombExplosion,
        ClericAttack,
        BerserkerSuper,
        MonkAttack,
        Target,
        Lightning,
        Summon,
        Strom,
        MonkSkill,
        Shield,
        Meteo,
        DisappearWolf,
        EnemyDisappear,
        Fog,
        Error,
        Sparkle,
        Trumpet,
        PigJumpAttack,
    };
    static constexpr int kEffectClipCount = 38;
    static constexpr int kSoundClipCount = 3;
    // Sources a manager builds for itself when the scene configures none.
    static constexpr int kDefaultEffectSources = 4;

    // Scene data.
    std::vector<AudioSource*> effectSources;  // each on its own child object
    AudioSource* sound = nullptr;             // the music source, on a child object
    std::vector<std::string> effectClip;      // clip names indexed by EffectClips
    std::vector<std::string> soundClip;       // clip names indexed by SoundClips
    float volume = 1;                         // used by VolumeInit

    // State.
    int order = 0;     // effect source to use next
    int totalNum = 0;  // number of effect sources, taken on the first frame

    static AudioManager* instance();
    // The enumeration names, which are also the default clip names.
    static const char* EffectName(EffectClips e);
    static const char* SoundName(SoundClips s);

    void PlayEffect(EffectClips effect);
    void PlaySound(int num);
    void PlaySound(SoundClips s) { PlaySound(int(s)); }
    void StopSound();
    void StopAllEffect();
    // Children of the manager inactive when mute, active otherwise.
    void SoundMute(bool mute);
    void SetEffectObjectEnable(bool isTrue);
    // Mixer parameters "Sound" and "Effect".
    void SetSoundVolume(float volume);
    void SetEffectVolume(float volume);
    void VolumeInit();
    void SetToEffectSourcesNull();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<AudioManager>& t);

private:
    void LoadClipNames();
    void BuildDefaultSources();
};

// Plays the configured music on its first frame; SoundOn/SoundOff switch the current sound
// state off/on without touching the saved setting.
class LoadMusic : public Behaviour {
public:
    AudioManager::SoundClips sound = AudioManager::SoundClips::Lobby;
    void Start() override;
    void SoundOn();
    void SoundOff();
    static void Reflect(TypeBuilder<LoadMusic>& t);
};

// Plays its effect on activation, in the tutorial and the stages only (not the start scene or
// the lobby, where pooled effects are made and shown without sound).
class EnableSound : public Behaviour {
public:
    AudioManager::EffectClips effect = AudioManager::EffectClips::beep;
    void OnEnable() override;
    static void Reflect(TypeBuilder<EnableSound>& t);
};

// Plays its effect on deactivation, with the same scene test as EnableSound.
class DisableSound : public Behaviour {
public:
    AudioManager::EffectClips effect = AudioManager::EffectClips::beep;
    void OnDisable() override;
    static void Reflect(TypeBuilder<DisableSound>& t);
};

// Plays its effect on activation in every scene.
class EnableSoundEffect : public Behaviour {
public:
    AudioManager::EffectClips effect = AudioManager::EffectClips::beep;
    void OnEnable() override;
    static void Reflect(TypeBuilder<EnableSoundEffect>& t);
};

// Registers AudioManager and the four sound components.
void RegisterPresentationAudio();

}  // namespace kelvane
