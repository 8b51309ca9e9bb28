// Player: the basic attack and its hit events, damage, death, regeneration, target searches and
// the trigger contacts.
#include <algorithm>
#include <cmath>
#include <map>

#include "match/Attack.h"
#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "presentation/AudioManager.h"
#include "profile/PlayerData.h"
#include "services/GameManager.h"
#include "services/NetworkDestroy.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {

constexpr float kAttackLock = 0.5f;
constexpr float kHitPause = 1.0f;
constexpr int kExplosionDamage = 30;
// Compared with a squared distance, so the reach is about 2.24 units: a box at offset (2, 0.9)
// gives 4.81 and counts, one at (2, 1) gives 5 and does not.
constexpr float kBoxSqrRange = 5.0f;
constexpr float kWindForce = 300.0f;
constexpr float kHitShake = 0.1f;

// Per facing (0 down, 1 up, 2 left, 3 right): the depth rotation of most shots and slashes.
constexpr float kShotRotation[4] = {180, 0, 90, -90};
constexpr float kClericRotation[4] = {-90, 90, 180, 0};
constexpr float kNoteRotation[4] = {-180, 0, 90, -90};
constexpr Vector2 kClericOffset[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
constexpr Vector2 kNoteOffset[4] = {{0, -1}, {0, 1}, {-0.5f, -0.25f}, {0.5f, -0.25f}};
constexpr Vector2 kMonkOffset[4] = {{-0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, -0.25f}};

std::map<std::string, Player::ContactHandler, std::less<>>& ContactHandlers() {
    static std::map<std::string, Player::ContactHandler, std::less<>> handlers;
    return handlers;
}

Vector3 PositionOf(GameObject* g, Vector3 fallback) { return g ? g->transform().position() : fallback; }

// Asks the touched network object (a pickup) to be removed; the owner's copy acts.
void RequestDestroy(GameObject& g) {
    if (auto* d = g.GetComponentInParent<NetworkDestroy>()) d->DestoryNetworkObj();
}

}  // namespace

// One table serves all characters. Registering a tag again replaces its handler, and tags that
// OnTriggerEnter2D tests by name never reach the table.
void Player::SetContactHandler(std::string tag, ContactHandler handler) {
    ContactHandlers()[std::move(tag)] = std::move(handler);
}

void Player::PlayEffect(int effect) {
    if (AudioManager* a = AudioManager::instance()) a->PlayEffect(AudioManager::EffectClips(effect));
}

void Player::SpawnPooled(const char* tag, Vector3 position) {
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(tag, position);
}

GameObject* Player::NetInstantiate(const char* templateName, Vector3 position, Vector3 rotation,
                                   const ValueList& data) {
    return engine().Get<NetworkRuntime>().Instantiate(templateName, position, rotation, false, data);
}

void Player::Shake(float intensity) {
    if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(intensity);
}

// ---- the basic attack ---------------------------------------------------------------------------

void Player::Attack() {
    // A refused attack returns before anything is spent. This method only pays, locks and starts
    // the animation; the shot or slash is created later, in HitEvent.
    if (!isAlive || !col || !col->isActiveAndEnabled() || attacking || sp < kAttackCost) return;
    if (SkillLine && SkillLine->activeInHierarchy()) return;
    if (!infiniteSp) sp = std::max(0.0f, sp - kAttackCost);
    attacking = true;
    // Attacking lowers the shield, so a Cleric who strikes gives up the protection that Dash
    // raised.
    shield = false;
    // The lock ends by time and not with the animation, so an animation that is cut short cannot
    // leave the character locked.
    DelayedCall<Player>(*this, kAttackLock, [](Player& p) { p.attacking = false; }).SetTarget(id());
    RefreshMPBar();
    if (data && data->seeEnemy) FaceTowards(FindClosestEnemy());
    if (rig) {
        switch (type) {
            case CharacterType::Archer: rig->PlayBowShot(); break;
            case CharacterType::BombMan:
            case CharacterType::Weather: rig->SetTrigger("release"); break;
            case CharacterType::Monk: rig->SetTrigger("monkattack"); break;
            default: rig->PlaySlash(); break;
        }
    }
    HideHighestPip();
}

void Player::FaceTowards(GameObject* target) {
    if (!target) return;
    if (target->transform().position().x > transform().position().x) TurnRight();
    else TurnLeft();
}

// Searches from mp3 down and hides the first active pip, so one call removes one pip: with mp1 and
// mp2 showing, mp2 goes. With none showing nothing happens.
void Player::HideHighestPip() {
    for (Image* pip : {mp3, mp2, mp1})
        if (pip && pip->gameObject().activeSelf()) {
            pip->gameObject().SetActive(false);
            return;
        }
}

// Subtracting 90 makes straight up angle 0, in line with kShotRotation, and negative results wrap
// into 0 to 360. A target straight to the right gives 0 - 90 = -90, so 270; one to the left gives
// 180 - 90 = 90. The target must not be null.
float Player::AimAngle(Vector3 from, GameObject* target) const {
    Vector3 d = target->transform().position() - from;
    float a = Mathf::Atan2Deg(d.y, d.x) - 90;
    return a < 0 ? a + 360 : a;
}

void Player::PlayerCustomEvent(std::string eventName) {
    if (!isAlive) return;
    HitEvent(eventName);
}

// Branches that test mine create one networked object or send one call to every client; without
// the test each client that receives the event would add its own.
void Player::HitEvent(const std::string& eventName) {
    const bool mine = IsMine();
    auto view = [&] { return FacingIndex(); };
    auto handPoint = [&] { return PositionOf(rig ? rig->BodyPart(view(), 5) : nullptr, transform().position()); };
    auto weaponRenderer = [&] { return rig ? rig->PrimaryMeleeWeapon(view()) : nullptr; };
    auto weaponPoint = [&] {
        GameObject* w = weaponRenderer();
        Transform* tip = w ? w->transform().GetChild(0) : nullptr;
        return tip ? tip->position() : PositionOf(w, handPoint());
    };
    // An aimed shot: at a random target on the facing side, from the bow point; without one, by
    // facing from `fallback` with `rotations`.
    auto aimed = [&](const char* templateName, Vector3 fallback, const float* rotations) {
        GameObject* target = GetRandomDirectionEnemy();
        if (target) {
            // Turning comes first: view() is read afresh, so the bow point, and the angle measured
            // from it, belong to the new facing.
            FaceTowards(target);
            Vector3 from = PositionOf(rig ? rig->Bow(view()) : nullptr, handPoint());
            NetInstantiate(templateName, from, {0, 0, AimAngle(from, target)});
        } else {
            NetInstantiate(templateName, fallback, {0, 0, rotations[view()]});
        }
    };
    // The facing on arrival of the event. The Poet's offset can use it because the fallback point
    // matters only when no target was found, and then no turn took place.
    const int f = view();

    if (eventName == "ShootArrow") {
        if (!mine) return;
        if (type == CharacterType::Archer) aimed("Arrow", handPoint(), kShotRotation);
        else if (type == CharacterType::Weather) CallRpc("Wind", CallTarget::All);
        return;
    }
    if (eventName == "Sit") {
        if (mine && type == CharacterType::BombMan) NetInstantiate("Trap", transform().position(), {});
        return;
    }
    if (eventName != "Slash") return;
    switch (type) {
        case CharacterType::Knight:
            if (mine) NetInstantiate("Slash", handPoint(), {0, 0, kShotRotation[f]});
            break;
        case CharacterType::Mage:
            if (mine) aimed("Fireball", handPoint(), kShotRotation);
            break;
        case CharacterType::Cleric:
            if (mine)
                NetInstantiate("ClericSlash", handPoint() + Vector3(kClericOffset[f]), {0, 0, kClericRotation[f]});
            break;
        case CharacterType::BombMan:
            if (mine) CallRpc("BombAttack", CallTarget::All);
            break;
        case CharacterType::Poet:
            if (mine) aimed("Note", weaponPoint() + Vector3(kNoteOffset[f]), kNoteRotation);
            break;
        // There is no ownership test here: the hit object is a child of the character, so each
        // client that receives the event moves and shows its own copy.
        case CharacterType::Summoner: {
            Transform* hit = transform().Find("Attack");
            if (!hit) break;
            if (f == 0 || f == 1)
                hit->SetPosition(PositionOf(weaponRenderer(), transform().position()) +
                                 Vector3(0, f == 0 ? -1.0f : 1.0f, 0));
            else hit->SetLocalPosition(f == 2 ? Vector3(-0.5f, 0.5f, 0) : Vector3(1.5f, 0.5f, 0));
            hit->gameObject().SetActive(true);
            Engine* e = &engine();
            ObjectId hitId = hit->gameObject().id();
            // The timer looks the object up again by id, since the character may be gone half a
            // second later.
            DelayedCall(0.5f, [e, hitId] {
                if (GameObject* g = e->FindObject(hitId)) g->SetActive(false);
            }).SetTarget(hitId);
            break;
        }
        case CharacterType::Weather:
            if (mine) {
                CallRpc("Sparkle", CallTarget::All);
                // The owner picks the target and sends its position, so every client receives the
                // same spot; with no target it is the character's own position.
                GameObject* target = FindClosestEnemy();
                CallRpc("Thunder", CallTarget::All, {PositionOf(target, transform().position())});
            }
            break;
        case CharacterType::Berserker:
            if (mine) {
                CallRpc("BerserkerAttack", CallTarget::All);
                if (superMode) NetInstantiate("BerserkerSkill", handPoint(), {0, 0, kShotRotation[f]});
            }
            break;
        case CharacterType::Monk:
            if (mine) NetInstantiate("MonkAttack", weaponPoint() + Vector3(kMonkOffset[f]), {0, 0, kNoteRotation[f]});
            break;
        default: break;
    }
}

// ---- damage and death ---------------------------------------------------------------------------

bool Player::AbsorbedByShield() {
    if (!shield) return false;
    PlayEffect(int(AudioManager::EffectClips::Shield));
    GameObject* s = rig ? rig->Shield(FacingIndex()) : nullptr;
    SpawnPooled("Shield", PositionOf(s, transform().position()));
    return true;
}

void Player::HitFeedback() {
    SpawnPooled("PlayerDamage", transform().position());
    Engine* e = &engine();
    ObjectId self = gameObject().id();
    // The character grows to 0.6 and then snaps back to a fixed 0.5. Writing a constant, and not
    // the scale found on entry, keeps overlapping hits from leaving it enlarged.
    DOScale(transform(), 0.6f, 0.1f).OnComplete([e, self] {
        if (GameObject* g = e->FindObject(self)) g->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    });
    RefreshHPBar();
    GameObject* v = ActiveView();
    if (!v) return;
    for (SpriteRenderer* sr : v->GetComponentsInChildren<SpriteRenderer>()) {
        sr->color = Color::red();
        DelayedCall<SpriteRenderer>(*sr, 0.1f, [](SpriteRenderer& r) { r.color = Color::white(); }).SetTarget(sr->id());
    }
}

// Health is subtracted on each client that runs this, but only the owner declares death. With 30
// health, an explosion of 30 leaves exactly 0 and the character stands.
void Player::Damage(int deal) {
    if (!isAlive) return;
    if (AbsorbedByShield()) return;
    PlayEffect(int(AudioManager::EffectClips::PlayerHit));
    healok = kHitPause;
    hp -= float(deal);
    HitFeedback();
    if (IsMine()) {
        Shake(kHitShake);
        // An enemy's hit kills only below zero: exactly 0 leaves the character standing.
        if (hp < 0) CallRpc("Die", CallTarget::All);
    }
    RefreshHPBar();
}

// Here the owner alone computes the loss, because the bonus and the death test belong to one
// client; the others show just the effects.
void Player::Damage(kelvane::Attack& attack) {
    if (!isAlive) return;
    if (AbsorbedByShield()) return;
    PlayEffect(int(AudioManager::EffectClips::PlayerHit));
    healok = kHitPause;
    const bool mine = IsMine();
    if (mine) {
        Shake(kHitShake);
        int bonus = 0;
        // The attacker's groundAmount and level add to the power: 10 with 3 and 2 takes 15.
        // Without an owner the bonus is 0.
        if (Player* owner = attack.OwnerPlayer()) bonus = owner->groundAmount + owner->level;
        hp -= float(attack.power + bonus);
        RefreshHPBar();
    }
    HitFeedback();
    if (mine) {
        // Another character's hit kills at zero.
        if (hp <= 0) CallRpc("Die", CallTarget::All);
        // Only the client that owns the hit character asks for the removal, and it does so after
        // the last read of the attack's values.
        if (attack.disappearAfterCrash) attack.DestoryNetworkObj();
    }
}

// Setting hp to 0 discards any overshoot below zero. isAlive must be false before the delayed
// TeamLoseCheck, which looks for a living member of the side and returns at once on clients that
// do not own the character.
void Player::Die() {
    hp = 0;
    isAlive = false;
    if (rb) rb->SetVelocity({});
    if (rig) {
        rig->PlayDeath();
        rig->SetExpression(rig->activeViewIndex(), "Dead");
    }
    DelayedCall<Player>(*this, 1.0f, [](Player& p) { p.TeamLoseCheck(); }).SetTarget(id());
}

// Adds 1 health each quarter second, about 4 a second, capped at fullHp. A hit sets healok to 1,
// and steps are skipped until it has dropped below zero.
Routine Player::IncreseHP() {
    for (;;) {
        co_await WaitRealtime(0.25);
        if (healok < 0) {
            hp = std::min(hp + 1, fullHp);
            RefreshHPBar();
        }
    }
}

Routine Player::IncreseSP() {
    // Computed once, before the loop, so a later change of attackSpeed does not reach a running
    // routine. At attackSpeed 0 a step is 0.04 s and an empty bar takes about 4 s; at 10 it is
    // 0.03 s and about 3 s.
    const double interval = 0.04 - 0.001 * double(data ? data->attackSpeed : 0);
    for (;;) {
        co_await WaitRealtime(interval);
        sp = std::min(sp + 1, 100.0f);
        RefreshMPBar();
    }
}

// ---- targets ------------------------------------------------------------------------------------

GameObject* Player::BoxInRange() const {
    Vector3 me = transform().position();
    for (GameObject* box : engine().FindGameObjectsWithTag("Box"))
        if ((box->transform().position() - me).sqrMagnitude() < kBoxSqrRange) return box;
    return nullptr;
}

// A box in reach is returned even when an enemy stands nearer. Otherwise the smallest squared
// distance wins, and on a tie the first one considered stays. Null when there is no candidate.
GameObject* Player::FindClosestEnemy() {
    if (GameObject* box = BoxInRange()) return box;
    Vector3 me = transform().position();
    GameObject* best = nullptr;
    float bestSqr = 0;
    auto consider = [&](GameObject* g, Vector3 at) {
        float d = (at - me).sqrMagnitude();
        if (!best || d < bestSqr) {
            best = g;
            bestSqr = d;
        }
    };
    const uint32_t myOwner = OwnerActor();
    // Characters owned by the same client are left out even if their team differs.
    for (Player* p : Opponents())
        if (p->OwnerActor() != myOwner) consider(&p->gameObject(), p->transform().position());
    for (GameObject* enemy : engine().FindGameObjectsWithTag("Enemy")) {
        Transform* first = enemy->transform().GetChild(0);
        consider(enemy, first ? first->position() : enemy->transform().position());
    }
    return best;
}

GameObject* Player::GetRandomEnemy() {
    if (GameObject* box = BoxInRange()) return box;
    std::vector<GameObject*> list;
    for (Player* p : Opponents()) list.push_back(&p->gameObject());
    for (GameObject* enemy : engine().FindGameObjectsWithTag("Enemy")) list.push_back(enemy);
    if (list.empty()) return nullptr;
    return list[size_t(engine().random().Range(0, int(list.size())))];
}

// Facing left drops opposing characters to the right, and the reverse; facing up or down drops
// none. At x 4 facing left, one at 6 is skipped and one at 4 stays.
GameObject* Player::GetRandomDirectionEnemy() {
    if (GameObject* box = BoxInRange()) return box;
    std::vector<GameObject*> list;
    const float x = transform().position().x;
    const int f = FacingIndex();
    for (Player* p : Opponents()) {
        float px = p->transform().position().x;
        if (f == 2 && px > x) continue;
        if (f == 3 && px < x) continue;
        list.push_back(&p->gameObject());
    }
    for (GameObject* enemy : engine().FindGameObjectsWithTag("Enemy")) list.push_back(enemy);
    // An empty list must be ruled out before the draw, because it has no valid index.
    if (list.empty()) return nullptr;
    return list[size_t(engine().random().Range(0, int(list.size())))];
}

std::vector<Player*> Player::Opponents() const {
    std::vector<Player*> out;
    for (Player* p : Players())
        if (p != this && p->team != team) out.push_back(p);
    return out;
}

// Drops null entries and characters that the engine no longer resolves to the same object. Fallen
// characters stay in, and the side checks test isAlive themselves. Without a manager the result is
// empty.
std::vector<Player*> Player::Players() const {
    std::vector<Player*> out;
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return out;
    for (Player* p : m->players)
        if (p && engine().FindComponent(p->id()) == p && !p->gameObject().isDestroyed()) out.push_back(p);
    return out;
}

// ---- trigger contacts ---------------------------------------------------------------------------

void Player::OnTriggerEnter2D(Collider2D& other) {
    if (!isAlive) return;
    GameObject& g = other.gameObject();
    const std::string& tag = g.tag();
    if (tag == "Ground" || tag == "AllGround" || tag == "DoubleGroundCount") {
        TerritoryContact(other);
    } else if (tag == "HealStream") {
        // Switched off on each client that sees the contact, so the stream's collider triggers no
        // further healing there; only the owner then refills its health.
        other.SetEnabled(false);
        PlayEffect(int(AudioManager::EffectClips::Heal));
        SpawnPooled("Heal", transform().position());
        if (IsMine()) {
            hp = fullHp;
            RefreshHPBar();
        }
    } else if (tag == "EnemyExplosion") {
        Damage(kExplosionDamage);
    } else if (tag == "Meat") {
        PlayEffect(int(AudioManager::EffectClips::Heal));
        SpawnPooled("Heal", transform().position());
        hp = fullHp;
        RefreshHPBar();
        RequestDestroy(g);
    } else if (tag == "Attack") {
        auto* attack = g.GetComponent<kelvane::Attack>();
        if (attack && attack->team != team) Damage(*attack);
    } else if (tag == "Star") {
        sp = 100;
        RefreshMPBar();
        PlayEffect(int(AudioManager::EffectClips::GetStar));
        SpawnPooled("GetStar", g.transform().position());
        RequestDestroy(g);
    } else if (tag == "Wind") {
        Transform* parent = g.transform().parent();
        // The vector runs from the character to the wind's parent, so the force pulls, and harder
        // with distance: 2 units away gives 600.
        if (rb && parent) rb->AddForce((parent->position() - transform().position()).xy() * kWindForce);
    } else {
        auto& handlers = ContactHandlers();
        if (auto it = handlers.find(tag); it != handlers.end() && it->second) it->second(*this, other);
    }
}

}  // namespace kelvane
