/*
 * Raises a projectile's power when it starts and routes its removal through a broadcast that only
 * the owning copy acts on.
 */
#include "enemies/EnemyRangeAttack.h"

#include "match/MultiPlayManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "profile/PlayerData.h"
#include "services/ObjectPooler.h"

namespace kelvane {

void EnemyRangeAttack::Reflect(TypeBuilder<EnemyRangeAttack>& t) {
    t.Field("power", &EnemyRangeAttack::power)
        .Field("effect", &EnemyRangeAttack::effect)
        .Field("destroyAfterCrash", &EnemyRangeAttack::destroyAfterCrash)
        .Call("RPC_Destroy", &EnemyRangeAttack::RPC_Destroy);
}

void EnemyRangeAttack::Start() {
    MultiPlayManager* m = MultiPlayManager::instance();
    const int cc = m && m->data ? m->data->completeCount : 0;
    // With a power of 1 and three completed passes the shot starts at 1 + 2 * 3 = 7.
    if (cc > 0) power += 2 * cc;
}

void EnemyRangeAttack::DestoryNetworkObj() { CallRpc("RPC_Destroy", CallTarget::All); }

void EnemyRangeAttack::RPC_Destroy() {
    // Several clients may ask before the object is gone; the flag lets the first request through
    // and drops the rest.
    if (!IsMine() || destroying_) return;
    destroying_ = true;
    auto* rt = engine().Find<NetworkRuntime>();
    // Without a network view id the object is removed through the engine alone.
    if (rt && identity() && identity()->viewId() != 0) rt->Destroy(&gameObject());
    else engine().Destroy(&gameObject());
}

void EnemyRangeAttack::OnDestroy() {
    if (effect.empty()) return;
    if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(effect, transform().position());
}

}  // namespace kelvane
