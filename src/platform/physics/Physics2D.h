#pragma once
// The physics queries and the layer matrix of the engine that is running (Engine::Current()).
// Outside a running engine every query finds nothing and the matrix calls do nothing.
#include <vector>

#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit2D.h"

namespace kelvane {

class Physics2D {
public:
    static constexpr int kAllLayers = LayerMask::kAll;
    static constexpr int kDefaultRaycastLayers = LayerMask::kDefaultRaycastLayers;

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = PhysicsWorld::kMaxRayDistance,
                                int layerMask = kDefaultRaycastLayers);
    static std::vector<RaycastHit2D> RaycastAll(Vector2 origin, Vector2 direction,
                                                float distance = PhysicsWorld::kMaxRayDistance,
                                                int layerMask = kDefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapPoint(Vector2 point, int layerMask = kDefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapCircle(Vector2 center, float radius, int layerMask = kDefaultRaycastLayers);

    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    // The current engine's world (created on first use); null outside a running engine.
    static PhysicsWorld* world();
};

}  // namespace kelvane
