/*
 * Runs a summoned fighter as a small state machine on its owner, with the other copies replaying
 * the results. Retarget refreshes the target id, OwnerStep chases or starts a bite, and the clip's
 * events PlayerCustomEvent and EndSlash open and close the hitbox. Hits enter through
 * OnTriggerEnter2D, are subtracted by Damage on the owner and reach all copies as RPCDamage, which
 * also starts the death. Two flags steer it: attacking holds movement during a bite, and isAlive
 * stops movement and further hits.
 */
#include "monsters/Wolf.h"

#include <algorithm>
#include <limits>

#include "enemies/CommonEnemy.h"
#include "enemies/EnemyAttack.h"
#include "enemies/Goblin.h"
#include "match/Attack.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr Vector3 kPuffRotation{-90, 0, 0};
constexpr Color kRed{1, 0, 0, 1};

// The collider's own object is tried before its parents, so a hitbox may sit on a child of the
// object that carries the Attack.
kelvane::Attack* AttackOf(GameObject& g) {
    kelvane::Attack* a = g.GetComponent<kelvane::Attack>();
    return a ? a : g.GetComponentInParent<kelvane::Attack>();
}

void Puff(const char* tag, Vector3 at) {
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPoolRotation(tag, at, kPuffRotation);
}
}  // namespace

void Wolf::Reflect(TypeBuilder<Wolf>& t) {
    t.Field("movePosition", &Wolf::movePosition)
        .Field("fullHp", &Wolf::fullHp)
        .Field("hp", &Wolf::hp)
        .Field("speed", &Wolf::speed)
        .Field("attackDelay", &Wolf::attackDelay)
        .Field("attackWait", &Wolf::attackWait)
        .Field("rb", &Wolf::rb)
        .Field("moveVector", &Wolf::moveVector)
        .Field("attackDistance", &Wolf::attackDistance)
        .Field("hpBar", &Wolf::hpBar)
        .Field("attacking", &Wolf::attacking)
        .Field("isAlive", &Wolf::isAlive)
        .Field("attack", &Wolf::attack)
        .Field("team", &Wolf::team)
        .Field("animator", &Wolf::animator)
        .Field("renderers", &Wolf::renderers)
        .Field("body", &Wolf::body)
        .Message("PlayerCustomEvent", &Wolf::PlayerCustomEvent)
        .Message("EndSlash", &Wolf::EndSlash)
        .Call("RPCDamage", &Wolf::RPCDamage)
        .Call("Turn", &Wolf::Turn);
}

// ---- first frame and targets -------------------------------------------------------------------

void Wolf::Start() {
    // There is no early exit, so if several direct children bear this name the last one is used.
    for (int i = 0; i < transform().childCount(); ++i)
        if (transform().GetChild(i)->gameObject().name() == "Attack") attack = &transform().GetChild(i)->gameObject();
    animator = GetComponent<Animator>();
    rb = GetComponent<Rigidbody2D>();
    Idle();
    StartRoutine("Retarget", Retarget());
    attacking = false;
    isAlive = true;
    attackWait = 0;
    hp = fullHp;
    movePosition = transform().position();
    // Without a matching player the team keeps the value it already had.
    if (Player* p = GetOwnerPlayer()) team = p->team;
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && m->summonCharater)
        transform().SetParent(m->summonCharater, true);
    RefreshHPBar();
}

Player* Wolf::GetOwnerPlayer() const {
    MultiPlayManager* m = MultiPlayManager::instance();
    NetworkIdentity* id = identity();
    if (!m || !id) return nullptr;
    // An entry counts only if the engine still finds this very component under its id; the list
    // may hold null entries.
    for (Player* p : m->players)
        if (p && engine().FindComponent(p->id()) == p && p->OwnerActor() == id->ownerActor()) return p;
    return nullptr;
}

GameObject* Wolf::FindClosestEnemy() const {
    const Vector3 me = transform().position();
    GameObject* best = nullptr;
    // Squared distances are enough for comparing. The strict comparison keeps the first of two
    // equally near candidates, so a character wins a tie against an "Enemy" object.
    float bestSqr = std::numeric_limits<float>::infinity();
    auto consider = [&](GameObject& g) {
        const float d = (g.transform().position() - me).sqrMagnitude();
        if (d < bestSqr) {
            best = &g;
            bestSqr = d;
        }
    };
    const uint32_t mine = identity() ? identity()->ownerActor() : 0;
    if (MultiPlayManager* m = MultiPlayManager::instance())
        for (Player* p : m->players)
            if (p && engine().FindComponent(p->id()) == p && p->OwnerActor() != mine && p->team != team)
                consider(p->gameObject());
    for (GameObject* g : engine().FindGameObjectsWithTag("Enemy"))
        if (!g->isDestroyed()) consider(*g);
    return best;
}

// Runs on every copy, though within this class only OwnerStep uses the result. It stores an id,
// not a pointer, so a target destroyed between two refreshes turns into null in Enemy().
Routine Wolf::Retarget() {
    for (;;) {
        GameObject* e = FindClosestEnemy();
        enemy = e ? e->id() : 0;
        co_await WaitRealtime(kRetargetSeconds);
    }
}

GameObject* Wolf::Enemy() const {
    GameObject* g = enemy ? engine().FindObject(enemy) : nullptr;
    return g && !g->isDestroyed() ? g : nullptr;
}

// ---- movement ----------------------------------------------------------------------------------

void Wolf::FixedUpdate() {
    if (!isAlive) return;
    if (IsMine()) {
        OwnerStep();
        return;
    }
    // Before the first stream there is no owner position to follow, so the copy stays put.
    if (!received_) return;
    const Vector3 at = transform().position();
    // The limit is squared: 3 means a gap of about 1.73 units. Below it, a 0.02 s step closes 0.02
    // * 5, a tenth of the gap.
    if ((at - movePosition).sqrMagnitude() > kSnapSqrDistance) transform().SetPosition(movePosition);
    else transform().SetPosition(at + (movePosition - at) * (engine().time().fixedDeltaTime * kGlide));
}

void Wolf::OwnerStep() {
    const float dt = engine().time().fixedDeltaTime;
    // Counts during a bite too, and is reset when one starts, so attackDelay is measured from
    // start to start.
    attackWait += dt;
    // Cleared only by EndSlash, so the bite clip must fire that event or the wolf never moves or
    // bites again. The velocity was already zeroed before the bite began.
    if (attacking) return;
    GameObject* e = Enemy();
    if (!e) {
        // A target that is gone is dropped at the next refresh; until then the wolf stands.
        Idle();
        if (rb) rb->SetVelocity({});
        return;
    }
    const Vector3 from = body ? body->position() : transform().position();
    moveVector = (e->transform().position() - from).xy();
    // Both sides are squared, so a range of 2 units needs an attackDistance of 4.
    if (moveVector.sqrMagnitude() < attackDistance) {
        Face(moveVector.x);
        if (rb) rb->SetVelocity({});
        if (attackWait > attackDelay) {
            attackWait = 0;
            Attack();
        }
        return;
    }
    Run();
    moveVector = moveVector.normalized();
    Face(moveVector.x);
    // The step length is part of the velocity: 150 * 0.02 gives 3 units per second, and another
    // physics step would change the pace.
    if (rb) rb->SetVelocity(moveVector * dt * speed);
}

void Wolf::Face(float x) {
    // An x of exactly 0 counts as left.
    if (x > 0) TurnRight();
    else TurnLeft();
}

void Wolf::TurnRight() {
    // Sends only when the scale's sign disagrees with the wanted side. OwnerStep asks on every
    // step, and without this test each step would add a buffered call.
    if (transform().localScale().x <= 0) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(1, 0)});
}

void Wolf::TurnLeft() {
    if (transform().localScale().x >= 0) CallRpc("Turn", CallTarget::AllBuffered, {Vector2(-1, 0)});
}

void Wolf::Turn(Vector2 dir) {
    // Only these two exact vectors are understood; any other leaves the facing alone.
    if (dir == Vector2(1, 0)) DOScaleX(transform(), kFacingScale, 0);
    else if (dir == Vector2(-1, 0)) DOScaleX(transform(), -kFacingScale, 0);
}

void Wolf::Run() {
    if (animator) animator->SetBool("move", true);
}

void Wolf::Idle() {
    if (animator) animator->SetBool("move", false);
}

void Wolf::Attack() {
    if (animator) animator->SetTrigger("attack");
    attacking = true;
}

void Wolf::PlayerCustomEvent() {
    if (attack) attack->SetActive(true);
}

void Wolf::EndSlash() {
    attacking = false;
    if (attack) attack->SetActive(false);
}

// ---- hits --------------------------------------------------------------------------------------

void Wolf::OnTriggerEnter2D(Collider2D& other) {
    // Only the owner judges hits, so one contact seen by several clients is subtracted once.
    if (!IsMine() || !isAlive) return;
    GameObject& g = other.gameObject();
    if (g.CompareTag("Attack")) {
        kelvane::Attack* a = AttackOf(g);
        if (a && a->team != team) Damage(*a);
    } else if (g.CompareTag("EnemyAttack")) {
        auto* hitbox = g.GetComponent<EnemyAttack>();
        // A hitbox with no owner to ask for its damage does nothing.
        if (CommonEnemy* enemy = hitbox ? hitbox->Owner() : nullptr) Damage(enemy->HitboxDamage());
    } else if (g.CompareTag("GoblinAttack")) {
        auto* hitbox = g.GetComponent<GoblinAttack>();
        if (Goblin* goblin = hitbox ? hitbox->Owner() : nullptr) Damage(goblin->SlashDamage());
    }
}

void Wolf::Damage(kelvane::Attack& a) {
    hp -= float(a.power);
    // Sends the remaining hit points, not the damage, so a copy that missed a call is right again
    // after the next one.
    CallRpc("RPCDamage", CallTarget::All, {hp});
    if (a.disappearAfterCrash) a.DestoryNetworkObj();
}

void Wolf::Damage(int deal) {
    hp -= float(deal);
    CallRpc("RPCDamage", CallTarget::All, {hp});
}

void Wolf::RefreshHPBar() {
    // Hit points above kBarFullHp do not show: 150 gives 1.5, clamped to 1, and the bar first
    // moves below 100.
    if (hpBar) hpBar->fillAmount = std::clamp(hp / kBarFullHp, 0.0f, 1.0f);
}

void Wolf::RPCDamage(float newHP) {
    hp = newHP;
    // A call that arrives after death updates the number and the bar only, so the death sequence
    // cannot start twice.
    if (!isAlive) {
        RefreshHPBar();
        return;
    }
    Puff("PlayerDamage", transform().position());
    RefreshHPBar();
    Engine* e = &engine();
    for (SpriteRenderer* r : renderers) {
        if (!r) continue;
        r->SetMaterialColor(kRed);
        const ObjectId rid = r->id();
        // Setting the sprite's own material again ends the red. The lookup by id covers a sprite
        // that goes within the flash.
        DelayedCall(kFlashSeconds, [e, rid] {
            if (auto* s = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid))) s->SetMaterial(s->material);
        }).SetTarget(rid);
    }
    if (hp > 0) return;
    isAlive = false;
    Die();
    const ObjectId self = id();
    // The usual way out: the owner removes the wolf once the shrink completes, after 0.2 s.
    DOScale(transform(), 0.0f, kShrinkSeconds).OnComplete([e, self] {
        if (auto* w = dynamic_cast<Wolf*>(e->FindComponent(self)); w && !w->gameObject().isDestroyed()) w->Gone();
    });
    if (rb) rb->SetVelocity({});
}

void Wolf::Die() {
    Puff("GoblinDisappear", transform().position());
    if (animator) animator->SetTrigger("die");
    isAlive = false;
    Engine* e = &engine();
    const ObjectId self = id();
    // A second way to Gone, 5 s after death. If the shrink has already led to the removal, the
    // lookup finds nothing and the call ends.
    DelayedCall(kCorpseSeconds, [e, self] {
        auto* w = dynamic_cast<Wolf*>(e->FindComponent(self));
        if (!w || w->gameObject().isDestroyed()) return;
        Puff("GoblinDisappear", w->transform().position());
        w->Gone();
    }).SetTarget(self);
}

void Wolf::Gone() {
    // Reached on every copy, but only the owner's may remove the object.
    if (!IsMine()) return;
    if (auto* rt = engine().Find<NetworkRuntime>()) rt->Destroy(&gameObject());
}

// ---- streaming ---------------------------------------------------------------------------------

void Wolf::OnSerialize(NetworkStreamWriter& out) {
    // OnDeserialize must read in this same order: position, then hit points.
    out.Write(transform().position());
    out.Write(hp);
}

void Wolf::OnDeserialize(NetworkStreamReader& in) {
    const Vector3 at = in.ReadVector3();
    const float h = in.ReadFloat();
    // Checked after both reads and before any field is written, so a failed read changes nothing.
    if (!in.ok()) return;
    movePosition = at;
    // Hit points of 0 arriving here only empty the bar; death itself starts in RPCDamage.
    hp = h;
    received_ = true;
    RefreshHPBar();
}

}  // namespace kelvane
