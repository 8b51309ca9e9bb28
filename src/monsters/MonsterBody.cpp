/*
 * Runs the shared life of a rig-drawn monster: it walks towards a target in timed legs, attacks
 * when close enough and reacts to hits until it falls. FixedUpdate drives OwnerStep on the owner,
 * which reads the targetPlayer and targetPosition that the kind's GetNextBehavior left behind. The
 * stop flag ties the steps together: an attack or a hit stop sets it, and EndAttackEvent or the
 * hit stop's timer clears it. FirstFrame has to run before the body is faced or hit, because it
 * captures originalScale and fills hp.
 */
#include "monsters/MonsterBody.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "enemies/EnemyKills.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/MonsterRig.h"
#include "platform/core/Engine.h"
#include "platform/core/TemplateLibrary.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/PlayerData.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr float kRayLength = 100;
constexpr const char* kWolfTemplate = "EnemyWolf";
constexpr Color kRed{1, 0, 0, 1};
}  // namespace

void MonsterBody::Awake() {
    if (!monster) monster = GetComponent<MonsterRig>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
    if (MultiPlayManager* m = MultiPlayManager::instance()) {
        m->AddGroundListener(this, [this] { GroundCheck(); });
        // Remembers that a manager was there to subscribe to; OnDestroy removes the listener by
        // the same this pointer.
        groundSubscribed_ = true;
    }
}

void MonsterBody::OnDestroy() {
    if (!groundSubscribed_) return;
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RemoveGroundListener(this);
}

int MonsterBody::TeamEnemy() {
    MultiPlayManager* m = MultiPlayManager::instance();
    return m ? m->teamEnemy : 0;
}

PlayerData* MonsterBody::Profile() const {
    MultiPlayManager* m = MultiPlayManager::instance();
    return m ? m->data : nullptr;
}

int MonsterBody::CompleteCount() const {
    PlayerData* p = Profile();
    return p ? p->completeCount : 0;
}

GameObject* MonsterBody::TargetPlayer() const {
    if (!targetPlayer) return nullptr;
    GameObject* g = engine().FindObject(targetPlayer);
    // An object marked destroyed counts as gone even while its id can still be found.
    return g && !g->isDestroyed() ? g : nullptr;
}

float MonsterBody::SqrDistanceTo(const GameObject& g) const {
    return (g.transform().position() - transform().position()).sqrMagnitude();
}

void MonsterBody::Pool(const char* tag, Vector3 at, Vector3 rotation) const {
    ObjectPooler* pool = ObjectPooler::instance();
    if (!pool) return;
    // A zero rotation stands for "none given" and takes the plain spawn.
    if (rotation == Vector3{}) pool->SpawnFromPool(tag, at);
    else pool->SpawnFromPoolRotation(tag, at, rotation);
}

void MonsterBody::SetRigState(int state) {
    if (monster) monster->SetState(state);
}

void MonsterBody::SetRigSpeed(float s) {
    if (monster) monster->SetSpeed(s);
}

int MonsterBody::walkState() const { return int(RigState::Walk); }

// ---- first frame and the ground event ----------------------------------------------------------

void MonsterBody::FirstFrame(bool sortOnTop) {
    // Face builds both directions from this value, so it is read before any facing can flip its
    // sign.
    originalScale = transform().localScale().x;
    if (!rb) rb = GetComponent<Rigidbody2D>();
    if (sortOnTop)
        if (SortingGroup* group = GetComponent<SortingGroup>()) group->sortingOrder = kSortingOrder;
    isAlive = true;
    // A full leg comes first, so the body walks for fixedAttackTimer seconds before its first
    // attack decision.
    attackTimer = fixedAttackTimer;
    // Filled from fullHp, so a kind that raises fullHp has to do it before calling FirstFrame.
    hp = fullHp;
    RefreshHPBar();
    GetNextBehavior();
}

void MonsterBody::GroundCheck() {
    if (groundText) groundText->text = std::to_string(TeamEnemy());
    if (IsMine()) GetNextBehavior();
}

GameObject* MonsterBody::GetClosestGround() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    Ground* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    for (Ground* g : m->grounds) {
        if (!g || g->team == kEnemyTeam) continue;
        const float d = (g->transform().position() - me).sqrMagnitude();
        // Skips tiles nearer than about 1.73 units (the root of 3) and keeps the earlier tile on a
        // tie. With squared distances 2, 5 and 4, the tile at 4 wins.
        if (d < kMinTileSqrDistance || d >= bestSqr) continue;
        best = g;
        bestSqr = d;
    }
    if (!best) return nullptr;
    const Vector3 at = best->transform().position();
    targetPosition = {at.x, at.y, kDepth};
    return &best->gameObject();
}

// ---- targets ----------------------------------------------------------------------------------

GameObject* MonsterBody::ClosestCharacterOrCreature() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    GameObject* best = nullptr;
    float bestSqr = std::numeric_limits<float>::infinity();
    auto consider = [&](GameObject& g) {
        if (g.isDestroyed()) return;
        const float d = SqrDistanceTo(g);
        if (d < bestSqr) {
            best = &g;
            bestSqr = d;
        }
    };
    // A player counts only while the engine still finds this very component under its id.
    for (Player* p : m->players)
        if (p && engine().FindComponent(p->id()) == p) consider(p->gameObject());
    if (m->summonCharater)
        for (int i = 0; i < m->summonCharater->childCount(); ++i)
            consider(m->summonCharater->GetChild(i)->gameObject());
    return best;
}

void MonsterBody::ChaseOrPaint() {
    if (!IsMine()) return;
    GameObject* e = FindClosestEnemy();
    // Called for its side effect too: it writes targetPosition when it finds a tile. With no enemy
    // the return below keeps that tile and leaves targetPlayer as it was.
    GameObject* g = GetClosestGround();
    if (!e) return;
    // Both sides are squared: with the default 25 the chase begins inside 5 units, so 24 chases
    // and 26 walks to the free tile.
    if (!g || SqrDistanceTo(*e) < maxDistanceWithPlayer) {
        targetPlayer = e->id();
        targetPosition = {0, 0, kDepth};
    } else {
        targetPlayer = 0;
        const Vector3 at = g->transform().position();
        targetPosition = {at.x, at.y, kDepth};
    }
}

// ---- facing, bar, flash ------------------------------------------------------------------------

void MonsterBody::Face(bool right) { DOScaleX(transform(), right ? -originalScale : originalScale, 0); }

// A target straight above or below, at the same x, counts as left.
void MonsterBody::FaceTowardsX(float x) { Face(x > transform().position().x); }

void MonsterBody::RefreshHPBar() {
    if (!hpBar) return;
    if (hpBar->fillAmount > 1) hpBar->fillAmount = 1;
    // A fullHp of zero gives an empty bar instead of a division by zero. The clamp below handles
    // overkill: -5 of 30 shows as 0.
    const float fill = fullHp > 0 ? hp / fullHp : 0;
    DOFillAmount(*hpBar, std::clamp(fill, 0.0f, 1.0f), kHpBarSeconds);
}

void MonsterBody::Flash() {
    for (SpriteRenderer* r : renderers) {
        if (!r || !r->gameObject().activeInHierarchy()) continue;
        r->SetMaterialColor(kRed);
        Engine* e = &engine();
        // The id is kept instead of the pointer, because the renderer may be gone when the flash
        // ends.
        const ObjectId rid = r->id();
        DelayedCall(kFlashSeconds, [e, rid] {
            // Back to the renderer's material (white for the plain one, a rage colour after a rage).
            if (auto* s = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid))) s->SetMaterial(s->material);
        }).SetTarget(rid);
    }
}

void MonsterBody::Halt() {
    if (rb) rb->SetVelocity({});
}

// The lookup by id before the call is what lets fn use this: it is skipped once the component is
// gone or its object is marked destroyed.
void MonsterBody::After(float seconds, std::function<void()> fn) {
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(seconds, [e, self, fn = std::move(fn)] {
        if (Behaviour* b = e->FindComponent(self); b && !b->gameObject().isDestroyed()) fn();
    }).SetTarget(self);
}

void MonsterBody::Swell(float to, float seconds, std::function<void()> fn) {
    Engine* e = &engine();
    const ObjectId self = id();
    DOScale(transform(), Vector3::one() * to, seconds).OnComplete([e, self, fn = std::move(fn)] {
        if (Behaviour* b = e->FindComponent(self); b && !b->gameObject().isDestroyed()) fn();
    });
}

bool MonsterBody::MirroredWhileDead(float newHP) {
    if (isAlive) return false;
    hp = newHP;
    RefreshHPBar();
    return true;
}

void MonsterBody::Fall() {
    isAlive = false;
    BookKill();
    // This also clears stop, so from here on isAlive alone keeps OwnerStep from running.
    EndAttackEvent();
    Halt();
    SetRigState(int(RigState::Death));
}

void MonsterBody::HitReaction(float newHP, bool effect, bool hitStop) {
    // Set before RefreshHPBar, which reads it.
    hp = newHP;
    if (effect) Pool("EnemyHit", transform().position());
    RefreshHPBar();
    Flash();
    if (hitStop) HitStop();
}

void MonsterBody::HitStop() {
    Halt();
    SetRigSpeed(0);
    stop = true;
    After(kHitStopSeconds, [this] {
        // After a killing hit this also unfreezes the rig, which lets the death state play.
        SetRigSpeed(1);
        stop = false;
    });
}

// ---- the owner's physics step ------------------------------------------------------------------

void MonsterBody::FixedUpdate() {
    // Runs on every copy, ahead of the owner check. The canvas takes the sign of the body's x
    // scale and the size of its own y scale: body x -1 with a canvas of (0.01, 0.01) gives canvas
    // x -0.01.
    if (mirrorsHpCanvas() && hpCanvas) {
        const float sx = transform().localScale().x;
        const Vector3 c = hpCanvas->localScale();
        if (sx > 0 && c.x < 0) DOScaleX(*hpCanvas, c.y, 0);
        else if (sx < 0 && c.x > 0) DOScaleX(*hpCanvas, -c.y, 0);
    }
    // While stop is set the timer stands still too, so time spent attacking is not taken from the
    // next leg.
    if (!IsMine() || !isAlive || stop) return;
    OwnerStep();
}

void MonsterBody::OwnerStep() {
    const float dt = engine().time().fixedDeltaTime;
    const Vector3 me = transform().position();
    GameObject* target = TargetPlayer();
    // The leg lasts until the timer falls below zero: a 1 s leg with 0.02 s steps takes about 50
    // steps.
    if (attackTimer >= 0) {
        SetRigState(walkState());
        attackTimer -= dt;
        // A target that still exists wins over targetPosition and is followed as it moves.
        const Vector3 goal = target ? target->transform().position() : targetPosition;
        const Vector3 d = goal - me;
        // The third component is the constant kDepth, not a difference, so the vector is never
        // zero and the walk slows near the goal. For d = (3, 4) the length is about 5.10 and u is
        // about (0.59, 0.78); at d = (0, 0) the velocity is zero.
        const Vector3 u = Vector3(d.x, d.y, kDepth).normalized();
        Face(u.x > 0);
        // The step length scales the speed: 100 with a 0.02 s step stays below 2 units per second.
        if (rb) rb->SetVelocity(Vector2(u.x, u.y) * dt * speed);
        transform().SetPosition({me.x, me.y, kDepth});
        return;
    }
    // Squared range as well: the default 2 means about 1.41 units.
    if (target && SqrDistanceTo(*target) < attackDistance) {
        if (!attackObject && !AttacksWithoutHitbox()) return;
        // Refilled before the pause, so a whole walking leg follows the attack.
        attackTimer = fixedAttackTimer;
        Halt();
        FaceTowardsX(target->transform().position().x);
        stop = true;
        if (monster) monster->PlayAttack();
        return;
    }
    // Nobody is in reach: a new leg starts and the kind chooses its target again.
    attackTimer = fixedAttackTimer;
    Rethink();
}

void MonsterBody::Rethink() { GetNextBehavior(); }

// ---- animation events --------------------------------------------------------------------------

void MonsterBody::EnemyAnimationEvent(std::string action) {
    if (action == "Attack") {
        Arm();
    } else if (action == "Howl") {
        Howl(howlWolves());
    }
}

void MonsterBody::AttackStart() {
    if (!useAttackStart) return;
    // Every copy that plays the clip arms its hitbox, while the push below is the owner's alone.
    Arm();
    if (!IsMine() || !rb) return;
    GameObject* target = TargetPlayer();
    if (!target) return;
    // Normalized with depth included, so a difference in depth shortens the push in the plane.
    const Vector3 d = (target->transform().position() - transform().position()).normalized();
    rb->AddForce(Vector2(d.x, d.y) * kLungeForce);
}

void MonsterBody::EndAttackEvent() {
    stop = false;
    armed_ = false;
    if (attackObject) attackObject->SetActive(false);
}

void MonsterBody::BookKill() {
    // A killerActor_ of 0 means there is nobody to credit.
    if (killBooked_ || !killerActor_ || !IsMine()) return;
    killBooked_ = true;
    engine().Get<EnemyKills>().byActor[killerActor_] += 1;
}

void MonsterBody::Arm() {
    // The lunging kinds' clip arms the hitbox twice (at the lunge and at the strike): a character
    // it touched at the lunge switched it off, and arming it again would strike a second time.
    if (!attackObject || armed_) return;
    armed_ = true;
    attackObject->SetActive(true);
}

Vector3 MonsterBody::StagePoint() const {
    // Each ray finds one side of the stage, so a border is needed within 100 units in all four
    // directions. Sides at x = -8 and 8 give a draw between -7 and 7.
    const int mask = LayerMask::GetMask(engine(), {"Border"});
    const Vector2 o = transform().position().xy();
    const Vector2 down = Physics2D::Raycast(o, Vector2::down(), kRayLength, mask).point;
    const Vector2 up = Physics2D::Raycast(o, Vector2::up(), kRayLength, mask).point;
    const Vector2 left = Physics2D::Raycast(o, Vector2::left(), kRayLength, mask).point;
    const Vector2 right = Physics2D::Raycast(o, Vector2::right(), kRayLength, mask).point;
    Random& r = engine().random();
    const float x = r.Range(left.x + kStagePointInset, right.x - kStagePointInset);
    const float y = r.Range(down.y + kStagePointInset, up.y - kStagePointInset);
    return {x, y, 0};
}

void MonsterBody::Howl(int wolves) {
    auto* rt = engine().Find<NetworkRuntime>();
    if (!rt) return;
    if (!engine().templates().Has(kWolfTemplate)) {
        // Shared by all bodies, so the message appears once per run, not once per howl.
        static bool said = false;
        if (!said) std::fprintf(stderr, "kelvane: a howl calls no wolves: there is no %s yet\n", kWolfTemplate);
        said = true;
        return;
    }
    for (int i = 0; i < wolves; ++i) {
        const Vector3 at = StagePoint();
        Pool("SummonEffect", at);
        rt->Instantiate(kWolfTemplate, at, {}, false);
    }
}

}  // namespace kelvane
