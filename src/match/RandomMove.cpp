/*
 * Sends the object after the local player in one timed move after another and recolours the ground
 * it touches. Activation starts the endless Wander routine, while trigger contacts arrive
 * independently of it and share nothing with it but the object's position.
 */
#include "match/RandomMove.h"

#include "match/Ground.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void RandomMove::Reflect(TypeBuilder<RandomMove>& t) {
    t.Field("team", &RandomMove::team)
        .Field("randomSpots", &RandomMove::randomSpots)
        .Field("movePosition", &RandomMove::movePosition)
        .Field("speed", &RandomMove::speed)
        .Field("disableDelay", &RandomMove::disableDelay);
}

void RandomMove::OnEnable() { StartRoutine("Wander", Wander()); }

Routine RandomMove::Wander() {
    for (;;) {
        co_await WaitRealtime(1);
        Random& r = engine().random();
        const Vector3 here = transform().position();
        const int dx = r.Range(-6, 6);
        const int dy = r.Range(-6, 6);
        randomSpots = {here.x + float(dx), here.y + float(dy), 0};
        Player* target = Player::instance();
        // Going round again leads back to the one second wait, so a missing player does not make
        // the loop spin.
        if (!target) continue;
        const float seconds = float(r.Range(2, 5));
        Tween move = DOMove(transform(), target->transform().position(), seconds);
        // Waiting for the tween to end keeps two moves from pulling at the same transform.
        co_await WaitUntil([move] { return !move.IsActive(); });
    }
}

void RandomMove::OnTriggerEnter2D(Collider2D& other) {
    if (!other.gameObject().CompareTag("Ground")) return;
    if (auto* tile = other.gameObject().GetComponent<Ground>()) tile->TurnColor(team);
}

}  // namespace kelvane
