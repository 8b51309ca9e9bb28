/*
 * The boar alternates between walking to tiles and throwing bombs. GetClosestGround stores the
 * next tile in targetPosition, FixedUpdate walks there until attackTimer runs out or the position
 * is cleared, then pauses and plays the shot, whose "Shot" event makes the owner throw at
 * targetPlayer. Hits send the new HP through RPCDamage, which shows the hit on every client and
 * starts the death; DeathEnd then drops the loot, asks the players for their win check and removes
 * the boar. A zero targetPosition means no tile, and a targetPlayer of 0 means no target.
 */
#include "enemies/PirateBoar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "profile/PlayerData.h"
#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/SpawnBat.h"
#include "platform/animation/MonsterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr float kThrowPause = 1;
constexpr float kStopSeconds = 0.05f;
constexpr float kFlashSeconds = 0.1f;
constexpr float kBarSeconds = 0.25f;
constexpr float kDeathSwell = 1.5f, kDeathSwellSeconds = 0.15f;
constexpr float kDropRotation = -1;
constexpr float kHpPerPass = 20;
constexpr float kVariantBMinSqr = 3;
constexpr int kSpriteGroupOrder = 200;

// Without a pooler the effect is skipped, so callers need no check of their own.
void SpawnFx(const char* tag, Vector3 at, Vector3 rotation = {}, bool rotated = false) {
    ObjectPooler* pool = ObjectPooler::instance();
    if (!pool) return;
    if (rotated) pool->SpawnFromPoolRotation(tag, at, rotation);
    else pool->SpawnFromPool(tag, at);
}
}  // namespace

void PirateBoar::Reflect(TypeBuilder<PirateBoar>& t) {
    t.Field("monster", &PirateBoar::monster)
        .Field("bombPosition", &PirateBoar::bombPosition)
        .Field("hpCanvas", &PirateBoar::hpCanvas)
        .Field("renderers", &PirateBoar::renderers)
        .Field("attackDistance", &PirateBoar::attackDistance)
        .Field("attackTimer", &PirateBoar::attackTimer)
        .Field("fixedAttackTimer", &PirateBoar::fixedAttackTimer)
        .Field("hpBar", &PirateBoar::hpBar)
        .Field("fullHp", &PirateBoar::fullHp)
        .Field("hp", &PirateBoar::hp)
        .Field("speed", &PirateBoar::speed)
        .Field("originalScale", &PirateBoar::originalScale)
        .Field("rb", &PirateBoar::rb)
        .Field("targetPosition", &PirateBoar::targetPosition)
        .Field("isAlive", &PirateBoar::isAlive)
        .Field("createOject", &PirateBoar::createOject)
        .Field("stop", &PirateBoar::stop)
        .Field("groundText", &PirateBoar::groundText)
        .Message("EnemyAnimationEvent", &PirateBoar::EnemyAnimationEvent)
        .Message("GetNextBehavior", &PirateBoar::GetNextBehavior)
        .Call("RPCDamage", &PirateBoar::RPCDamage);
}

void PirateBoar::Awake() {
    if (!monster) monster = GetComponent<MonsterRig>();
    MultiPlayManager* m = MultiPlayManager::instance();
    // The flag pairs each subscription with one removal in OnDestroy. The listener captures this,
    // so it must not outlive the boar.
    if (m && !subscribed_) {
        m->AddGroundListener(this, [this] { GroundCheck(); });
        subscribed_ = true;
    }
}

void PirateBoar::OnDestroy() {
    if (!subscribed_) return;
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RemoveGroundListener(this);
    subscribed_ = false;
}

void PirateBoar::Start() {
    MultiPlayManager* m = MultiPlayManager::instance();
    const int cc = m && m->data ? m->data->completeCount : 0;
    // The bonus for completed passes comes before the doubling and is doubled with it: a template
    // HP of 100, three passes and two players give (100 + 60) * 2 = 320.
    if (cc > 0) fullHp += kHpPerPass * float(cc);
    auto* rt = engine().Find<NetworkRuntime>();
    if (rt && rt->client().PlayerCount() > 1) fullHp *= 2;
    // The template scale is kept before Face starts flipping its sign; the death swell uses it
    // too.
    originalScale = transform().localScale().x;
    rb = GetComponent<Rigidbody2D>();
    if (auto* group = GetComponent<SortingGroup>()) group->sortingOrder = kSpriteGroupOrder;
    isAlive = true;
    attackTimer = fixedAttackTimer;
    // The HP is filled after both increases, so the bar starts full.
    hp = fullHp;
    GetClosestGround();
}

// ---- searches -----------------------------------------------------------------------------------

void PirateBoar::GroundCheck() {
    // Every client refreshes its own tile count, while only the owner searches for a new tile.
    if (MultiPlayManager* m = MultiPlayManager::instance(); m && groundText)
        groundText->text = std::to_string(m->teamEnemy);
    if (IsMine()) GetClosestGround();
}

// Besides returning the tile, this stores its position in targetPosition. When no tile qualifies,
// the old position stays, so callers that need it cleared must do so themselves.
GameObject* PirateBoar::GetClosestGround() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    Ground* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (Ground* g : m->grounds) {
        // Team -1 is the boar's own side, the value it paints on contact, so those tiles are
        // skipped.
        if (!g || g->team == -1) continue;
        const float d = (g->transform().position() - me).sqrMagnitude();
        // Tiles closer than a squared distance of 3, about 1.7 units, are passed over, so it heads
        // for one further off. At equal distance the first one found wins.
        if (d < kVariantBMinSqr || d >= bestD) continue;
        bestD = d;
        best = g;
    }
    if (!best) return nullptr;
    targetPosition = best->transform().position();
    return &best->gameObject();
}

GameObject* PirateBoar::FindClosestEnemy() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    GameObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    auto consider = [&](GameObject& g) {
        const float d = (g.transform().position() - me).sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = &g;
        }
    };
    // A player counts only while the engine still resolves its id to the same object and it is
    // alive. Summoned creatures count while their object is active.
    for (Player* p : m->players)
        if (p && engine().FindComponent(p->id()) == p && p->isAlive) consider(p->gameObject());
    if (m->summonCharater)
        for (Transform* c : m->summonCharater->children())
            if (c && c->gameObject().activeInHierarchy()) consider(c->gameObject());
    return best;
}

void PirateBoar::GetNextBehavior() {
    if (!IsMine()) return;
    GameObject* e = FindClosestEnemy();
    GameObject* g = GetClosestGround();
    // GetClosestGround has already set the walk when a tile exists. With none left, clearing the
    // position sends FixedUpdate straight to its throwing branch.
    if (e && !g) {
        targetPlayer = e->id();
        targetPosition = {};
    }
}

// ---- physics step and the throw -----------------------------------------------------------------

void PirateBoar::Face(float towardsX) {
    // The sign follows the template scale: positive faces left, negative faces right.
    const bool right = towardsX > transform().position().x;
    Vector3 s = transform().localScale();
    s.x = right ? -originalScale : originalScale;
    transform().SetLocalScale(s);
    if (hpCanvas) {
        // The canvas keeps its template size and takes the body's sign.
        Vector3 cs = hpCanvas->localScale();
        cs.x = right ? -std::abs(cs.y) : std::abs(cs.y);
        hpCanvas->SetLocalScale(cs);
    }
}

void PirateBoar::FixedUpdate() {
    if (!IsMine() || !isAlive || stop) return;
    const float dt = engine().time().fixedDeltaTime;
    // Walking lasts while there is both time and a tile; losing either one falls through to the
    // throw below.
    if (attackTimer > 0 && targetPosition != Vector3{}) {
        attackTimer -= dt;
        Vector3 dir = targetPosition - transform().position();
        const float len = dir.magnitude();
        dir = len > 0 ? dir / len : Vector3{};
        Face(dir.x > 0 ? transform().position().x + 1 : transform().position().x - 1);
        // The velocity includes the step length: a speed of 100 with a 0.02 s step moves it 2
        // units per second.
        if (rb) rb->SetVelocity(dir.xy() * dt * speed);
        return;
    }
    // The timer is refilled before the pause, so the next walk starts with its full time.
    attackTimer = fixedAttackTimer;
    GameObject* target = FindClosestEnemy();
    targetPlayer = target ? target->id() : 0;
    if (rb) rb->SetVelocity({});
    if (target) Face(target->transform().position().x);
    // This holds the step back during the pause; without it the next step would walk on or begin
    // another throw.
    stop = true;
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kThrowPause, [e, self] {
        auto* me = dynamic_cast<PirateBoar*>(e->FindComponent(self));
        if (!me || me->gameObject().isDestroyed()) return;
        me->stop = false;
        // Only the animation starts here. The bomb leaves when the clip reports "Shot" to
        // EnemyAnimationEvent.
        if (me->monster && me->isAlive) me->monster->PlayShot();
    }).SetTarget(self);
}

void PirateBoar::EnemyAnimationEvent(std::string action) {
    // The owner check keeps the throw to one networked bomb, even if the clip plays on several
    // clients.
    if (action != "Shot" || !IsMine() || !isAlive) return;
    Throw();
}

void PirateBoar::Throw() {
    // The target was stored as an id and may have disappeared since the pause began; then nothing
    // is thrown.
    GameObject* target = engine().FindObject(targetPlayer);
    if (!target || !bombPosition) return;
    const Vector3 from = bombPosition->position();
    const Vector3 v = target->transform().position() - from;
    // The 90 degrees are subtracted because a bomb at rotation 0 points up. A target straight
    // above gives 90 - 90 = 0, and one to the right gives 0 - 90 = -90, which becomes 270.
    float angle = std::atan2(v.y, v.x) * 180.0f / 3.14159265f - 90;
    if (angle < 0) angle += 360;
    if (auto* rt = engine().Find<NetworkRuntime>()) rt->Instantiate(kBombTemplate, from, {0, 0, angle}, true);
    SpawnFx("EnemyHit", from);
}

// ---- contacts and hits --------------------------------------------------------------------------

void PirateBoar::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Attack") {
        auto* attack = g.GetComponent<kelvane::Attack>();
        if (!attack) attack = g.GetComponentInParent<kelvane::Attack>();
        if (attack) Damage(*attack);
    } else if (tag == "Ground") {
        // The position is cleared before the tile is painted. If painting leads to a ground count,
        // GroundCheck may store a new tile, and clearing afterwards would erase it.
        targetPosition = {};
        if (auto* tile = g.GetComponent<Ground>()) tile->TurnColor(-1);
        if (monster) monster->SetState(2);
    } else if (tag == "BatAttack") {
        SpawnBat* bat = SpawnBat::OfHitbox(g);
        MultiPlayManager* m = MultiPlayManager::instance();
        if (!bat) return;
        hp -= float(bat->power + (m ? m->teamEnemy : 0));
        CallRpc("RPCDamage", CallTarget::All, {hp});
    }
}

void PirateBoar::Damage(kelvane::Attack& attack) {
    if (!IsMine()) return;
    Player* striker = attack.OwnerPlayer();
    // Tiles held by the striker add to the hit: a power of 10 with 4 tiles takes 14 HP. An attack
    // without a player counts its power alone.
    hp -= float(attack.power + (striker ? striker->groundAmount : 0));
    // The call carries the resulting HP, not the loss, so each client ends on the owner's value.
    CallRpc("RPCDamage", CallTarget::All, {hp});
    // A hit during the throwing pause redirects the coming bomb at the striker; otherwise the next
    // search in FixedUpdate replaces this choice.
    if (striker) targetPlayer = striker->gameObject().id();
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
}

void PirateBoar::RefreshHPBar() {
    if (!hpBar) return;
    // HP below zero is shown as an empty bar, and the floor of 1 avoids a division by zero.
    DOFillAmount(*hpBar, std::min(std::max(hp / std::max(fullHp, 1.0f), 0.0f), 1.0f), kBarSeconds);
}

void PirateBoar::RPCDamage(float newHP) {
    hp = newHP;
    SpawnFx("EnemyHit", transform().position());
    RefreshHPBar();
    if (rb) rb->SetVelocity({});
    if (monster) monster->SetSpeed(0);
    stop = true;
    Engine* e = &engine();
    const ObjectId self = id();
    for (SpriteRenderer* r : renderers) {
        if (!r || !r->gameObject().activeInHierarchy()) continue;
        r->SetMaterialColor({1, 0, 0, 1});
        // Each renderer is restored through its own id, since it may be destroyed before the flash
        // ends.
        const ObjectId rid = r->id();
        DelayedCall(kFlashSeconds, [e, rid] {
            if (auto* sr = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid))) sr->SetMaterialColor({1, 1, 1, 1});
        }).SetTarget(rid);
    }
    // The rig and the walk freeze for 0.05 s. After a fatal hit, clearing stop does not set it
    // walking, as FixedUpdate also tests isAlive.
    DelayedCall(kStopSeconds, [e, self] {
        auto* me = dynamic_cast<PirateBoar*>(e->FindComponent(self));
        if (!me) return;
        if (me->monster) me->monster->SetSpeed(1);
        me->stop = false;
    }).SetTarget(self);
    // Calls that arrive after death end here, so the death sequence and its drop happen once.
    if (hp > 0 || !isAlive) return;
    isAlive = false;
    if (rb) rb->SetVelocity({});
    if (monster) monster->PlayDeath();
    // The swell to 1.5 times the template scale takes 0.15 s, and only its completion removes the
    // boar, so killing this tween would leave the body standing.
    DOScale(transform(), kDeathSwell * originalScale, kDeathSwellSeconds).OnComplete([e, self] {
        auto* me = dynamic_cast<PirateBoar*>(e->FindComponent(self));
        if (me && !me->gameObject().isDestroyed()) me->DeathEnd();
    });
}

void PirateBoar::DeathEnd() {
    const Vector3 at = transform().position();
    SpawnFx("GoblinDisappear", at, {-90, 0, 0}, true);
    // The vanishing effect above plays on every client; the drop, the win check and the removal
    // belong to the owner, so they are not repeated.
    if (!IsMine()) return;
    auto* rt = engine().Find<NetworkRuntime>();
    if (!createOject.empty()) {
        SpawnFx("SummonEffect", at);
        if (rt) rt->Instantiate(createOject, at, {0, 0, kDropRotation}, true);
    }
    // The loop walks a copy of the list, so a win check that changes the players cannot invalidate
    // it.
    if (MultiPlayManager* m = MultiPlayManager::instance())
        for (Player* p : std::vector<Player*>(m->players))
            if (p && engine().FindComponent(p->id()) == p) p->CallRpc("TeamWinCheck", CallTarget::All);
    // An object with a view id is destroyed through the network; one without is removed locally.
    if (rt && identity() && identity()->viewId() != 0) rt->Destroy(&gameObject());
    else engine().Destroy(&gameObject());
}

}  // namespace kelvane
