#pragma once
// The player's settings, changed in the lobby's options window: music and effect volume (0 to
// 100 %), the language of the texts (Korean, English, Japanese, Vietnamese, or the device's),
// full screen, and whether a random room nobody joins is filled with computer players without
// asking. Kept in the save store under "settings" (beside the profile, in the same folder) and
// applied when they are loaded and on every change: the volumes to the audio mixer's "Sound"
// and "Effect" parameters, the language to the device (every scene's profile takes it from
// there) and to this lobby, which is loaded again so that its labels follow, full screen to the
// device's resolution request. The key bindings and the stick side go to the running game's
// control settings (read by the window's input mapping and the stages' HUD); a key is rebound by
// clicking its action in the keys window and pressing the new key.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"
#include "profile/KeyBindings.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Slider;
class Toggle;
class Text;
class GameObject;

class GameSettings : public Behaviour {
public:
    static constexpr const char* kSaveKey = "settings";
    static constexpr int kWidth = 1280, kHeight = 800;

    // ---- saved ----
    float musicVolume = 100;   // percent
    float effectVolume = 100;  // percent
    std::string language;      // "ko", "en", "ja", "vi"; empty: the device's own
    bool fullScreen = true;    // the start scene asks for full screen; off keeps a window
    bool autoFillBots = false;
    std::vector<std::string> keys;   // "Action=Key" entries (KeyBindings::Encode)
    std::string stickSide = "left";  // "left" or "right": where the on-screen stick sits in a stage

    // ---- scene data: the options window's controls ----
    Slider* musicSlider = nullptr;
    Slider* effectSlider = nullptr;
    Toggle* fullScreenToggle = nullptr;
    Toggle* autoFillToggle = nullptr;
    Text* languageLabel = nullptr;
    Text* controlsLabel = nullptr;  // the bound keys, in both languages
    GameObject* keysWindow = nullptr;
    std::vector<Text*> keyLabels;  // one per action, in KeyBindings::kActions order
    Text* keysStatus = nullptr;    // "press a key", what a rebinding did, or why it was refused
    Text* stickSideLabel = nullptr;

    // ---- operations (the controls' actions) ----
    void SetMusicVolume(float percent);
    void SetEffectVolume(float percent);
    void SetFullScreen(bool on);
    void SetAutoFillBots(bool on);
    // Korean → English → Japanese → Vietnamese → Korean.
    void NextLanguage();
    // The keys window's controls: wait for the action's new key (its index in kActions), put
    // every key back, and move the stick to the other side.
    void Rebind(int action);
    void ResetKeys();
    void NextStickSide();

    // The keys window's texts.
    static std::string KeyRowText(const KeyBindings& keys, KeyBindings::Action a);
    static std::string ListeningText(KeyBindings::Action a);
    static std::string StickSideText(const std::string& side);

    // A volume in percent as the mixer's decibels (0 % is silence).
    static float Decibels(float percent);
    // The language's own name, as the language button shows it ("" for the device's).
    static std::string LanguageName(const std::string& code);

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<GameSettings>& t);

private:
    void ApplyVolumes();
    void ApplyLanguage();
    void ShowValues();
    void Save();
    void ShowKeys();
    int shownRevision_ = -1;  // the control settings' revision the labels and the save follow
};

}  // namespace kelvane
