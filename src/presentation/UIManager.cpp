/*
 * Sets up the stage's HUD and passes its button presses to the local player's character. Awake
 * claims the singleton slot before it touches anything, and OnDestroy gives it up. Attack, Dash
 * and Skill forward a message by name to player, which stays null until a character is stored
 * there.
 */
#include "presentation/UIManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "presentation/StickSideLayout.h"

namespace kelvane {

void UIManager::Reflect(TypeBuilder<UIManager>& t) {
    t.Field("skillImg", &UIManager::skillImg)
        .Field("damageImg", &UIManager::damageImg)
        .Field("attackImg", &UIManager::attackImg)
        .Field("player", &UIManager::player)
        .Field("getGroundtext", &UIManager::getGroundtext)
        .Field("powerText", &UIManager::powerText)
        .Field("getCoin", &UIManager::getCoin)
        .Message("Attack", &UIManager::Attack)
        .Message("Dash", &UIManager::Dash)
        .Message("Skill", &UIManager::Skill);
}

UIManager* UIManager::instance() { return CurrentSingleton<UIManager>(); }

void UIManager::Awake() {
    Engine& e = engine();
    // A copy that fails to claim the slot stops here, leaving its gauge and layout as they were.
    if (!e.ClaimSingleton(this)) return;
    if (skillImg) skillImg->fillAmount = 0;
    StickSideLayout::ApplyToHud(gameObject());  // the stick on the side the player chose
}

void UIManager::OnDestroy() { engine().ClearSingleton<UIManager>(this); }

void UIManager::Attack() {
    if (player) player->HandleMessage("Attack");
}

void UIManager::Dash() {
    if (player) player->HandleMessage("Dash");
}

void UIManager::Skill() {
    if (player) player->HandleMessage("Skill");
}

}  // namespace kelvane
