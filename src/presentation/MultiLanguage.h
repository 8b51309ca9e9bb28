#pragma once
// Translations of a static label authored in Korean. On its first frame the label on the same
// object shows the translation for the profile's language: English for any language other than
// Korean, Japanese or Vietnamese; Japanese or Vietnamese when configured, else English. A Korean
// device keeps the authored text.
#include <string>

#include "platform/core/Behaviour.h"
#include "profile/PlayerData.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;

class MultiLanguage : public Behaviour {
public:
    std::string eng;
    std::string jpn;
    std::string vnd;

    // The text a label shows for a language; authored is returned for Korean.
    std::string TextFor(PlayerData::Language language, const std::string& authored) const;

    // The language of the scene's profile; the device's, as the profile derives it, while the
    // scene has no profile or its profile has not been created yet.
    static PlayerData::Language ProfileLanguage(Engine& engine);

    void Start() override;

    static void Reflect(TypeBuilder<MultiLanguage>& t);
};

}  // namespace kelvane
