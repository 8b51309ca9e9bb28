/*
 * Builds rings of inactive copies at start and lends them out by tag. Awake claims the singleton
 * and starts MakeObjects, which stores one finished ring per frame. The spawn methods all draw
 * through TakeNext, which advances the ring and activates the copy, and then differ only in how
 * they place and turn it. Copies and the player are held by id and looked up at each use, so a
 * destroyed object is noticed rather than followed through a stale pointer.
 */
#include "services/ObjectPooler.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Reflect.h"
#include "platform/tween/TweenManager.h"
#include "services/DDOL.h"
#include "services/DestroyNetworkObject.h"
#include "services/LocalObjectDisable.h"
#include "services/MyNetworkPool.h"
#include "services/NetworkDestroy.h"
#include "services/NetworkManager.h"
#include "services/ObjectDisable.h"
#include "services/Owner.h"

namespace kelvane {

// A pool record in data: {"tag": "EnemyHit", "template": "EnemyHit", "size": 20}.
template <>
struct FieldCodec<Pool> {
    static void Save(const Pool& p, nlohmann::ordered_json& j) {
        j = {{"tag", p.tag}, {"template", p.templateName}, {"size", p.size}};
    }
    // All three members are checked before p is written, so a rejected record leaves p as it was.
    // A size such as 2.5 is refused, because only integers pass.
    static bool Load(Pool& p, const nlohmann::json& j, const RefContext&) {
        if (!j.is_object()) return false;
        auto tag = j.find("tag");
        auto tmpl = j.find("template");
        auto size = j.find("size");
        if (tag == j.end() || !tag->is_string() || tmpl == j.end() || !tmpl->is_string() || size == j.end() ||
            !size->is_number_integer())
            return false;
        p.tag = tag->get<std::string>();
        p.templateName = tmpl->get<std::string>();
        p.size = size->get<int>();
        return true;
    }
};

void ObjectPooler::Reflect(TypeBuilder<ObjectPooler>& t) { t.Field("pools", &ObjectPooler::pools); }

ObjectPooler* ObjectPooler::instance() { return CurrentSingleton<ObjectPooler>(); }

void ObjectPooler::Awake() {
    // Only the pooler that fills silences the sound: a second copy destroys itself and never
    // reaches the end of filling that turns the sound back on.
    if (!engine().ClaimSingleton(this)) return;
    engine().Get<PoolEvents>().filling.Raise(true);
    // The event above has to come first: with an empty pools list MakeObjects meets no frame wait
    // and goes straight to raising false.
    StartRoutine("MakeObjects", MakeObjects());
}

void ObjectPooler::OnDestroy() { engine().ClearSingleton<ObjectPooler>(this); }

Routine ObjectPooler::MakeObjects() {
    poolDictionary_.clear();
    hasDictionary_ = true;
    for (size_t i = 0; i < pools.size(); ++i) {
        const Pool& pool = pools[i];
        Queue queue;
        // A negative size is taken as 0 here, since converting it to size_t would ask for an
        // enormous reserve.
        queue.items.reserve(size_t(pool.size > 0 ? pool.size : 0));
        for (int n = 0; n < pool.size; ++n) {
            GameObject* copy = engine().Instantiate(pool.templateName, kParkingPosition, {}, false);
            if (!copy) break;  // a missing template leaves the pool empty
            copy->transform().SetParent(&transform(), true);
            queue.items.push_back(copy->id());
        }
        // The ring is stored only when complete, so a spawn never sees a half-filled one. A tag
        // listed twice keeps the later ring.
        poolDictionary_[pool.tag] = std::move(queue);
        co_await NextFrame();
    }
    engine().Get<PoolEvents>().filling.Raise(false);
}

GameObject* ObjectPooler::TakeNext(std::string_view tag) {
    if (!hasDictionary_) return nullptr;
    auto it = poolDictionary_.find(tag);
    if (it == poolDictionary_.end()) return nullptr;
    // An empty ring skips the loop, so the modulo by its size is never reached.
    Queue& q = it->second;
    // A copy that is gone (its scene took it) is skipped; the others keep their turn.
    for (size_t tries = 0; tries < q.items.size(); ++tries) {
        ObjectId id = q.items[q.head];
        // The head moves on before the copy is checked, so both used and missing copies go to the
        // tail. With 3 items and head 2, items[2] is taken and the head wraps to 0.
        q.head = (q.head + 1) % q.items.size();
        if (GameObject* g = engine().FindObject(id); g && !g->isDestroyed()) {
            g->SetActive(true);
            return g;
        }
    }
    return nullptr;
}

void ObjectPooler::SpawnFromPool(std::string_view tag, Vector3 position) { GetSpawnFromPool(tag, position); }

GameObject* ObjectPooler::GetSpawnFromPool(std::string_view tag, Vector3 position) {
    GameObject* g = TakeNext(tag);
    if (g) g->transform().SetPosition({position.x, position.y, 0});
    return g;
}

void ObjectPooler::SpawnFromPool(std::string_view tag, Vector3 position, Vector2 dir) {
    GameObject* g = TakeNext(tag);
    if (!g) return;
    g->transform().SetPosition(position);
    // atan2 gives radians from -pi to pi, which the factor turns into degrees. For dir (0, -1)
    // that is -90, and adding 360 makes it 270; a zero dir gives 0.
    float angle = std::atan2(dir.y, dir.x) * 57.29578f;
    if (angle < 0) angle += 360;
    g->transform().SetEulerAngles({0, 0, angle});
}

void ObjectPooler::SpawnFromPoolRotation(std::string_view tag, Vector3 position, Vector3 rotation) {
    GameObject* g = TakeNext(tag);
    if (!g) return;
    g->transform().SetPosition(position);
    engine().Get<TweenManager>().ToTransform(g->transform(), TransformProperty::Rotation, rotation, 0);
}

void ObjectPooler::SpawnFromPoolRotation(std::string_view tag, Vector3 position, Vector3 rotation, Transform* parent) {
    GameObject* g = TakeNext(tag);
    if (!g) return;
    g->transform().SetPosition(position);
    // A reused copy still has the rotation of its last use. Starting from zero keeps the
    // shortest-path turn below independent of it.
    g->transform().SetEulerAngles({0, 0, 0});
    engine().Get<TweenManager>().ToTransform(g->transform(), TransformProperty::Rotation, rotation, 0, kAxisXYZ,
                                             /*shortestPath=*/true);
    // Copies without an Owner component are still spawned; a null parent clears the owner recorded
    // by an earlier spawn.
    if (Owner* owner = g->GetComponent<Owner>()) owner->SetOwner(parent);
}

void ObjectPooler::DisableAll() {
    std::vector<Transform*> children = transform().children();  // hooks may change the list
    // Only the active state changes; each ring keeps its head, so the spawn order carries on.
    for (Transform* child : children) child->gameObject().SetActive(false);
}

GameObject* ObjectPooler::player() const { return player_ ? engine().FindObject(player_) : nullptr; }

void ObjectPooler::SetPlayer(GameObject* p) { player_ = p ? p->id() : 0; }

bool ObjectPooler::HasPool(std::string_view tag) const {
    return hasDictionary_ && poolDictionary_.find(tag) != poolDictionary_.end();
}

std::vector<GameObject*> ObjectPooler::PoolContents(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = poolDictionary_.find(tag);
    if (!hasDictionary_ || it == poolDictionary_.end()) return out;
    const Queue& q = it->second;
    // Reads the ring from its head without moving it: with 4 items and head 3 the order is 3, 0,
    // 1, 2.
    for (size_t i = 0; i < q.items.size(); ++i)
        out.push_back(engine().FindObject(q.items[(q.head + i) % q.items.size()]));
    return out;
}

void RegisterServiceComponents() {
    Register<ObjectPooler>("ObjectPooler");
    Register<MyNetworkPool>("MyNetworkPool");
    Register<ObjectDisable>("ObjectDisable");
    Register<LocalObjectDisable>("LocalObjectDisable");
    Register<DestroyNetworkObject>("DestroyNetworkObject");
    Register<NetworkDestroy>("NetworkDestroy");
    Register<Owner>("Owner");
    Register<DDOL>("DDOL");
    Register<NetworkManager>("NetworkManager");
}

}  // namespace kelvane
