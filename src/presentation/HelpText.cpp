/*
 * Picks a tip on every activation. The language is read afresh each time, so a changed setting
 * shows at the next activation, and the same tip may come up twice running.
 */
#include "presentation/HelpText.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Text.h"
#include "presentation/MultiLanguage.h"
#include "profile/PlayerData.h"

namespace kelvane {

void HelpText::Reflect(TypeBuilder<HelpText>& t) { t.Field("kors", &HelpText::kors).Field("engs", &HelpText::engs); }

// Initialises kors in each new component, so there are tips even when the scene sets none. Its
// length need not match the English list, because the index is drawn from the size of the chosen
// list.
std::vector<std::string> HelpText::DefaultKorean() {
    return {
        "공격하지 않고 있으면 HP가 회복됩니다.",
        "땅을 차지한 만큼 공격력이 상승합니다.",
        "레벨업을 하면 공격력1, HP 2가 상승합니다.",
        "승리할때 땅을 12개 이상 소유하고 있으면 다이아를 하나 더 받습니다.",
        "옵션에서 이름을 변경할수 있습니다.",
        "2회차부터가 진짜 시작입니다.",
        "적들이 죽을때 아이템을 드랍합니다.",
        "승리할때 땅을 18개 이상 소유하고 있으면 다이아를 두개 더 받습니다.",
    };
}

std::vector<std::string> HelpText::DefaultEnglish() {
    return {
        "If you don't attack, hp will be restored.",
        "Attack power will increases as much as ground amount.",
        "Level up -> HP +2, Power +1.",
        "If you win with more than 12 grounds, you can get 2 crystals.",
        "You can change your nickname in the option",
        "When enemies die, they give a item.",
        "If you win with more than 18 grounds, you can get 3 crystals.",
    };
}

void HelpText::OnEnable() {
    Text* label = GetComponent<Text>();
    const bool korean = MultiLanguage::ProfileLanguage(engine()) == PlayerData::Language::Korea;
    const std::vector<std::string>& tips = korean ? kors : engs;
    if (!label || tips.empty()) return;
    // Relies on Range leaving out its upper bound: eight tips need an index in 0..7.
    label->text = tips[size_t(engine().random().Range(0, int(tips.size())))];
}

}  // namespace kelvane
