/*
 * The ladybug wanders in tweened legs, each leg's completion starting the next, between borders
 * that Start measures once by raycast. Only the owner takes hits; one that finds no HP left stops
 * its wandering and broadcasts DieBug, which clears isAlive and fires the "die" trigger on every
 * client. The Explosion message then swaps the child objects and starts the timers that end the
 * collider and the object. Start must measure the borders before it calls DelayMove, which clamps
 * to them.
 */
#include "enemies/LadyBug.h"

#include "match/Attack.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"

namespace kelvane {

namespace {
constexpr float kColliderOffSeconds = 0.8f;
constexpr float kRemoveSeconds = 3.0f;
}  // namespace

void LadyBug::Reflect(TypeBuilder<LadyBug>& t) {
    t.Base<CommonEnemy>()
        .Field("dirDelay", &LadyBug::dirDelay)
        .Field("up", &LadyBug::up)
        .Field("down", &LadyBug::down)
        .Field("left", &LadyBug::left)
        .Field("right", &LadyBug::right)
        .Message("Explosion", &LadyBug::Explosion)
        .Call("DieBug", &LadyBug::DieBug);
}

void LadyBug::Start() {
    SpawnPooled("SummonEffect", transform().position());
    dirDelay = 0;
    Move();
    // The rays see only the Border layer, so tiles and characters in between do not shorten the
    // area.
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    const Vector2 o = transform().position().xy();
    down = Physics2D::Raycast(o, Vector2::down(), 100, mask).point.y;
    up = Physics2D::Raycast(o, Vector2::up(), 100, mask).point.y;
    left = Physics2D::Raycast(o, Vector2::left(), 100, mask).point.x;
    right = Physics2D::Raycast(o, Vector2::right(), 100, mask).point.x;
    DelayMove();
}

void LadyBug::DelayMove() {
    Random& r = engine().random();
    const Vector3 at = transform().position();
    // The integer draw excludes its upper bound, so each axis moves by a whole step from -3 to 2.
    // With x at 4, a step of 2 and right at 5, the leg is cut from 6 to 5.
    Vector3 to{at.x + float(r.Range(-3, 3)), at.y + float(r.Range(-3, 3)), -1};
    if (to.x > right) {
        to.x = right;
        SetFacingScale(-originalScale);
    }
    if (to.x < left) {
        to.x = left;
        SetFacingScale(-originalScale);
    }
    // std::clamp needs down to be no greater than up.
    to.y = std::clamp(to.y, down, up);
    targetPosition = to;
    Engine* e = &engine();
    // The callback keeps the id rather than this, because the ladybug can be gone before the leg
    // ends; the lookup then yields null and the chain stops.
    const ObjectId self = id();
    DOMove(transform(), to, kWanderSeconds).SetEase(Ease::Linear).OnComplete([e, self] {
        if (auto* me = dynamic_cast<LadyBug*>(e->FindComponent(self)); me && !me->gameObject().isDestroyed())
            me->DelayMove();
    });
}

void LadyBug::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive || !IsMine()) return;
    if (!other.gameObject().CompareTag("Attack")) return;
    if (kelvane::Attack* attack = AttackOf(other.gameObject())) Damage(*attack);
}

void LadyBug::Damage(kelvane::Attack& attack) {
    SpawnPooled("EnemyHit", transform().position());
    PlayEffectClip(int(AudioManager::EffectClips::ObjectHit));
    HitFlash(kFlashSeconds);
    if (hp <= 0) {
        hp = 0;
        Die();
    }
    // The floor of 1 avoids dividing by zero when the template HP is 0.
    SetHpBar(hp / std::max(fullHp, 1.0f), 0);
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
}

void LadyBug::Die() {
    // The running leg is killed first; otherwise it would keep moving the body and start another
    // leg on completion.
    DOKill(transform());
    Stop();
    if (IsMine()) CallRpc("DieBug", CallTarget::All);
}

void LadyBug::DieBug() {
    isAlive = false;
    if (animator) animator->SetTrigger("die");
}

void LadyBug::Explosion() {
    const auto& kids = transform().children();
    if (kids.size() > 0) kids[0]->gameObject().SetActive(false);
    if (kids.size() > 1) kids[1]->gameObject().SetActive(true);
    if (kids.size() > 2) kids[2]->gameObject().SetActive(false);
    Engine* e = &engine();
    const ObjectId self = id();
    // Both delays count from the explosion, so the collider goes off at 0.8 s and the owner
    // removes the object 2.2 s after that.
    DelayedCall(kColliderOffSeconds, [e, self] {
        auto* me = dynamic_cast<LadyBug*>(e->FindComponent(self));
        if (me && me->col) me->col->SetEnabled(false);
    }).SetTarget(self);
    DelayedCall(kRemoveSeconds, [e, self] {
        auto* me = dynamic_cast<LadyBug*>(e->FindComponent(self));
        if (me && !me->gameObject().isDestroyed() && me->IsMine()) me->NetDestroySelf();
    }).SetTarget(self);
}

void LadyBug::OnDestroy() {
    DOKill(transform());
    CommonEnemy::OnDestroy();
}

}  // namespace kelvane
