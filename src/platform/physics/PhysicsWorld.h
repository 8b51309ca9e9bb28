#pragma once
// The 2D physics of one engine: one Box2D world with no gravity, the layer collision matrix and
// the queries. Created on first use (the first collider or body, or Engine::Get<PhysicsWorld>()).
//
// Each fixed step (FixedStep, after the behaviours' FixedUpdate and the fixed-step routines):
//   1. transforms moved by game code since the last step are pushed into the bodies, and changed
//      sizes, offsets, trigger flags, layers and body settings are applied;
//   2. the world steps by the fixed time step (8 velocity and 3 position iterations);
//   3. dynamic and kinematic bodies write their pose back to their transforms;
//   4. the contacts that began or ended (in the step, or since the last step because a collider
//      left the world) are sent to the behaviours. Handlers may create, move, enable, disable and
//      destroy objects freely; nothing is changed inside the step itself.
//
// Units are world units: one unit is one Box2D metre. Box2D moves a body at most 2 units per step,
// so speeds above 100 units per second (at the 0.02 s step) are clamped.
//
// Contacts form one step after two colliders come to overlap by moving (Box2D finds new pairs at
// the end of a step and reports them at the next); a collider enabled or teleported onto another
// is reported at the very next step.
//
// Queries read the world as of the last step, plus the colliders enabled since, in the place and
// size they had when enabled. Call SyncTransforms() first (or set autoSyncTransforms) to see
// transforms and collider settings changed since.
#include <memory>
#include <vector>

#include "platform/core/EngineModule.h"
#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/RaycastHit2D.h"

namespace kelvane {

class Collider2D;
class Rigidbody2D;
class Engine;
class GameObject;

class PhysicsWorld : public EngineModule {
public:
    static constexpr float kMaxRayDistance = 1e5f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine& engine() const { return engine_; }

    // Whether colliders on layers a and b may touch. Starts from the "ignore" pairs of
    // data/layers.json; changes apply to contacts at the next step (touching pairs that become
    // ignored end with an exit). Layers outside 0..31 are ignored.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;
    // The layers that layer `layer` touches, as a mask.
    int GetLayerCollisionMask(int layer) const;

    // Settings of the queries.
    bool queriesHitTriggers = true;       // ray casts and overlaps report trigger colliders
    bool queriesStartInColliders = true;  // a ray that starts inside a collider hits it at distance 0
    bool autoSyncTransforms = false;      // queries first push moved transforms into the world

    // The nearest collider on the ray within `distance` whose layer is in the mask. A zero
    // direction (or distance) tests the origin point only.
    RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kMaxRayDistance,
                         int layerMask = LayerMask::kDefaultRaycastLayers);
    // Every collider on the ray, nearest first, each once.
    std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction, float distance = kMaxRayDistance,
                                         int layerMask = LayerMask::kDefaultRaycastLayers);
    // The colliders containing the point / overlapping the circle, each once.
    std::vector<Collider2D*> OverlapPoint(Vector2 point, int layerMask = LayerMask::kDefaultRaycastLayers);
    std::vector<Collider2D*> OverlapCircle(Vector2 center, float radius,
                                           int layerMask = LayerMask::kDefaultRaycastLayers);

    // Pushes transforms moved since the last step, and changed collider settings, into the world.
    void SyncTransforms();

    int bodyCount() const;
    int colliderCount() const;
    // Collider pairs touching now.
    int touchingPairCount() const;

    void FixedStep() override;
    void ObjectDestroyed(GameObject& g) override;

    // Called by the components.
    void AddCollider(Collider2D& c);
    void RemoveCollider(Collider2D& c);
    void AddBody(Rigidbody2D& rb);
    void RemoveBody(Rigidbody2D& rb);

    struct Impl;

private:
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvane
