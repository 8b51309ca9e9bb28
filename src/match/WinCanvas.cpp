/*
 * Runs a one second tween from activation that raises the canvas alpha and refreshes the
 * multiplier text on each tick, so a tile count that changes during the fade still shows.
 */
#include "match/WinCanvas.h"

#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "presentation/UIManager.h"

namespace kelvane {

void WinCanvas::Reflect(TypeBuilder<WinCanvas>& t) { t.Field("crystalCounttext", &WinCanvas::crystalCounttext); }

std::string WinCanvas::MultiplierText(int groundAmount) {
    if (groundAmount >= 18) return "X 3";
    if (groundAmount >= 12) return "X 2";
    return {};
}

// Uses the same limits as MultiplierText, and the two must change together: 18 gives 3, 17 gives 2
// and 11 gives 1.
int WinCanvas::CrystalsFor(int groundAmount) { return groundAmount >= 18 ? 3 : groundAmount >= 12 ? 2 : 1; }

void WinCanvas::OnEnable() {
    Engine* e = &engine();
    ObjectId self = id();
    DOValue(
        0, 1, 1.0f,
        [e, self](float v) {
            // Looked up by id on each tick, because the screen may be gone before the fade ends.
            auto* me = e->FindComponent<WinCanvas>(self);
            if (!me) return;
            if (auto* group = me->GetComponent<CanvasGroup>()) group->alpha = v;
            if (!me->crystalCounttext) return;
            UIManager* ui = UIManager::instance();
            Player* local = ui && ui->player ? dynamic_cast<Player*>(ui->player) : Player::instance();
            if (!local) return;
            std::string text = MultiplierText(local->groundAmount);
            if (!text.empty()) me->crystalCounttext->text = text;
        },
        self);
}

}  // namespace kelvane
