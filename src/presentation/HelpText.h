#pragma once
// A tip line on loading and waiting screens: every time its object is shown, the label on the
// same object shows a random tip, from the English list unless the profile's language is Korean.
// The two lists are independent (the Korean one has a tip more) and a scene may replace either.
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace kelvane {

template <class T>
class TypeBuilder;

class HelpText : public Behaviour {
public:
    std::vector<std::string> kors = DefaultKorean();
    std::vector<std::string> engs = DefaultEnglish();

    static std::vector<std::string> DefaultKorean();
    static std::vector<std::string> DefaultEnglish();

    void OnEnable() override;

    static void Reflect(TypeBuilder<HelpText>& t);
};

}  // namespace kelvane
