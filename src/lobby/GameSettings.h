#pragma once
// The player's settings, changed in the lobby's options window: music and effect volume (0 to
// 100 %), the language of the texts (Korean, English, Japanese, Vietnamese, or the device's),
// full screen, and whether a random room nobody joins is filled with computer players without
// asking. Kept in the save store under "settings" (beside the profile, in the same folder) and
// applied when they are loaded and on every change: the volumes to the audio mixer's "Sound"
// and "Effect" parameters, the language to the device (every scene's profile takes it from
// there) and to this lobby, which is loaded again so that its labels follow, full screen to the
// device's resolution request.
#include <string>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Slider;
class Toggle;
class Text;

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

    // ---- scene data: the options window's controls ----
    Slider* musicSlider = nullptr;
    Slider* effectSlider = nullptr;
    Toggle* fullScreenToggle = nullptr;
    Toggle* autoFillToggle = nullptr;
    Text* languageLabel = nullptr;

    // ---- operations (the controls' actions) ----
    void SetMusicVolume(float percent);
    void SetEffectVolume(float percent);
    void SetFullScreen(bool on);
    void SetAutoFillBots(bool on);
    // Korean → English → Japanese → Vietnamese → Korean.
    void NextLanguage();

    // A volume in percent as the mixer's decibels (0 % is silence).
    static float Decibels(float percent);
    // The language's own name, as the language button shows it ("" for the device's).
    static std::string LanguageName(const std::string& code);

    void Start() override;

    static void Reflect(TypeBuilder<GameSettings>& t);

private:
    void ApplyVolumes();
    void ApplyLanguage();
    void ShowValues();
    void Save();
};

}  // namespace kelvane
