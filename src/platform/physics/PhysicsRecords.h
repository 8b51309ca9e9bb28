#pragma once
// Internal to the physics module: what the world keeps per body and per collider. Only the
// physics .cpp files include this (it brings in Box2D).
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

class GameObject;
class Transform;

namespace physics_detail {

// One level of a transform chain as last seen, to notice moves without recomputing world poses:
// the transform and the change counters of its pose and scale.
struct ChainLevel {
    const Transform* t = nullptr;
    uint32_t pose = 0, scale = 0;
};

// A transform chain from an object to its root, with room for three levels in place (the sync
// walks every chain every step: keeping them in the record saves a cache miss each).
struct Chain {
    static constexpr size_t kInline = 3;
    size_t count = 0;
    ChainLevel near[kInline];
    std::vector<ChainLevel> far;
    size_t size() const { return count; }
    const ChainLevel& operator[](size_t i) const { return i < kInline ? near[i] : far[i - kInline]; }
    ChainLevel& operator[](size_t i) { return i < kInline ? near[i] : far[i - kInline]; }
    void clear() {
        count = 0;
        far.clear();
    }
    void push_back(const ChainLevel& l) {
        if (count < kInline) near[count] = l;
        else far.push_back(l);
        count++;
    }
};

struct ColliderRecord;

// The colliders of a body; most bodies have one or two.
struct ColliderList {
    size_t count = 0;
    ColliderRecord* near[2] = {};
    std::vector<ColliderRecord*> far;
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    ColliderRecord* operator[](size_t i) const { return i < 2 ? near[i] : far[i - 2]; }
    void push_back(ColliderRecord* r) {
        if (count < 2) near[count] = r;
        else far.push_back(r);
        count++;
    }
    void erase(ColliderRecord* r) {
        for (size_t i = 0; i < count; ++i)
            if ((*this)[i] == r) {
                for (size_t j = i; j + 1 < count; ++j) Set(j, (*this)[j + 1]);
                count--;
                if (count >= 2) far.pop_back();
                return;
            }
    }
    void clear() {
        count = 0;
        far.clear();
    }

private:
    void Set(size_t i, ColliderRecord* r) {
        if (i < 2) near[i] = r;
        else far[i - 2] = r;
    }
};

// Fixed-address storage in chunks, so records of one world sit close together in memory.
template <class T>
class RecordPool {
public:
    T* New() {
        if (free_.empty()) {
            chunks_.push_back(std::make_unique<T[]>(kChunk));
            for (size_t i = kChunk; i-- > 0;) free_.push_back(&chunks_.back()[i]);
        }
        T* p = free_.back();
        free_.pop_back();
        *p = T{};
        return p;
    }
    void Delete(T* p) {
        *p = T{};
        free_.push_back(p);
    }

private:
    static constexpr size_t kChunk = 64;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::vector<T*> free_;
};

struct BodyRecord;

// Fields in the order the per-step sync reads them.
struct ColliderRecord {
    Collider2D* collider = nullptr;
    BodyRecord* body = nullptr;  // null while detached (its object is about to be deactivated)
    ColliderParams params;
    bool isTrigger = false;
    int layer = 0;
    int bodyLevel = 0;
    int fixtureCount = 0;
    b2Fixture* fixtures[Collider2D::kMaxShapes] = {};
    // The collider object's chain to the root; levels from `bodyLevel` up compare the scale only
    // (moving the body owner moves the body, not the shape). Unused for a collider on the owner.
    Chain chain;
    ColliderShape shapes[Collider2D::kMaxShapes];  // in body space, as built
    size_t index = 0;                              // position in the world's collider list
};

// Fields in the order the per-step sync reads them.
struct BodyRecord {
    b2Body* body = nullptr;
    Rigidbody2D* rb = nullptr;  // null: the static body of one collider without a Rigidbody2D
    GameObject* owner = nullptr;
    ColliderList colliders;
    Chain chain;       // the owner's chain to the root
    b2Vec2 pos{0, 0};  // pose last synced with the transform
    float angle = 0;   // radians
    // Settings as applied to the body.
    RigidbodyType2D type = RigidbodyType2D::Static;
    bool freezeRotation = false, simulated = true;
    float mass = 1, drag = 0, angularDrag = 0, gravityScale = 1;
    bool moveQueued = false;
    b2Vec2 moveTarget{0, 0};
    b2Vec2 velocityBeforeMove{0, 0};
    size_t index = 0;  // position in the world's body list
};

// Box2D user data: the collider component's id on fixtures, the owner object's id on bodies.
inline uint64_t ColliderIdOf(const b2Fixture* f) { return uint64_t(const_cast<b2Fixture*>(f)->GetUserData().pointer); }
inline uint64_t OwnerIdOf(const b2Body* b) { return uint64_t(const_cast<b2Body*>(b)->GetUserData().pointer); }
// The layer of a fixture. b2Filter's 16-bit masks cannot hold 32 layers, so categoryBits carries
// the layer number itself and the world's contact filter reads the matrix.
inline int LayerOf(const b2Fixture* f) { return int(f->GetFilterData().categoryBits); }

inline int ClampLayer(int layer) { return layer >= 0 && layer < 32 ? layer : 0; }

inline b2BodyType ToB2(RigidbodyType2D t) {
    switch (t) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

inline void CaptureChain(const Transform& t, Chain& out) {
    out.clear();
    for (const Transform* p = &t; p; p = p->parent()) out.push_back({p, p->poseVersion(), p->scaleVersion()});
}

// Whether the chain from t to the root differs from the cached one. Levels from poseLevels up
// compare their parent link and scale only.
inline bool ChainChanged(const Chain& chain, const Transform& t, size_t poseLevels) {
    size_t i = 0;
    for (const Transform* p = &t; p; p = p->parent(), ++i) {
        if (i >= chain.size()) return true;
        const ChainLevel& l = chain[i];
        if (l.t != p || l.scale != p->scaleVersion()) return true;
        if (i < poseLevels && l.pose != p->poseVersion()) return true;
    }
    return i != chain.size();
}

}  // namespace physics_detail
}  // namespace kelvane
