/*
 * Joins the stick's callbacks to the owned character: Start launches a polling routine that stores
 * the character's id, and each callback runs the base stick first, then looks the character up and
 * forwards the input.
 */
#include "match/PlayerJoystick.h"

#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"

namespace kelvane {

void PlayerJoystick::Reflect(TypeBuilder<PlayerJoystick>& t) { t.Base<Joystick>(); }

Player* PlayerJoystick::player() const { return player_ ? engine().FindComponent<Player>(player_) : nullptr; }

void PlayerJoystick::Start() { StartRoutine("WaitPlayersSpawn", WaitPlayersSpawn()); }

Routine PlayerJoystick::WaitPlayersSpawn() {
    for (;;) {
        MultiPlayManager* m = MultiPlayManager::instance();
        if (m && m->IsSpawnEnded()) {
            for (Player* p : m->players)
                if (p && p->IsMine()) {
                    player_ = p->id();
                    break;
                }
            // The routine ends here whether or not an owned character was found, so a character
            // added to the list later is not bound by it.
            co_return;
        }
        co_await WaitRealtime(0.1);
    }
}

void PlayerJoystick::OnStickDown() {
    Joystick::OnStickDown();
    if (Player* p = player()) p->Run();
}

void PlayerJoystick::OnStickDrag(Vector2 direction, float magnitude) {
    Joystick::OnStickDrag(direction, magnitude);
    if (Player* p = player()) p->OnStickDrag(direction);
}

void PlayerJoystick::OnStickUp() {
    Joystick::OnStickUp();
    if (Player* p = player()) p->OnStickRelease();
}

}  // namespace kelvane
