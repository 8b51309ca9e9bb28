/*
 * Supplies the behaviour enemies build on: target search, damage, HP display and death. The owner
 * requests animations, and the matching Ani methods play them on every client. OwnerHit lowers the
 * HP and broadcasts it; RPCDamage adopts the value, shows the hit and starts Die once, guarded by
 * dying_. Death then runs as a chain of delayed callbacks that ends in EndWhenMine, where the
 * owner removes the object. These callbacks keep an ObjectId and look the component up again,
 * since the enemy may be gone when they fire.
 */
#include "enemies/CommonEnemy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "enemies/EnemyKills.h"
#include "match/Attack.h"
#include "match/Ground.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "monsters/SpawnBat.h"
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
#include "platform/ui/Text.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr float kHitSwell = 1.5f;
constexpr float kHitSwellSeconds = 0.1f;
constexpr float kDeathDelay = 1.0f;
constexpr float kOwnerWaitSeconds = 0.5f;  // how often a dead copy looks whether it is this client's to end
constexpr float kDeathSwell = 1.25f;
constexpr float kDeathSwellSeconds = 0.1f;
constexpr float kDropRotation = -42;
constexpr float kBossDeathDelay = 2.0f;
constexpr float kBossSwell = 1.5f;
constexpr float kBossSwellSeconds = 0.05f;
constexpr Color kFlashRed{1, 0, 0, 1};
constexpr Color kFlashWhite{1, 1, 1, 1};
}  // namespace

void CommonEnemy::Reflect(TypeBuilder<CommonEnemy>& t) {
    t.Field("animator", &CommonEnemy::animator)
        .Field("fullHp", &CommonEnemy::fullHp)
        .Field("hp", &CommonEnemy::hp)
        .Field("power", &CommonEnemy::power)
        .Field("speed", &CommonEnemy::speed)
        .Field("targetPosition", &CommonEnemy::targetPosition)
        .Field("rb", &CommonEnemy::rb)
        .Field("col", &CommonEnemy::col)
        .Field("originalScale", &CommonEnemy::originalScale)
        .Field("renderers", &CommonEnemy::renderers)
        .Field("targetPlayer", &CommonEnemy::targetPlayer)
        .Field("attackDistance", &CommonEnemy::attackDistance)
        .Field("maxDistanceWithPlayer", &CommonEnemy::maxDistanceWithPlayer)
        .Field("hpBar", &CommonEnemy::hpBar)
        .Field("isAlive", &CommonEnemy::isAlive)
        .Field("teamNumber", &CommonEnemy::teamNumber)
        .Field("myGroundCount", &CommonEnemy::myGroundCount)
        .Field("groundText", &CommonEnemy::groundText)
        .Field("CreateObject", &CommonEnemy::CreateObject)
        .Call("AttackAni", &CommonEnemy::AttackAni)
        .Call("SkillAni", &CommonEnemy::SkillAni)
        .Call("MoveAni", &CommonEnemy::MoveAni)
        .Call("IdleAni", &CommonEnemy::IdleAni)
        .Call("RPCDamage", &CommonEnemy::RPCDamage)
        .Call("BullDieAni", &CommonEnemy::BullDieAni);
}

// ---- engine hooks -------------------------------------------------------------------------------

void CommonEnemy::Awake() {
    if (!col) col = GetComponent<Collider2D>();
    if (!animator) animator = GetComponent<Animator>();
    if (!rb) rb = GetComponent<Rigidbody2D>();
}

void CommonEnemy::Start() {
    // Has to precede the copy into hp, or the enemy would start below its maximum: fullHp 30 after
    // three passes becomes 45, and power grows by 6.
    ApplyCompletionBonus(2, 5);
    originalScale = transform().localScale().x;
    targetPosition = {};
    hp = fullHp;
    isAlive = true;
    teamNumber = kEnemyTeam;
}

// The ground listener captures this, so it must not outlive the enemy.
void CommonEnemy::OnDestroy() { UnsubscribeGround(); }

void CommonEnemy::OnTriggerEnter2D(Collider2D&) {}

// Sets one kind of target and clears the other. A character at squared distance 4 beats a tile at
// 9, while on a tie the tile wins. If neither exists, the previous target stays as it was.
void CommonEnemy::ChaseNearerOfPlayerOrTile(bool withSummons) {
    Transform* p = GetClosestPlayer(withSummons);
    Ground* g = ClosestFreeGround();
    const Vector3 me = transform().position();
    if (p && (!g || (g->transform().position() - me).sqrMagnitude() > (p->position() - me).sqrMagnitude())) {
        targetPlayer = p;
        targetPosition = {};
    } else if (g) {
        targetPlayer = nullptr;
        targetPosition = g->transform().position();
    }
}

void CommonEnemy::ChaserTouched(Collider2D& other) { Touched(other, true); }

// Returns true for a tile contact and false for everything else, so a caller can react to claimed
// ground without reacting to hits. A dead enemy ignores all contacts.
bool CommonEnemy::Touched(Collider2D& other, bool windPulls) {
    if (!isAlive) return false;
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Attack") {
        if (kelvane::Attack* attack = AttackOf(g)) OwnerHit(*attack, true, "RPCDamage");
    } else if (tag == "Ground") {
        ClaimTile(g);
        return true;
    } else if (tag == "Wind" && windPulls) {
        WindPull(other, kWindPull);
    } else if (tag == "BatAttack") {
        BatHit(other, "RPCDamage");
    }
    return false;
}

// ---- animation requests -------------------------------------------------------------------------

void CommonEnemy::Attack() {
    // Each client runs its own copy of the enemy; the ownership test lets one of them send the
    // request, so the trigger is not fired once per client.
    if (IsMine()) CallRpc("AttackAni", CallTarget::All);
}
void CommonEnemy::AttackAni() {
    if (animator) animator->SetTrigger("attack");
}
void CommonEnemy::Skill() {
    if (IsMine()) CallRpc("SkillAni", CallTarget::All);
}
void CommonEnemy::SkillAni() {
    if (animator) animator->SetTrigger("skill");
}
void CommonEnemy::Move() {
    if (IsMine()) CallRpc("MoveAni", CallTarget::All);
}
void CommonEnemy::MoveAni() {
    if (animator) animator->SetBool("move", true);
}
void CommonEnemy::Idle() {
    if (IsMine()) CallRpc("IdleAni", CallTarget::All);
}
void CommonEnemy::IdleAni() {
    if (animator) animator->SetBool("move", false);
}

// ---- difficulty, profile, tiles -----------------------------------------------------------------

PlayerData* CommonEnemy::Profile() const {
    MultiPlayManager* m = MultiPlayManager::instance();
    return m ? m->data : nullptr;
}

int CommonEnemy::CompleteCount() const {
    PlayerData* d = Profile();
    return d ? d->completeCount : 0;
}

void CommonEnemy::ApplyCompletionBonus(int powerPerPass, float hpPerPass) {
    const int cc = CompleteCount();
    if (cc <= 0) return;
    power += powerPerPass * cc;
    fullHp += hpPerPass * float(cc);
}

void CommonEnemy::SubscribeGround() {
    MultiPlayManager* m = MultiPlayManager::instance();
    // subscribed_ keeps a repeated call from adding a second listener. Without a manager the flag
    // stays false, so a later call can still subscribe.
    if (!m || subscribed_) return;
    m->AddGroundListener(this, [this] { GroundCheck(); });
    subscribed_ = true;
}

void CommonEnemy::UnsubscribeGround() {
    if (!subscribed_) return;
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->RemoveGroundListener(this);
    subscribed_ = false;
}

void CommonEnemy::GroundCheck() {
    // Counting comes first so that an OnGroundCounted override reads the current myGroundCount.
    CountGround();
    OnGroundCounted();
}

void CommonEnemy::CountGround() {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return;
    myGroundCount = m->teamEnemy;
    if (groundText) groundText->text = std::to_string(myGroundCount);
}

// ---- searches -----------------------------------------------------------------------------------

Transform* CommonEnemy::GetClosestPlayer(bool withSummons) const {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    Transform* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    auto consider = [&](Transform& t) {
        const float d = (t.position() - me).sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = &t;
        }
    };
    // A fallen character is no target: chasing its body would leave the living alone.
    for (Player* p : m->players)
        if (p && engine().FindComponent(p->id()) == p && p->isAlive) consider(p->transform());
    // Summons that are switched off remain children of this parent, so the active test keeps the
    // enemy from chasing a hidden one.
    if (withSummons && m->summonCharater)
        for (Transform* c : m->summonCharater->children())
            if (c && c->gameObject().activeInHierarchy()) consider(*c);
    return best;
}

// Matches the stored pointer against the current characters and summons instead of reading through
// it, as its object may have been destroyed. A fallen or vanished character, or a pointer found in
// neither list, clears targetPlayer; the caller gets null and has to wait for a new choice.
Transform* CommonEnemy::LiveTarget() {
    if (!targetPlayer) return nullptr;
    if (MultiPlayManager* m = MultiPlayManager::instance()) {
        for (Player* p : m->players)
            if (p && &p->transform() == targetPlayer)
                return engine().FindComponent(p->id()) == p && p->isAlive ? targetPlayer : (targetPlayer = nullptr);
        if (m->summonCharater)
            for (Transform* c : m->summonCharater->children())
                if (c == targetPlayer) return targetPlayer;
    }
    targetPlayer = nullptr;
    return nullptr;
}

Ground* CommonEnemy::ClosestFreeGround() const {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    Ground* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (Ground* g : m->grounds) {
        if (!g || g->team == kEnemyTeam) continue;
        const float d = (g->transform().position() - me).sqrMagnitude();
        if (d < bestD) {
            bestD = d;
            best = g;
        }
    }
    return best;
}

// Unlike ClosestFreeGround this also stores the result in targetPosition. If no tile qualifies, it
// returns null and leaves both targets untouched.
Ground* CommonEnemy::ClosestFreeGroundFar(bool keepTarget) {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    const Vector3 me = transform().position();
    Ground* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    for (Ground* g : m->grounds) {
        if (!g || g->team == kEnemyTeam) continue;
        const float d = (g->transform().position() - me).sqrMagnitude();
        // Tiles nearer than this squared limit are passed over, so the enemy sets out for one some
        // way off.
        if (d < kVariantBMinSqr) continue;
        if (d < bestD) {
            bestD = d;
            best = g;
        }
    }
    if (!best) return nullptr;
    if (!keepTarget) targetPlayer = nullptr;
    targetPosition = best->transform().position();
    return best;
}

// ---- hits ---------------------------------------------------------------------------------------

void CommonEnemy::NoteHitter(const kelvane::Attack& attack) {
    Player* p = attack.OwnerPlayer();
    // A view id of 0 records that the attack had no player behind it.
    lastHitterView_ = p ? p->viewId() : 0;
}

// Damage is the attack's power plus the striker's tiles and, if withLevel is set, the level: 10 +
// 4 + 2 takes 50 HP to 34. The new total is broadcast rather than the loss, so a client whose own
// value had drifted is brought back in line.
void CommonEnemy::OwnerHit(kelvane::Attack& attack, bool withLevel, const char* hpCall) {
    if (!IsMine()) return;
    Player* striker = attack.OwnerPlayer();
    int amount = attack.power;
    if (striker) amount += striker->groundAmount + (withLevel ? striker->level : 0);
    hp -= float(amount);
    NoteHitter(attack);
    // The kill is credited before the broadcast: once RPCDamage has run here dying_ is set, and
    // this test would fail.
    if (hp <= 0 && isAlive && !dying_ && striker) engine().Get<EnemyKills>().byActor[striker->OwnerActor()] += 1;
    CallRpc(hpCall, CallTarget::All, {hp});
    // Comes last because the attack's power and owner are read above.
    if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
}

void CommonEnemy::BatHit(Collider2D& bat, const char* hpCall) {
    SpawnBat* maker = SpawnBat::OfHitbox(bat.gameObject());
    if (!maker) return;
    MultiPlayManager* m = MultiPlayManager::instance();
    // The enemy side's own tiles add to the bat's damage: power 5 with 12 enemy tiles takes 17 HP.
    hp -= float(maker->power + (m ? m->teamEnemy : 0));
    CallRpc(hpCall, CallTarget::All, {hp});
}

void CommonEnemy::RPCDamage(float newHP) {
    hp = newHP;
    PlayEffectClip(int(AudioManager::EffectClips::EnemyHit));
    SpawnPooled("EnemyHit", transform().position());
    HitFlash(kFlashSeconds);
    // Further broadcasts at or below 0 still flash and play the sound, but dying_ keeps the death
    // from starting again. DyingSteps runs before Die, while isAlive still holds.
    if (hp <= 0 && !dying_) {
        dying_ = true;
        DyingSteps();
        Stop();
        hp = 0;
        Die();
    }
    // Catches a late value for an enemy already dying, where the block above is skipped: -3
    // becomes 0.
    if (hp < 0) hp = 0;
    SetHpBar(hp / std::max(fullHp, 1.0f), 0);
}

void CommonEnemy::DyingSteps() {}

// A local variant of the hit: it neither tests ownership nor sends the new HP. The body swells to
// 1.5 times its original scale and then snaps back to that stored scale, not to the current one,
// so overlapping hits cannot make it grow for good.
void CommonEnemy::Damage(int deal) {
    hp -= float(deal);
    PlayEffectClip(int(AudioManager::EffectClips::EnemyHit));
    Engine* e = &engine();
    const ObjectId self = gameObject().id();
    const float s = originalScale;
    DOScale(transform(), kHitSwell * s, kHitSwellSeconds).OnComplete([e, self, s] {
        if (GameObject* me = e->FindObject(self)) DOScale(me->transform(), s, 0);
    });
    HitFlash(kFlashSeconds);
    SetHpBar(hp / std::max(fullHp, 1.0f), 0);
    if (hp <= 0 && !dying_) {
        dying_ = true;
        hp = 0;
        Die();
    }
}

// Turns each sprite red at once and white after blinkSeconds. White is a fixed end colour, so a
// tint the sprite had before the hit is not restored.
void CommonEnemy::HitFlash(float blinkSeconds) {
    for (SpriteRenderer* r : renderers) {
        if (!r) continue;
        const ObjectId rid = r->id();
        Engine* e = &engine();
        // Both helpers capture the renderer's id, not the pointer: a sprite destroyed during the
        // blink is then skipped when the colour is set back.
        auto setColor = [e, rid](Color c) {
            if (auto* sr = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid))) sr->color = c;
        };
        auto getColor = [e, rid] {
            auto* sr = dynamic_cast<SpriteRenderer*>(e->FindComponent(rid));
            return sr ? sr->color : kFlashWhite;
        };
        DOColor(getColor, setColor, kFlashRed, 0, rid);
        DelayedCall(blinkSeconds, [getColor, setColor, rid] {
            DOColor(getColor, setColor, kFlashWhite, 0, rid);
        }).SetTarget(rid);
    }
}

// Adds 1 HP per real second up to fullHp: from 98 of 100 it goes 99, 100 and stays there. The max
// with 1 keeps a fullHp of 0 from dividing by zero.
Routine CommonEnemy::IncreseHP() {
    for (;;) {
        hp = std::min(hp + 1, fullHp);
        if (hpBar) hpBar->fillAmount = hp / std::max(fullHp, 1.0f);
        co_await WaitRealtime(1);
    }
}

// Pulls towards the parent of the wind's collider. The offset is not normalised, so the force
// grows with distance: an offset of (3, 4) with k 2 gives (6, 8).
void CommonEnemy::WindPull(Collider2D& wind, float k) {
    Transform* parent = wind.gameObject().transform().parent();
    if (!rb || !parent) return;
    rb->AddForce((parent->position() - transform().position()).xy() * k);
}

// ---- death --------------------------------------------------------------------------------------

void CommonEnemy::Die() {
    isAlive = false;
    Stop();
    if (animator) animator->SetTrigger("die");
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kDeathDelay, [e, self] {
        auto* me = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
        // A component can still be found while its object is already marked destroyed, hence both
        // tests.
        if (!me || me->gameObject().isDestroyed()) return;
        DOScale(me->transform(), kDeathSwell * me->originalScale, kDeathSwellSeconds).OnComplete([e, self] {
            auto* enemy = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
            if (!enemy || enemy->gameObject().isDestroyed()) return;
            const Vector3 at = enemy->transform().position();
            enemy->SpawnPooled("GoblinDisappear", at, {-90, 0, 0}, true);
            enemy->SpawnPooled("SummonEffect", at);
            // Whoever owns the enemy now ends it, also a master that takes over mid-death.
            enemy->EndWhenMine([](CommonEnemy& me) {
                me.OwnerKillAndDrop();
                me.NetDestroySelf();
            });
        });
    }).SetTarget(self);
}

void CommonEnemy::BullDieAni() {
    if (animator) animator->SetTrigger("die");
    BossSwell([](CommonEnemy& e) { e.SpawnPooled("GoblinDisappear", e.transform().position(), {-90, 0, 0}, true); });
}

// Waits 2 seconds for the death clip, swells the body and then runs the given step on the enemy,
// if it still exists. An x scale of -2 becomes (-3, 3, 3).
void CommonEnemy::BossSwell(std::function<void(CommonEnemy&)> then) {
    Engine* e = &engine();
    const ObjectId self = id();
    DelayedCall(kBossDeathDelay, [e, self, then] {
        auto* me = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
        if (!me || me->gameObject().isDestroyed()) return;
        // The swell keeps the facing sign on x only, so the body never turns upside down.
        const float x = me->transform().localScale().x * kBossSwell;
        DOScale(me->transform(), Vector3{x, std::abs(x), std::abs(x)}, kBossSwellSeconds).OnComplete([e, self, then] {
            auto* enemy = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
            if (enemy && !enemy->gameObject().isDestroyed()) then(*enemy);
        });
    }).SetTarget(self);
}

void CommonEnemy::BossDie(bool puffFirst) {
    isAlive = false;
    Stop();
    if (IsMine()) {
        // Sent to the others alone, because this client sets its own trigger on the next line.
        CallRpc("BullDieAni", CallTarget::Others);
        if (animator) animator->SetTrigger("die");
    }
    BossSwell([puffFirst](CommonEnemy& me) {
        // Loops over a copy of the player list, so that a change to the list during the calls
        // cannot upset the iteration.
        if (MultiPlayManager* m = MultiPlayManager::instance())
            for (Player* p : std::vector<Player*>(m->players))
                if (p && me.engine().FindComponent(p->id()) == p) p->CallRpc("TeamWinCheck", CallTarget::All);
        // Taken now because EndWhenMine may act much later; the reward and its effect still appear
        // where the boss fell.
        const Vector3 at = me.transform().position();
        me.SpawnPooled("GoblinDisappear", at, {-90, 0, 0}, true);
        me.EndWhenMine([puffFirst, at](CommonEnemy& boss) {
            if (!boss.CreateObject.empty()) {
                auto* rt = boss.engine().Find<NetworkRuntime>();
                // puffFirst decides whether the effect is spawned before or after the reward. With
                // an empty CreateObject neither appears.
                if (puffFirst) boss.SpawnPooled("SummonEffect", at);
                if (rt) rt->Instantiate(boss.CreateObject, at, {0, 0, kDropRotation}, true);
                if (!puffFirst) boss.SpawnPooled("SummonEffect", at);
            }
            boss.NetDestroySelf();
        });
    });
}

// The owner ends a dead enemy. A copy whose owner has not ended it (a master that left in the
// middle of the death: its drop and removal were never sent) waits, and ends it once this
// client has taken the room over; otherwise the owner's removal reaches it first.
void CommonEnemy::EndWhenMine(std::function<void(CommonEnemy&)> end) {
    if (gameObject().isDestroyed()) return;
    if (IsMine()) {
        end(*this);
        return;
    }
    Engine* e = &engine();
    const ObjectId self = id();
    // Asks again every half second, passing the same end step along, until this client owns the
    // enemy or the object is gone.
    DelayedCall(kOwnerWaitSeconds, [e, self, end] {
        auto* me = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
        if (me) me->EndWhenMine(end);
    }).SetTarget(self);
}

void CommonEnemy::OwnerKillAndDrop() {
    if (PlayerData* d = Profile()) d->killEnemyCount += 1;
    // An empty CreateObject leaves before the draw, so no random number is used up. Otherwise a
    // draw of 0 drops the reward and any other value drops nothing.
    if (CreateObject.empty() || engine().random().Range(0, 3) != 0) return;
    if (auto* rt = engine().Find<NetworkRuntime>())
        rt->Instantiate(CreateObject, transform().position(), {0, 0, kDropRotation}, true);
}

// An enemy with a network view is removed through the runtime so that the other clients lose it
// too. Without a runtime or with view id 0 it exists here alone, and a local destroy is enough.
bool CommonEnemy::NetDestroySelf() {
    auto* rt = engine().Find<NetworkRuntime>();
    if (rt && identity() && identity()->viewId() != 0) return rt->Destroy(&gameObject());
    engine().Destroy(&gameObject());
    return true;
}

// ---- helpers ------------------------------------------------------------------------------------

void CommonEnemy::MirrorCorrection() {
    Transform* canvas = FindChild("HPCanvas");
    if (!canvas) return;
    const float sx = transform().localScale().x;
    Vector3 cs = canvas->localScale();
    if (sx > 0 && cs.x < 0) cs.x = std::abs(cs.y);
    else if (sx < 0 && cs.x > 0) cs.x = -std::abs(cs.y);
    else return;
    canvas->SetLocalScale(cs);
}

// Facing right takes the negative scale, left or straight above the positive one.
void CommonEnemy::FaceTowards(Vector3 point) {
    SetFacingScale(point.x > transform().position().x ? -originalScale : originalScale);
}

void CommonEnemy::SetFacingScale(float sx) {
    Vector3 s = transform().localScale();
    if (s.x == sx) return;
    s.x = sx;
    transform().SetLocalScale(s);
}

// Velocity is direction times step length times speed, so speed is not in units per second: 150
// with a step of 0.02 moves 3 units a second. On the target itself the length is 0 and the enemy
// stands still instead of dividing by zero.
void CommonEnemy::SteerTowards(Vector3 to) {
    if (!rb) return;
    const Vector2 d = (to - transform().position()).xy();
    const float len = d.magnitude();
    const Vector2 dir = len > 0 ? d / len : Vector2{};
    rb->SetVelocity(dir * engine().time().fixedDeltaTime * speed);
}

void CommonEnemy::Stop() {
    if (rb) rb->SetVelocity({});
}

// Effects are decoration: without a pool the call does nothing and the game logic around it goes
// on.
void CommonEnemy::SpawnPooled(const char* tag, Vector3 at, Vector3 rotation, bool rotated) {
    ObjectPooler* pool = ObjectPooler::instance();
    if (!pool) return;
    if (rotated) pool->SpawnFromPoolRotation(tag, at, rotation);
    else pool->SpawnFromPool(tag, at);
}

void CommonEnemy::PlayEffectClip(int clip) {
    if (AudioManager* a = AudioManager::instance()) a->PlayEffect(AudioManager::EffectClips(clip));
}

void CommonEnemy::SetHpBar(float fill, float seconds) {
    if (!hpBar) return;
    // The clamp keeps a negative HP, or one above fullHp, from giving the bar a fill outside 0 to
    // 1.
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (seconds <= 0) hpBar->fillAmount = fill;
    else DOFillAmount(*hpBar, fill, seconds);
}

Transform* CommonEnemy::FindChild(const char* name) const { return transform().Find(name); }

kelvane::Attack* CommonEnemy::AttackOf(GameObject& touched) {
    auto* attack = touched.GetComponent<kelvane::Attack>();
    return attack ? attack : touched.GetComponentInParent<kelvane::Attack>();
}

void CommonEnemy::ClaimTile(GameObject& tile) {
    if (auto* g = tile.GetComponent<Ground>()) g->TurnColor(kEnemyTeam);
}

void CommonEnemy::WinCheck() {
    if (MultiPlayManager* m = MultiPlayManager::instance()) m->WinCheck();
}

// One physics step for enemies that chase and then lunge. The timer and flag belong to the caller
// and are passed by reference; this step counts down and sets attacking, but the caller has to
// refill the timer and clear the flag afterwards, or no further attack follows.
void CommonEnemy::ChargeStep(float& attackTimer, bool& attacking, float lungeSeconds) {
    if (!IsMine() || !isAlive || attacking) return;
    Transform* target = LiveTarget();
    if (!target) return;
    const Vector3 to = target->position();
    Move();
    SteerTowards(to);
    FaceTowards(to);
    // attackDistance is a squared limit: 9 means the wind-up starts within 3 units.
    if ((to - transform().position()).sqrMagnitude() >= attackDistance) return;
    Stop();
    attackTimer -= engine().time().fixedDeltaTime;
    if (attackTimer >= 0) return;
    attacking = true;
    Idle();
    // Aims at where the target stood in this step, so a character that keeps moving can get out of
    // the way.
    LungeAt(to, lungeSeconds);
    Attack();
}

// This class registers no JumpAttackAni, so a type that uses this has to add a call of that name
// to its own table.
void CommonEnemy::SendJumpAttack() {
    if (IsMine()) CallRpc("JumpAttackAni", CallTarget::All);
}

void CommonEnemy::PlayJumpAttack() {
    if (animator) animator->SetTrigger("jumpattack");
}

void CommonEnemy::LandJumpAttack() {
    if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(0.4f);
    SwitchChildOffLater("JumpAttack", 0.1f);
}

void CommonEnemy::LungeAt(Vector3 point, float seconds) { DOMove(transform(), point, seconds); }

void CommonEnemy::SwitchChildOffLater(const char* child, float seconds) {
    Engine* e = &engine();
    const ObjectId self = id();
    // Copied into a string because the caller's pointer may no longer be valid when the delay
    // ends.
    std::string name = child;
    DelayedCall(seconds, [e, self, name] {
        auto* me = dynamic_cast<CommonEnemy*>(e->FindComponent(self));
        if (!me) return;
        if (Transform* c = me->FindChild(name.c_str())) c->gameObject().SetActive(false);
    }).SetTarget(self);
}

// Switches the whole object that carries col, so col has to sit on a child if the enemy itself is
// to stay active.
void CommonEnemy::SetHitboxActive(bool on) {
    if (col) col->gameObject().SetActive(on);
}

}  // namespace kelvane
