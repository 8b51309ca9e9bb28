/*
 * A single cycle runs on the owner through currentBehavior: FixedUpdate counts down only in Wait,
 * Emerge switches to Move and walks in, and chained callbacks lead through the hold to Dash and
 * EndDash, which restores Wait. The side for each round is read from the current x, so the end of
 * one dash decides where the next entry starts.
 */
#include "enemies/MoleKing.h"

#include <cmath>

#include "match/Attack.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/TweenShortcuts.h"

namespace kelvane {

namespace {
constexpr float kWalkInSeconds = 1;
constexpr float kHoldSeconds = 5;
constexpr float kDashSeconds = 2;
constexpr float kWaitAfterDash = 2;
}  // namespace

void MoleKing::Reflect(TypeBuilder<MoleKing>& t) {
    t.Base<CommonEnemy>()
        .Field("currentBehavior", &MoleKing::currentBehavior)
        .Field("attackObject", &MoleKing::attackObject)
        .Field("attackWait", &MoleKing::attackWait)
        .Field("hpCanvas", &MoleKing::hpCanvas)
        .Field("yPositions", &MoleKing::yPositions);
}

void MoleKing::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    SubscribeGround();
}

void MoleKing::Start() {
    hpCanvas = FindChild("HPCanvas");
    attackWait = kWaitAfterDash;
    currentBehavior = Behavior::Wait;
    hp = fullHp;
    bodyScale_ = std::abs(transform().localScale().x);
    // A zero-length move puts it at x = 10, so the first entry comes from the right.
    DOMoveX(transform(), kOffStage, 0);
}

void MoleKing::FixedUpdate() {
    if (!IsMine() || !isAlive || currentBehavior != Behavior::Wait) return;
    const float x = transform().position().x;
    // The sign of x picks the side, and 0 has none.
    if (x == 0) return;
    attackWait -= engine().time().fixedDeltaTime;
    if (attackWait >= 0) return;
    Emerge(x > 0);
}

void MoleKing::Emerge(bool fromRight) {
    SetFacingScale(fromRight ? bodyScale_ : -bodyScale_);
    if (hpCanvas) {
        Vector3 cs = hpCanvas->localScale();
        // The canvas hangs under the body, so it takes the body's sign: two negative scales cancel
        // and the bar is not mirrored. The size comes from y, which is never flipped.
        cs.x = fromRight ? std::abs(cs.y) : -std::abs(cs.y);
        hpCanvas->SetLocalScale(cs);
    }
    // Leaving Wait stops the countdown in FixedUpdate, so a second entry cannot start during this
    // one.
    currentBehavior = Behavior::Move;
    const size_t lanes = yPositions.empty() ? 1 : yPositions.size();
    // An empty list falls back to height 0; with four lanes the draw gives index 0 to 3.
    const float lane = yPositions.empty() ? 0 : yPositions[size_t(engine().random().Range(0, int(lanes)))];
    DOMoveY(transform(), lane, 0);
    Move();
    Engine* e = &engine();
    const ObjectId self = id();
    // The walk takes 1 s, the hold 5 s, the dash 2 s and the wait 2 s, so entries follow each
    // other about every 10 s.
    DOMoveX(transform(), fromRight ? kInStage : -kInStage, kWalkInSeconds).OnComplete([e, self, fromRight] {
        auto* me = dynamic_cast<MoleKing*>(e->FindComponent(self));
        if (!me || me->gameObject().isDestroyed()) return;
        if (me->animator) me->animator->SetBool("move", false);
        DelayedCall(kHoldSeconds, [e, self, fromRight] {
            auto* mole = dynamic_cast<MoleKing*>(e->FindComponent(self));
            // It may have died during the hold, so isAlive is tested again before the dash.
            if (mole && !mole->gameObject().isDestroyed() && mole->isAlive) mole->Dash(fromRight);
        }).SetTarget(self);
    });
}

void MoleKing::Dash(bool fromRight) {
    if (attackObject) attackObject->SetActive(true);
    if (animator) animator->SetBool("dash", true);
    Engine* e = &engine();
    const ObjectId self = id();
    // The dash from the right ends at x = -10, which makes the next entry come from the left.
    DOMoveX(transform(), fromRight ? -kOffStage : kOffStage, kDashSeconds).OnComplete([e, self] {
        auto* me = dynamic_cast<MoleKing*>(e->FindComponent(self));
        if (me && !me->gameObject().isDestroyed()) me->EndDash();
    });
}

void MoleKing::EndDash() {
    // The timer is refilled along with the return to Wait; left below zero, it would send the mole
    // in again on the next step.
    attackWait = kWaitAfterDash;
    currentBehavior = Behavior::Wait;
    if (attackObject) attackObject->SetActive(false);
    if (animator) {
        animator->SetBool("dash", false);
        animator->SetBool("move", false);
    }
}

void MoleKing::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("Attack")) {
        if (kelvane::Attack* attack = AttackOf(g)) Damage(*attack);
    } else if (g.CompareTag("Ground")) {
        ClaimTile(g);
    }
}

void MoleKing::Damage(kelvane::Attack& attack) { OwnerHit(attack, true, "RPCDamage"); }

}  // namespace kelvane
