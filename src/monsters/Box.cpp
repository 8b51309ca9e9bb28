/*
 * Turns hitbox contacts into lost hit points on the client that owns the box, and swaps the box
 * for a pickup once they run out. A contact that passes the guards lowers hp, redraws the bar and,
 * at zero, goes on to Break, whose broken_ flag shuts out later contacts. Other copies run none of
 * this: they receive hp through OnDeserialize, which must read exactly what OnSerialize writes.
 */
#include "monsters/Box.h"

#include <algorithm>

#include "match/Attack.h"
#include "monsters/Meteo.h"
#include "monsters/Trap.h"
#include "monsters/WhirlWind.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "platform/ui/Image.h"
#include "presentation/AudioManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void Box::Reflect(TypeBuilder<Box>& t) { t.Field("hpbar", &Box::hpbar).Field("hp", &Box::hp); }

void RegisterHazardComponents() {
    Register<WhirlWind>("WhirlWind");
    Register<Trap>("Trap");
    Register<Meteo>("Meteo");
    Register<Box>("Box");
}

// Resets hp and broken_ as well as the scale, so a box that is disabled and enabled again starts
// whole.
void Box::OnEnable() {
    hp = kStartHp;
    broken_ = false;
    DOScale(transform(), kRestScale, kAppearSeconds).SetEase(Ease::InCubic);
    RefreshHpBar();
}

void Box::RefreshHpBar() {
    if (!hpbar) return;
    // A fresh box shows 30 / 100 = 0.3 of the bar, not a full one.
    DOFillAmount(*hpbar, std::min(hp / kBarFullHp, 1.0f), 0);
}

void Box::OnTriggerEnter2D(Collider2D& other) {
    if (broken_ || !other.gameObject().CompareTag("Attack") || !IsMine()) return;
    Attack* attack = other.gameObject().GetComponent<Attack>();
    if (!attack) attack = other.gameObject().GetComponentInParent<Attack>();
    if (!attack) return;

    if (AudioManager* audio = AudioManager::instance()) audio->PlayEffect(AudioManager::EffectClips::ObjectHit);

    Engine* e = &engine();
    // The tween can outlast the box, so the callback looks it up by id instead of holding a
    // pointer.
    const ObjectId self = gameObject().id();
    DOScale(transform(), kHitScale, kHitSeconds).SetEase(Ease::InCubic).OnComplete([e, self] {
        if (GameObject* me = e->FindObject(self)) me->transform().SetLocalScale(Vector3::one() * kRestScale);
    });
    hp -= float(attack->power);
    RefreshHpBar();
    ObjectPooler* pool = ObjectPooler::instance();
    if (pool) pool->SpawnFromPool("BoxDamage", transform().position());

    if (hp <= 0) Break();
    if (attack->disappearAfterCrash) attack->DestoryNetworkObj();
}

void Box::Break() {
    hp = 0;
    broken_ = true;
    const Vector3 at = transform().position();
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool("BoxDestroy", at);
    // The draw is 0 to 9, so only 8 and 9 give "AllGround".
    const int n = engine().random().Range(0, 10);
    auto* rt = engine().Find<NetworkRuntime>();
    if (!rt) return;
    rt->Instantiate(PickupFor(n), at, {}, true);
    rt->Destroy(&gameObject());
}

void Box::OnSerialize(NetworkStreamWriter& out) { out.Write(hp); }

void Box::OnDeserialize(NetworkStreamReader& in) {
    const float v = in.ReadFloat();
    // A failed read keeps the last good hp.
    if (!in.ok()) return;
    hp = v;
    RefreshHpBar();
}

}  // namespace kelvane
