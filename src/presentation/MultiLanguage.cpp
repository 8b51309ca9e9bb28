/*
 * Swaps a label's authored Korean text for its translation once, in Start. Start asks
 * ProfileLanguage for the language and TextFor for the string, then writes the result back to the
 * label.
 */
#include "presentation/MultiLanguage.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/device/Device.h"
#include "platform/ui/Text.h"

namespace kelvane {

void MultiLanguage::Reflect(TypeBuilder<MultiLanguage>& t) {
    t.Field("eng", &MultiLanguage::eng).Field("jpn", &MultiLanguage::jpn).Field("vnd", &MultiLanguage::vnd);
}

PlayerData::Language MultiLanguage::ProfileLanguage(Engine& engine) {
    // A profile counts only once its systemLanguage is known; otherwise the device language goes
    // through LanguageFromSystem.
    const PlayerData* profile = engine.FindObjectOfType<PlayerData>(true);
    // The profile reads the device language on creation; before that its field is a default.
    if (profile && profile->systemLanguage != SystemLanguage::Unknown) return profile->language;
    return PlayerData::LanguageFromSystem(engine.Get<Device>().systemLanguage());
}

std::string MultiLanguage::TextFor(PlayerData::Language language, const std::string& authored) const {
    switch (language) {
        case PlayerData::Language::Korea: return authored;
        case PlayerData::Language::Japan: return jpn.empty() ? eng : jpn;
        case PlayerData::Language::Vietnam: return vnd.empty() ? eng : vnd;
        case PlayerData::Language::Other: break;
    }
    return eng;
}

void MultiLanguage::Start() {
    Text* label = GetComponent<Text>();
    if (!label) return;
    // The current label text is passed in as the authored one and then overwritten. A second run
    // after a translation would take the translation for the Korean text.
    label->text = TextFor(ProfileLanguage(engine()), label->text);
}

}  // namespace kelvane
