#pragma once
// Internal to the physics module: the state behind PhysicsWorld.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

namespace kelvane {

namespace physics_detail {

struct PairKey {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return size_t(k.a * 0x9E3779B97F4A7C15ull ^ (k.b + (k.b << 17))); }
};
struct PairState {
    int touching = 0;  // fixture pairs of the two colliders touching now
    bool trigger = false;
};

// A contact that began or ended, waiting to be sent after the step.
struct ContactEvent {
    bool enter = true;
    bool trigger = false;
    uint64_t colliderA = 0, colliderB = 0;  // component ids
    uint64_t ownerA = 0, ownerB = 0;        // object ids of the bodies' owners
};

}  // namespace physics_detail

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
    explicit Impl(PhysicsWorld& w);
    ~Impl() override;

    // Box2D callbacks: they only record; nothing of the game runs inside the step.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    // Bodies and colliders.
    physics_detail::BodyRecord* CreateBody(GameObject& owner, Rigidbody2D* rb);
    void DestroyBody(physics_detail::BodyRecord* b);
    physics_detail::BodyRecord* NearestBody(GameObject& g) const;
    void Attach(physics_detail::ColliderRecord* r);
    void Detach(physics_detail::ColliderRecord* r);
    void BuildFixtures(physics_detail::ColliderRecord* r);
    void DestroyFixtures(physics_detail::ColliderRecord* r);
    int ComputeShapes(const physics_detail::ColliderRecord& r, ColliderShape* out) const;
    void ReplaceShapes(physics_detail::ColliderRecord* r, const ColliderShape* shapes, int n);
    void ApplyMass(physics_detail::BodyRecord& b);

    // The fixed step.
    void SyncAll();
    void SyncSettings(physics_detail::BodyRecord& b);
    bool SyncCollider(physics_detail::ColliderRecord& r, bool ownerMoved);
    void PrepareMoves();
    void WriteBack();
    void Dispatch();
    void Deliver(const physics_detail::ContactEvent& e);
    void SendTo(GameObject& self, uint64_t ownerId, Collider2D& other, bool enter, bool trigger);
    void Notify(GameObject& g, Collider2D& other, bool enter, bool trigger);

    // Queries.
    bool Accept(const b2Fixture* f, int layerMask) const;
    Collider2D* ColliderOf(const b2Fixture* f) const;
    void FixturesAt(Vector2 p, int layerMask, std::vector<b2Fixture*>& out);

    PhysicsWorld& self;
    Engine& engine;
    b2World world;
    uint32_t matrix[32];
    physics_detail::RecordPool<physics_detail::BodyRecord> bodyPool;
    physics_detail::RecordPool<physics_detail::ColliderRecord> colliderPool;
    std::vector<physics_detail::BodyRecord*> bodies;         // in the world, any order
    std::vector<physics_detail::ColliderRecord*> colliders;  // in the world, any order
    std::unordered_map<physics_detail::PairKey, physics_detail::PairState, physics_detail::PairKeyHash> pairs;
    std::vector<physics_detail::ContactEvent> events;
    std::vector<uint64_t> scratchIds;
    std::vector<b2Fixture*> scratchFixtures;
    bool dispatching = false;
};

}  // namespace kelvane
