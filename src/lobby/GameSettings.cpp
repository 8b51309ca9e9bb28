/*
 * Holds the player's options and brings the mixer, device, lobby and control settings in line with
 * them. Start loads the saved fields, repairs bad values, applies them and then shows them. The
 * volume, screen, bot and language setters change a field, apply it and save. Key and stick
 * changes go the other way round: they are made in the shared ControlSettings, and Update sees its
 * new revision, copies the values back, saves and redraws the labels.
 */
#include "lobby/GameSettings.h"

#include <algorithm>
#include <cmath>

#include "lobby/ConnectionWatch.h"
#include "lobby/LobbyManager.h"
#include "profile/ControlSettings.h"
#include "profile/PlayerData.h"
#include "profile/ProfileStore.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/core/SceneManager.h"
#include "platform/device/Device.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "presentation/AudioManager.h"

namespace kelvane {

namespace {
// The order is the one NextLanguage steps through. LanguageName needs a name for each code here,
// or Start would clear that choice when it is loaded again.
constexpr const char* kLanguages[] = {"ko", "en", "ja", "vi"};
constexpr float kSilence = -80;  // the mixer's quietest
}  // namespace

void GameSettings::Reflect(TypeBuilder<GameSettings>& t) {
    t.Field("musicVolume", &GameSettings::musicVolume)
        .Field("effectVolume", &GameSettings::effectVolume)
        .Field("language", &GameSettings::language)
        .Field("fullScreen", &GameSettings::fullScreen)
        .Field("autoFillBots", &GameSettings::autoFillBots)
        .Field("keys", &GameSettings::keys)
        .Field("stickSide", &GameSettings::stickSide)
        .Field("musicSlider", &GameSettings::musicSlider)
        .Field("effectSlider", &GameSettings::effectSlider)
        .Field("fullScreenToggle", &GameSettings::fullScreenToggle)
        .Field("autoFillToggle", &GameSettings::autoFillToggle)
        .Field("languageLabel", &GameSettings::languageLabel)
        .Field("controlsLabel", &GameSettings::controlsLabel)
        .Field("keysWindow", &GameSettings::keysWindow)
        .Field("keyLabels", &GameSettings::keyLabels)
        .Field("keysStatus", &GameSettings::keysStatus)
        .Field("stickSideLabel", &GameSettings::stickSideLabel);
    t.Message("SetMusicVolume", &GameSettings::SetMusicVolume)
        .Message("SetEffectVolume", &GameSettings::SetEffectVolume)
        .Message("NextLanguage", &GameSettings::NextLanguage)
        .Message("Rebind", &GameSettings::Rebind)
        .Message("ResetKeys", &GameSettings::ResetKeys)
        .Message("NextStickSide", &GameSettings::NextStickSide);
    // A toggle passes 1 or 0.
    t.info().messages.Set("SetFullScreen", [](Behaviour& b, const MessageArg& a) {
        static_cast<GameSettings&>(b).SetFullScreen(a.AsInt() != 0);
    });
    t.info().messages.Set("SetAutoFillBots", [](Behaviour& b, const MessageArg& a) {
        static_cast<GameSettings&>(b).SetAutoFillBots(a.AsInt() != 0);
    });
}

// Converts an amplitude ratio to decibels: 100 % gives 0, 50 % about -6, 10 % gives -20. Zero
// returns early because its logarithm is minus infinity, and tiny values are held at the floor:
// 0.001 % would be -100 and becomes -80.
float GameSettings::Decibels(float percent) {
    const float p = std::clamp(percent, 0.0f, 100.0f);
    if (p <= 0) return kSilence;
    return std::max(kSilence, 20.0f * std::log10(p / 100.0f));
}

std::string GameSettings::LanguageName(const std::string& code) {
    if (code == "ko") return "한국어";
    if (code == "en") return "English";
    if (code == "ja") return "日本語";
    if (code == "vi") return "Tiếng Việt";
    return "";
}

void GameSettings::Start() {
    // A saved entry replaces the defaults; none yet keeps them (and the device's language).
    ProfileStore(engine()).Load(kSaveKey, *this);
    // A saved entry can hold any number, so both volumes are brought into range before the mixer
    // and the sliders get them.
    musicVolume = std::clamp(musicVolume, 0.0f, 100.0f);
    effectVolume = std::clamp(effectVolume, 0.0f, 100.0f);
    // A code without a name becomes empty, which ApplyLanguage takes as "leave the device's
    // language alone".
    if (!language.empty() && LanguageName(language).empty()) language.clear();
    if (stickSide != "right") stickSide = "left";
    ControlSettings& controls = engine().Get<ControlSettings>();
    // ControlSettings belongs to the engine and not to this scene, so a rebinding still waiting is
    // dropped before the saved keys go in.
    controls.StopListening();
    controls.SetKeys(KeyBindings::Decode(keys));
    controls.SetStickSide(ControlSettings::ParseSide(stickSide));
    // Read back after decoding, so that the field has the form Update compares with. A saved list
    // that decodes to something else would otherwise look like a change made by the player.
    keys = controls.keys().Encode();
    // Taken after the two setters, so that the changes made here do not count as news in the first
    // Update.
    shownRevision_ = controls.revision();
    ApplyVolumes();
    ApplyLanguage();
    Device& device = engine().Get<Device>();
    if (device.fullScreen() != fullScreen) device.SetResolution(kWidth, kHeight, fullScreen);
    if (LobbyManager* lobby = LobbyManager::instance()) lobby->autoFillBots = autoFillBots;
    ShowValues();
    ShowKeys();
}

// Follows the control settings: a key pressed for a rebinding arrives through the window, between
// frames of this component.
void GameSettings::Update() {
    ControlSettings& controls = engine().Get<ControlSettings>();
    // Closing the keys window cancels the wait; otherwise a key pressed later, with the window
    // gone, could still be taken as the new binding.
    if (controls.listening() && keysWindow && !keysWindow->activeInHierarchy()) controls.StopListening();
    if (controls.revision() == shownRevision_) return;
    shownRevision_ = controls.revision();
    const std::vector<std::string> now = controls.keys().Encode();
    const std::string side = ControlSettings::SideName(controls.stickSide());
    // Writes to the store only on a real difference; a revision that moved without one just
    // redraws the labels. The fields are updated before ShowKeys because the stick label is built
    // from stickSide.
    if (now != keys || side != stickSide) {
        keys = now;
        stickSide = side;
        Save();
    }
    ShowKeys();
}

void GameSettings::ApplyVolumes() {
    if (AudioManager* audio = AudioManager::instance()) {
        audio->SetSoundVolume(Decibels(musicVolume));
        audio->SetEffectVolume(Decibels(effectVolume));
    }
}

void GameSettings::ApplyLanguage() {
    if (language.empty()) return;
    const SystemLanguage l = Device::ParseLanguage(language);
    engine().Get<Device>().SetSystemLanguage(l);
    for (PlayerData* p : engine().FindObjectsOfType<PlayerData>(true)) p->language = PlayerData::LanguageFromSystem(l);
}

// The WithoutNotify setters move the controls without running their actions, which would apply and
// save the same values once more.
void GameSettings::ShowValues() {
    if (musicSlider) musicSlider->SetValueWithoutNotify(musicVolume);
    if (effectSlider) effectSlider->SetValueWithoutNotify(effectVolume);
    if (fullScreenToggle) fullScreenToggle->SetIsOnWithoutNotify(fullScreen);
    if (autoFillToggle) autoFillToggle->SetIsOnWithoutNotify(autoFillBots);
    if (languageLabel) {
        const std::string name = LanguageName(language);
        languageLabel->text = "언어 / Language: " + (name.empty() ? std::string("기기 / Device") : name);
    }
}

std::string GameSettings::KeyRowText(const KeyBindings& keys, KeyBindings::Action a) {
    return KeyBindings::ActionName(a, true) + " / " + KeyBindings::ActionName(a, false) + "   " +
           KeyBindings::Shown(keys.KeyFor(a));
}

std::string GameSettings::ListeningText(KeyBindings::Action a) {
    return KeyBindings::ActionName(a, true) + ": 키를 누르세요 (Esc 취소) / " + KeyBindings::ActionName(a, false) +
           ": press a key (Esc cancels)";
}

std::string GameSettings::StickSideText(const std::string& side) {
    return side == "right" ? "스틱: 오른쪽 / Stick: right" : "스틱: 왼쪽 / Stick: left";
}

void GameSettings::ShowKeys() {
    const ControlSettings& controls = engine().Get<ControlSettings>();
    const KeyBindings& k = controls.keys();
    if (controlsLabel) controlsLabel->text = k.ControlsLine(true) + "\n" + k.ControlsLine(false);
    // Stops at the shorter of the scene's label list and the action table. A null label is skipped
    // but keeps its place, so the labels after it still match their actions.
    for (size_t i = 0; i < keyLabels.size() && i < std::size(KeyBindings::kActions); ++i) {
        if (!keyLabels[i]) continue;
        const KeyBindings::Action a = KeyBindings::kActions[i];
        keyLabels[i]->text = controls.listening() == a ? "…" : KeyRowText(k, a);
    }
    if (keysStatus) {
        // A wait in progress takes precedence over the result of the previous rebinding; with
        // neither, the line is emptied.
        if (controls.listening()) keysStatus->text = ListeningText(*controls.listening());
        else if (controls.lastResult())
            keysStatus->text = KeyBindings::Describe(*controls.lastResult(), true) + " / " +
                               KeyBindings::Describe(*controls.lastResult(), false);
        else keysStatus->text = "";
    }
    if (stickSideLabel) stickSideLabel->text = StickSideText(stickSide);
}

// Only starts the wait. The index is checked because it comes from outside and is used on kActions
// directly; the key itself arrives later, and Update then stores and shows the outcome.
void GameSettings::Rebind(int action) {
    if (action < 0 || action >= KeyBindings::kActionCount) return;
    engine().Get<ControlSettings>().Listen(KeyBindings::kActions[action]);
}

void GameSettings::ResetKeys() {
    ControlSettings& controls = engine().Get<ControlSettings>();
    // The wait ends first, so that a key pressed afterwards cannot alter the restored set. Update
    // does the saving.
    controls.StopListening();
    controls.SetKeys(KeyBindings());
}

// Changes the shared side only; stickSide, its label and the save follow in Update through the
// revision.
void GameSettings::NextStickSide() {
    ControlSettings& controls = engine().Get<ControlSettings>();
    controls.SetStickSide(controls.stickSide() == ControlSettings::StickSide::Left ? ControlSettings::StickSide::Right
                                                                                   : ControlSettings::StickSide::Left);
}

void GameSettings::Save() { ProfileStore(engine()).Save(kSaveKey, *this, SaveKind::Deliberate); }

void GameSettings::SetMusicVolume(float percent) {
    musicVolume = std::clamp(percent, 0.0f, 100.0f);
    ApplyVolumes();
    Save();
}

void GameSettings::SetEffectVolume(float percent) {
    effectVolume = std::clamp(percent, 0.0f, 100.0f);
    ApplyVolumes();
    Save();
}

void GameSettings::SetFullScreen(bool on) {
    fullScreen = on;
    engine().Get<Device>().SetResolution(kWidth, kHeight, on);
    Save();
}

void GameSettings::SetAutoFillBots(bool on) {
    autoFillBots = on;
    // The lobby manager has its own copy of the flag, so a running lobby has to be told as well;
    // without one, Start hands the value over later.
    if (LobbyManager* lobby = LobbyManager::instance()) lobby->autoFillBots = on;
    Save();
}

void GameSettings::NextLanguage() {
    // An empty or unknown language leaves next at 0, so the first press picks "ko". From "vi",
    // index 3, the step is (3 + 1) % 4 = 0, back to "ko".
    size_t next = 0;
    for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (language == kLanguages[i]) next = (i + 1) % std::size(kLanguages);
    language = kLanguages[next];
    ApplyLanguage();
    // Must come before the scene load below: the settings object of the reloaded lobby reads its
    // language from this entry in Start.
    Save();
    ShowValues();
    // The lobby's labels take their language when the scene starts: outside a room the lobby is
    // loaded again (the connection stays up).
    if (!engine().Get<NetworkRuntime>().client().InRoom()) engine().scenes().LoadScene(ConnectionWatch::kLobbyScene);
}

}  // namespace kelvane
