#pragma once
// Pools of short-lived local objects (hit sparks, heal flashes, damage numbers …), drawn in turn
// by tag. One pooler per running game, reached through instance(); a second copy destroys itself.
//
// On creation the pooler silences all sound and fills its pools, one pool per frame in list
// order: pool k exists from frame k after creation, and a tag whose pool is not made yet spawns
// nothing. Every copy is a child of the pooler, parked inactive at (0, 1000, 0), and is never
// destroyed. Spawning takes the copy spawned longest ago, activates it (a copy still showing is
// simply taken over, so its activation hooks do not run again), places it and puts it back at
// the tail: the pool cycles through a fixed set of copies and never allocates.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/EngineModule.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "services/Pool.h"

namespace kelvane {

template <class T>
class TypeBuilder;
class Engine;

// The pools keep the game silent while they fill (the copies' activation sounds would all play at
// once). The sound lives in a layer above the pools, so they raise this event and the audio
// manager listens: `filling` is raised with true when a pooler is created and with false when its
// last pool is made. One per engine.
class PoolEvents : public EngineModule {
public:
    explicit PoolEvents(Engine&) {}
    Event<bool> filling;
};

class ObjectPooler : public Behaviour {
public:
    static constexpr Vector3 kParkingPosition{0, 1000, 0};

    // Scene data: the pools in creation order.
    std::vector<Pool> pools;

    // The current engine's pooler, or null.
    static ObjectPooler* instance();

    // Places the copy at (x, y, 0): the z of the position is discarded.
    void SpawnFromPool(std::string_view tag, Vector3 position);
    // As above; returns the copy, or null when the tag has no pool (yet).
    GameObject* GetSpawnFromPool(std::string_view tag, Vector3 position);
    // Places the copy at (x, y, z), turned about the depth axis to face dir (0..360 degrees).
    void SpawnFromPool(std::string_view tag, Vector3 position, Vector2 dir);
    // Places the copy at (x, y, z); the rotation takes effect at the tween system's next update.
    void SpawnFromPoolRotation(std::string_view tag, Vector3 position, Vector3 rotation);
    // As above, but resets the rotation at once first, and records parent in the copy's Owner.
    void SpawnFromPoolRotation(std::string_view tag, Vector3 position, Vector3 rotation, Transform* parent);
    // Deactivates every child of the pooler.
    void DisableAll();

    // The local player's own character (set by the character when it starts on its owner
    // client); LocalObjectDisable ignores contacts with it. Null when none or gone.
    GameObject* player() const;
    void SetPlayer(GameObject* p);

    // Pool state: whether the dictionary exists, and a tag's copies from head (next to spawn)
    // to tail. Empty when the tag has no pool.
    bool hasDictionary() const { return hasDictionary_; }
    bool HasPool(std::string_view tag) const;
    std::vector<GameObject*> PoolContents(std::string_view tag) const;

    void Awake() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<ObjectPooler>& t);

private:
    // A fixed ring of copies; spawning rotates the head, so no memory moves during play.
    struct Queue {
        std::vector<ObjectId> items;
        size_t head = 0;
    };
    Routine MakeObjects();
    GameObject* TakeNext(std::string_view tag);

    std::map<std::string, Queue, std::less<>> poolDictionary_;
    bool hasDictionary_ = false;
    ObjectId player_ = 0;
};

// Registers every component type of the pools and the network object lifecycle.
void RegisterServiceComponents();

}  // namespace kelvane
