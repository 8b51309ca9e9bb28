// PlayerData: the crystal and coin labels, the attack-facing label and the delayed start window.
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "profile/PlayerData.h"

namespace kelvane {

namespace {
constexpr float kPulseScale = 1.3f;
constexpr float kPulseTime = 0.1f;
constexpr float kTypeTime = 0.25f;
}  // namespace

void PlayerData::RefreshCrystalText() { RefreshLabel(crystalText, crystal); }

void PlayerData::RefreshCoinText() { RefreshLabel(coinText, coin); }

void PlayerData::RefreshAllText() {
    RefreshCrystalText();
    RefreshCoinText();
}

// The label's parent swells to 1.3 and snaps back while the new amount is typed in with
// scrambled digits. Both tweens follow the label's lifetime.
void PlayerData::RefreshLabel(Text* label, int value) {
    if (!label) return;
    TweenManager& tweens = engine().Get<TweenManager>();
    const ObjectId labelId = label->id();
    if (Transform* parent = label->transform().parent()) {
        const ObjectId parentId = parent->gameObject().id();
        Engine* e = &engine();
        tweens
            .ToTransform(*parent, TransformProperty::Scale, Vector3(kPulseScale, kPulseScale, kPulseScale), kPulseTime)
            .OnComplete([e, parentId] {
                if (GameObject* g = e->FindObject(parentId)) g->transform().SetLocalScale(Vector3(1, 1, 1));
            });
    }
    label->richText = true;
    Engine* e = &engine();
    auto get = [e, labelId]() -> std::string {
        auto* t = e->FindComponent<Text>(labelId);
        return t ? t->text : std::string();
    };
    auto set = [e, labelId](const std::string& s) {
        if (auto* t = e->FindComponent<Text>(labelId)) t->text = s;
    };
    tweens.ToText(get, set, std::to_string(value), kTypeTime, labelId, true, ScrambleMode::Numerals);
}

void PlayerData::SetSeeEnemyText(const std::string& text) {
    if (seeEnemyText) seeEnemyText->text = text;
}

void PlayerData::SetNickNameInput(const std::string& text) {
    if (nickNameText) nickNameText->SetText(text);
}

// One delayed call of real time; it finds the profile by id, so a profile that is gone by then
// opens nothing.
void PlayerData::ScheduleStartWindow(bool firstRun) {
    dailyWindowPending_ = true;
    DelayedCall<PlayerData>(*this, float(kDailyWindowDelay),
                            [firstRun](PlayerData& p) { p.ShowStartWindow(firstRun); });
}

}  // namespace kelvane
