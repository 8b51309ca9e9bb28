// Player: the replicated calls of the abilities and of the basic attacks that travel as calls.
// Each runs on every copy of the character; the steps that only the owner takes check IsMine().
// The buttons themselves are in PlayerDash.cpp and PlayerSkills.cpp, the pickups in
// PlayerBoxes.cpp.
#include <algorithm>

#include "match/Attack.h"
#include "match/Player.h"
#include "platform/animation/CharacterRig.h"
#include "platform/core/Engine.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "presentation/AudioManager.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
constexpr float kWindRotation[4] = {-90, 90, 180, 0};
constexpr float kBombShake = 0.4f;

// Per facing (0 down, 1 up, 2 left, 3 right).
constexpr float kTrailRotation[4] = {0, 180, -90, 90};
constexpr float kSweepRotation[4] = {180, 0, 90, -90};

constexpr float kShieldSeconds = 3;
constexpr float kSuperModeSeconds = 10;
constexpr float kMonkAuraSeconds = 10;
constexpr float kHealAmount = 10;
constexpr float kEnergyScale = 5;
constexpr Vector3 kEnergyOffset{0, 1.5f, 0};
constexpr Vector3 kAuraStartScale{1, 4, 0.5f};
constexpr Vector3 kAuraScale{0.5f, 2, 0.5f};
constexpr float kAuraGrowSeconds = 0.25f;
constexpr float kEnergyShrinkSeconds = 0.1f;

// The live character behind a component id, or null once it is gone.
Player* Alive(Engine* e, ObjectId self) { return e->FindComponent<Player>(self); }
}  // namespace

void Player::CallEffect(int effectIndex) {
    // 0 the dash trail, 2 the Knight's sweep; the other effect numbers are never sent.
    if (effectIndex != 0 && effectIndex != 2) return;
    const int f = FacingIndex();
    PlayEffect(int(effectIndex == 0 ? AudioManager::EffectClips::Dash : AudioManager::EffectClips::Ilsum));
    if (trail) {
        trail->gameObject().SetActive(true);
        trail->SetLocalEulerAngles({0, 0, kTrailRotation[f]});
    }
    if (effectIndex != 2) return;
    if (Transform* sweep = transform().Find("Slash")) {
        sweep->SetLocalEulerAngles({0, 0, kSweepRotation[f]});
        sweep->gameObject().SetActive(true);
    }
}

void Player::Teleport(Vector3 position) {
    if (!isAlive) return;
    PlayEffect(int(AudioManager::EffectClips::Teleport));
    SpawnPooled("Teleport", transform().position());
    transform().SetPosition(position);
    // A remote copy glides towards the last streamed position; the jump is the new one.
    movePosition = position;
    SpawnPooled("Teleport", position);
}

void Player::Shield(bool m_shield) {
    if (!isAlive) return;
    shield = m_shield;
    if (rig) rig->SetTrigger("charge");
    Engine* e = &engine();
    ObjectId self = id();
    DelayedCall(kShieldSeconds, [e, self] {
        Player* p = Alive(e, self);
        if (!p) return;
        p->shield = false;
        // A body that died meanwhile keeps its death pose.
        if (!p->isAlive || !p->rig) return;
        p->rig->SetActing(false);
        const bool moving = p->rb && p->rb->velocity().sqrMagnitude() > 0;
        p->rig->SetState(moving ? RigState::Run : RigState::Idle);
    }).SetTarget(self);
}

void Player::Heal() {
    if (!isAlive) return;
    SpawnPooled("Heal", transform().position());
    if (!IsMine()) return;
    hp = std::min(hp + kHealAmount, fullHp);
    RefreshHPBar();
}

void Player::SuperModeOn() {
    if (energy) {
        energy->SetLocalScale({0, 0, 0});
        energy->gameObject().SetActive(true);
        energy->SetLocalScale({kEnergyScale, kEnergyScale, kEnergyScale});
    }
    superMode = true;
    Run();
    PlayEffect(int(AudioManager::EffectClips::BerserkerSuper));
    if (energy && rig)
        if (GameObject* weapon = rig->PrimaryMeleeWeapon(FacingIndex())) {
            energy->SetParent(&weapon->transform());
            energy->SetLocalPosition(kEnergyOffset);
        }
    Engine* e = &engine();
    ObjectId self = id();
    // Every arrival adds its own timer; the first to run out ends the state.
    DelayedCall(kSuperModeSeconds, [e, self] {
        Player* p = Alive(e, self);
        if (!p) return;
        p->superMode = false;
        if (!p->energy) return;
        ObjectId energyId = p->energy->gameObject().id();
        DOScale(*p->energy, 0, kEnergyShrinkSeconds).OnComplete([e, energyId] {
            if (GameObject* g = e->FindObject(energyId)) g->SetActive(false);
        });
    }).SetTarget(self);
}

void Player::MonkSkill() {
    sp = 100;
    infiniteSp = true;
    RefreshMPBar();
    Transform* aura = transform().Find("NoDeal");
    if (aura) {
        aura->SetLocalScale(kAuraStartScale);
        aura->gameObject().SetActive(true);
        DOScale(*aura, kAuraScale, kAuraGrowSeconds);
    }
    Engine* e = &engine();
    ObjectId self = id();
    DelayedCall(kMonkAuraSeconds, [e, self] {
        Player* p = Alive(e, self);
        if (!p) return;
        p->infiniteSp = false;
        if (Transform* a = p->transform().Find("NoDeal")) a->gameObject().SetActive(false);
    }).SetTarget(self);
}

void Player::HealStream() { NetInstantiate("HealStream", transform().position(), {}); }

void Player::Sparkle() {
    PlayEffect(int(AudioManager::EffectClips::Sparkle));
    GameObject* weapon = rig ? rig->PrimaryMeleeWeapon(FacingIndex()) : nullptr;
    Transform* tip = weapon ? weapon->transform().GetChild(0) : nullptr;
    Vector3 at = tip ? tip->position() : weapon ? weapon->transform().position() : transform().position();
    SpawnPooled("Sparkle", at);
}

void Player::BerserkerAttack() {
    GameObject* hand = rig ? rig->BodyPart(FacingIndex(), 5) : nullptr;
    // Every member runs this call and makes its own strike; each names the Berserker as its maker.
    NetInstantiate("BerserkerAttack", hand ? hand->transform().position() : transform().position(), {},
                   kelvane::Attack::MakerData(*this));
}

// Every member makes its own thunder target; each names the Weather as its maker.
void Player::Thunder(Vector3 position) {
    NetInstantiate("ThunderTarget", position, {}, kelvane::Attack::MakerData(*this));
}

void Player::Wind() {
    if (!isAlive) return;
    Transform* wind = transform().Find("Wind");
    attacking = false;
    if (!wind) return;
    wind->SetLocalEulerAngles({0, 0, kWindRotation[FacingIndex()]});
    wind->gameObject().SetActive(false);
    wind->gameObject().SetActive(true);
}

void Player::BombAttack() {
    ObjectPooler* pool = ObjectPooler::instance();
    GameObject* hand = rig ? rig->BodyPart(FacingIndex(), 6) : nullptr;
    GameObject* bomb =
        pool ? pool->GetSpawnFromPool("Bomb", hand ? hand->transform().position() : transform().position()) : nullptr;
    if (bomb) {
        Transform& b = bomb->transform();
        const Vector3 s = b.position();
        const int f = FacingIndex();
        b.SetEulerAngles({0, 0, 0});
        Tween spin = DORotateZ(b, f == 2 ? 180.0f : -180.0f, 1.0f, RotateMode::Direct);
        Engine* e = &engine();
        ObjectId bombId = bomb->id();
        ObjectId self = id();
        auto explode = [e, bombId, self] {
            GameObject* g = e->FindObject(bombId);
            if (!g) return;
            if (GameManager* gm = GameManager::instance()) gm->ShakeCamera(kBombShake);
            auto* p = e->FindComponent<Player>(self);
            if (p && p->IsMine()) p->NetInstantiate("BombExplosion", g->transform().position(), {});
            g->SetActive(false);
        };
        auto swing = [&](bool vertical, float out) {
            // The short sideways (or upward) swing of the throw and its way back.
            Tween a = vertical ? DOMoveX(b, s.x + out, 0.2f) : DOMoveY(b, s.y + out, 0.2f);
            Tween back = vertical ? DOMoveX(b, s.x, 0.6f) : DOMoveY(b, s.y, 0.6f);
            CreateSequence().Append(a.SetEase(Ease::OutCirc)).Append(back.SetEase(Ease::InSine)).SetTarget(bombId);
        };
        switch (f) {
            case 0:
                DOMoveY(b, s.y - 2, 0.8f).SetEase(Ease::OutCubic).OnComplete(explode);
                swing(true, 0.25f);
                break;
            case 1:
                DOMoveY(b, s.y + 2, 0.8f).SetEase(Ease::OutCubic);
                swing(true, -0.25f);
                spin.OnComplete(explode);
                break;
            default:
                DOMoveX(b, s.x + (f == 2 ? -3.0f : 3.0f), 0.8f).SetEase(Ease::OutCubic);
                swing(false, 0.5f);
                spin.OnComplete(explode);
                break;
        }
    }
    Idle();
}

}  // namespace kelvane
