/*
 * Moves an object by two different paths, chosen in each physics step by ownership. On the owner,
 * SetEnemy picks a target and books its own next run, and FixedUpdate eases towards that target.
 * Elsewhere OnDeserialize stores the streamed position and FixedUpdate eases towards that instead.
 * Targets and delayed calls go by id, so an object that has gone is found missing rather than
 * used.
 */
#include "monsters/WhirlWind.h"

#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

void WhirlWind::Reflect(TypeBuilder<WhirlWind>& t) {
    t.Field("enemy", &WhirlWind::enemy)
        .Field("lifeTime", &WhirlWind::lifeTime)
        .Field("speed", &WhirlWind::speed)
        .Field("movePosition", &WhirlWind::movePosition);
}

GameObject* WhirlWind::Enemy() const {
    if (!enemyId_) return nullptr;
    GameObject* g = engine().FindObject(enemyId_);
    return g && !g->isDestroyed() ? g : nullptr;
}

void WhirlWind::OnEnable() {
    // Until the first stream arrives a copy stays where it was created.
    movePosition = transform().position();
    enemy = nullptr;
    enemyId_ = 0;

    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    DelayedCall(lifeTime, [e, self] {
        GameObject* me = e->FindObject(self);
        if (!me) return;
        // Running tweens on the transform are stopped first, so that none works against the
        // shrink.
        DOKill(me->transform());
        DOScale(me->transform(), 0.0f, kShrinkSeconds).OnComplete([e, self] {
            if (GameObject* g = e->FindObject(self))
                if (auto* rt = e->Find<NetworkRuntime>()) rt->Destroy(g);
        });
    }).SetTarget(self);

    if (IsMine()) SetEnemy();
}

void WhirlWind::SetEnemy() {
    std::vector<GameObject*> players = engine().FindGameObjectsWithTag("Player");
    if (players.empty()) return;
    const int count = int(players.size());
    int index = engine().random().Range(0, count);
    // Steps past itself, wrapping at the end: with 3 listed, a draw of 2 becomes 0. With 1 listed,
    // (0 + 1) % 1 is 0 again, which the check below catches.
    if (players[size_t(index)] == &gameObject()) index = (index + 1) % count;
    GameObject* picked = players[size_t(index)];
    if (picked == &gameObject()) return;  // the whirlwind is the only one listed

    enemy = picked;
    enemyId_ = picked->id();
    const float d = Vector3::Distance(transform().position(), picked->transform().position());
    const ObjectId self = id();
    Engine* e = &engine();
    // Each run books the next, so calling this while one is pending would start a second chain of
    // choices. A target 6 units away is kept for 6 seconds.
    DelayedCall(d, [e, self] {
        if (auto* w = dynamic_cast<WhirlWind*>(e->FindComponent(self)); w && !w->gameObject().isDestroyed())
            w->SetEnemy();
    }).SetTarget(self);
    speed = engine().random().Range(kMinSpeed, kMaxSpeed);
}

void WhirlWind::FixedUpdate() {
    const float step = engine().time().fixedDeltaTime;
    const Vector3 pos = transform().position();
    if (IsMine()) {
        if (GameObject* target = Enemy())
            transform().SetPosition(Vector3::Lerp(pos, target->transform().position(), step * speed));
        return;
    }
    if ((pos - movePosition).sqrMagnitude() > kJumpSqrDistance) transform().SetPosition(movePosition);
    else transform().SetPosition(Vector3::Lerp(pos, movePosition, step * speed));
}

void WhirlWind::OnSerialize(NetworkStreamWriter& out) { out.Write(transform().position()); }

void WhirlWind::OnDeserialize(NetworkStreamReader& in) {
    Vector3 p = in.ReadVector3();
    // A failed read keeps the last good position.
    if (in.ok()) movePosition = p;
}

}  // namespace kelvane
