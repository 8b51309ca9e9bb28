// Attack hitbox: owner lookup and side on activation, the collider timer, the disappear effect.
#include "match/Attack.h"

#include "match/MultiPlayManager.h"
#include "match/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/network/NetworkIdentity.h"
#include "platform/network/NetworkRuntime.h"
#include "platform/physics/Collider2D.h"
#include "platform/tween/TweenShortcuts.h"
#include "services/GameManager.h"
#include "services/ObjectPooler.h"

namespace kelvane {

namespace {
// The character among the manager's players that the member `actor` owns; null when none.
Player* CharacterOf(uint32_t actor) {
    MultiPlayManager* m = MultiPlayManager::instance();
    if (!m) return nullptr;
    // The list can hold null entries, so each is tested before its owner is read.
    for (Player* p : m->players)
        if (p && p->OwnerActor() == actor) return p;
    return nullptr;
}

// The maker named in a carrier's instantiation data, when it is a character on this client.
Player* NamedMaker(Engine& engine, const NetworkIdentity& id) {
    const ValueList& data = id.instantiationData();
    // The size is tested first, so data of another shape, or none, means that no maker is named.
    if (data.size() < 2 || ValueAs<std::string>(data[0]) != "maker") return nullptr;
    auto* rt = engine.Find<NetworkRuntime>();
    GameObject* g = rt ? rt->FindByViewId(uint32_t(ValueAs<int>(data[1]))) : nullptr;
    return g ? g->GetComponent<Player>() : nullptr;
}
}  // namespace

// NamedMaker reads this list by position, so the tag, the order and the int type must stay the
// same in both.
ValueList Attack::MakerData(const Player& maker) { return {std::string("maker"), int(maker.viewId())}; }

void Attack::Reflect(TypeBuilder<Attack>& t) {
    t.Field("power", &Attack::power)
        .Field("team", &Attack::team)
        .Field("colliderDisableTime", &Attack::colliderDisableTime)
        .Field("disappearEffect", &Attack::disappearEffect)
        .Field("disappearAfterCrash", &Attack::disappearAfterCrash)
        .Field("attackContinuous", &Attack::attackContinuous)
        .Field("networkIdentityInParent", &Attack::networkIdentityInParent)
        .Field("cameraShake", &Attack::cameraShake)
        .Field("col", &Attack::col)
        .Field("ownerPlayer", &Attack::ownerPlayer)
        .Call("RPC_Destroy", &Attack::RPC_Destroy);
}

Player* Attack::OwnerPlayer() const {
    // Looks the character up by id each time instead of following ownerPlayer, which would dangle
    // once the character is destroyed. An id of 0 means that no owner was found.
    if (!ownerId_) return nullptr;
    return engine().FindComponent<Player>(ownerId_);
}

void Attack::Awake() {
    if (!col) col = GetComponent<Collider2D>();
}

void Attack::OnEnable() {
    if (GameManager::SceneNumber(engine()) == 0) return;
    if (col) {
        // OnDisable leaves the collider off, so an object that is activated again has to switch it
        // back on here.
        col->SetEnabled(true);
        if (colliderDisableTime != 0) {
            ObjectId colId = col->id();
            Engine* e = &engine();
            // The timer holds the collider's id, not its pointer, so it finds nothing and does no
            // harm if the collider is destroyed first.
            tween = DelayedCall(colliderDisableTime, [e, colId] {
                        if (auto* c = dynamic_cast<Collider2D*>(e->FindComponent(colId))) c->SetEnabled(false);
                    }).SetTarget(colId);
        }
    }
    // Clears what an earlier activation left, so a reused object does not keep its former maker.
    ownerPlayer = nullptr;
    echo_ = false;
    NetworkIdentity* parentId = nullptr;
    if (networkIdentityInParent)
        if (Transform* parent = transform().parent())
            parentId = parent->gameObject().GetComponentInParent<NetworkIdentity>();
    NetworkIdentity* ownId = identity();
    // The parent's identity is asked first and the first named maker wins; the object's own is the
    // fallback.
    for (NetworkIdentity* id : {parentId, ownId})
        if (id && !ownerPlayer) {
            ownerPlayer = NamedMaker(engine(), *id);
            // If actor 1 owns the caster, the carrier made by actor 1 strikes, while the one made
            // by actor 2 has owner 2 and becomes an echo.
            echo_ = ownerPlayer && id->ownerActor() != ownerPlayer->OwnerActor();
        }
    if (echo_ && col) {
        // The collider and its timer were started above, before the echo was known, so both are
        // undone here.
        tween.Kill();
        col->SetEnabled(false);
    }
    // With no maker named, the network owner's character is used, again trying the parent before
    // the object itself.
    if (!ownerPlayer && parentId) ownerPlayer = CharacterOf(parentId->ownerActor());
    if (!ownerPlayer && ownId) ownerPlayer = CharacterOf(ownId->ownerActor());
    ownerId_ = ownerPlayer ? ownerPlayer->id() : 0;
    // If no owner is found, team keeps the value it had.
    if (ownerPlayer) team = ownerPlayer->team;
}

void Attack::OnDisable() {
    if (GameManager::SceneNumber(engine()) == 0) return;
    if (!disappearEffect.empty())
        if (ObjectPooler* pool = ObjectPooler::instance()) pool->SpawnFromPool(disappearEffect, transform().position());
    // Stops a switch-off still pending, which could otherwise disable the collider early in the
    // next activation.
    tween.Kill();
    if (col) col->SetEnabled(false);
}

void Attack::DestoryNetworkObj() { CallRpc("RPC_Destroy", CallTarget::All); }

void Attack::RPC_Destroy() {
    NetworkIdentity* id = identity();
    // The call reaches every member, so this test leaves the removal to the owner's copy alone; a
    // view id of 0 is ignored.
    if (!id || id->viewId() == 0 || !id->IsMine()) return;
    engine().Get<NetworkRuntime>().Destroy(&gameObject());
}

}  // namespace kelvane
