/*
 * Steers an enemy towards targetPosition on the owning client. GetRandomGround picks the point,
 * FixedUpdate drives the body to it, and a new point is drawn on arrival or when a tile is
 * touched. Start has to store originalScale before the first physics step, because facing is
 * written as plus or minus that value.
 */
#include "enemies/BlackCock.h"

#include <vector>

#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

void BlackCock::Reflect(TypeBuilder<BlackCock>& t) { t.Base<CommonEnemy>().Field("hpCanvas", &BlackCock::hpCanvas); }

void BlackCock::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    SubscribeGround();
}

void BlackCock::Start() {
    hpCanvas = FindChild("HPCanvas");
    originalScale = transform().localScale().x;
    hp = fullHp;
    GetRandomGround();
    Move();
}

void BlackCock::GetRandomGround() {
    std::vector<Ground*> free;
    if (MultiPlayManager* m = MultiPlayManager::instance())
        for (Ground* g : m->grounds)
            if (g && g->team != kEnemyTeam) free.push_back(g);
    Random& r = engine().random();
    if (!free.empty()) {
        targetPosition = free[size_t(r.Range(0, int(free.size())))]->transform().position();
        return;
    }
    // Reached with no free tile or no manager. The four rays find the surrounding borders, and a
    // margin of 1 is kept: walls at x -8 and 8 give a target between -7 and 7.
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    const Vector2 o = transform().position().xy();
    const float down = Physics2D::Raycast(o, Vector2::down(), 100, mask).point.y;
    const float up = Physics2D::Raycast(o, Vector2::up(), 100, mask).point.y;
    const float left = Physics2D::Raycast(o, Vector2::left(), 100, mask).point.x;
    const float right = Physics2D::Raycast(o, Vector2::right(), 100, mask).point.x;
    targetPosition = {r.Range(left + 1, right - 1), r.Range(down + 1, up - 1), 0};
}

void BlackCock::FixedUpdate() {
    MirrorCorrection();
    if (!IsMine() || !isAlive) return;
    Move();
    // A squared distance below 2 is about 1.41 units. The new target is picked before dir is
    // computed, so this same step already heads for it.
    if ((targetPosition - transform().position()).sqrMagnitude() < kArrivedSqr) GetRandomGround();
    Vector3 dir = targetPosition - transform().position();
    const float len = dir.magnitude();
    dir = len > 0 ? dir / len : Vector3{};
    SetFacingScale(dir.x > 0 ? -originalScale : originalScale);
    if (rb) rb->SetVelocity(dir.xy() * engine().time().fixedDeltaTime * speed);
}

// The rooster is not pulled by the wind, and looks for another tile once it has claimed one.
void BlackCock::OnTriggerEnter2D(Collider2D& other) {
    if (Touched(other, false)) GetRandomGround();
}

// RPCDamage calls this before Die, so isAlive is still true during the win check.
void BlackCock::DyingSteps() { WinCheck(); }

}  // namespace kelvane
