/*
 * Keeps a Box2D world in line with the physics components: a registered collider or rigidbody gets
 * a pooled record that links it to its fixtures or body. A collider attaches to the nearest
 * registered Rigidbody2D on its object or an ancestor, and gets a static body of its own when
 * there is none. Adding or removing a rigidbody therefore moves colliders between bodies. Shapes
 * are computed in the frame of the body's owner, and the mass is applied again once fixtures are
 * built or reshaped, since Box2D derives it from them. A symmetric matrix decides which layers
 * collide.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

using namespace physics_detail;

namespace {

constexpr float kMinExtent = 0.001f;  // smallest half size or radius given to Box2D
constexpr float kFriction = 0.4f;

b2Vec2 ToB2(Vector2 v) { return {v.x, v.y}; }

// Counts the steps up from an object to its ancestor: 0 for the object itself, 2 for a grandchild.
// The result becomes bodyLevel, where ChainChanged stops comparing poses.
int LevelsBetween(const GameObject& from, const GameObject* ancestor) {
    int n = 0;
    for (const Transform* p = &from.transform(); p && &p->gameObject() != ancestor; p = p->parent()) n++;
    return n;
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The shape passed in must be of the kind s.circle names, since the casts are unchecked. The angle
// of a box is in degrees here and in radians in Box2D.
void WriteShape(const ColliderShape& s, b2Shape* shape) {
    if (s.circle) {
        auto* c = static_cast<b2CircleShape*>(shape);
        c->m_p = ToB2(s.center);
        c->m_radius = s.radius;
    } else {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(s.halfSize.x, s.halfSize.y, ToB2(s.center),
                                                      s.angle * Mathf::Deg2Rad);
    }
}

}  // namespace

// ---- world ----------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& w) : self(w), engine(w.engine()), world(b2Vec2(0, 0)) {
    // One row per layer and one bit per other layer: at first every layer collides with every
    // other and with itself.
    for (uint32_t& m : matrix) m = 0xFFFFFFFFu;
    world.SetContactListener(this);
    world.SetContactFilter(this);
    // Every body stays awake: a sleeping body would stop reporting contacts with static colliders
    // that move or change.
    world.SetAllowSleeping(false);
}

// The records go away with the world while components may live on, so their record_ pointers are
// cleared; a later RemoveCollider or RemoveBody then returns at once.
PhysicsWorld::Impl::~Impl() {
    // The b2World frees its bodies without calling back; detach the components first.
    for (auto& r : colliders) r->collider->record_ = nullptr;
    for (auto& b : bodies)
        if (b->rb) b->rb->record_ = nullptr;
    world.SetContactListener(nullptr);
}

// Reads the "ignore" array of the layer configuration, whose entries are pairs of layer names or
// numbers: [3, 5] stops layers 3 and 5 from colliding. Entries that are not pairs are skipped.
PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {
    const nlohmann::json& cfg = engine.layerConfig();
    auto ignore = cfg.is_object() ? cfg.find("ignore") : cfg.end();
    if (!cfg.is_object() || ignore == cfg.end() || !ignore->is_array()) return;
    auto layerOf = [&](const nlohmann::json& j) {
        if (j.is_string()) return engine.NameToLayer(j.get<std::string>());
        if (j.is_number_integer()) return j.get<int>();
        // An unusable entry becomes -1, which IgnoreLayerCollision rejects as out of range.
        return -1;
    };
    for (const auto& pair : *ignore)
        if (pair.is_array() && pair.size() == 2) IgnoreLayerCollision(layerOf(pair[0]), layerOf(pair[1]), true);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    uint32_t* m = impl_->matrix;
    if (ignore) {
        // Both rows are changed because ShouldCollide reads only the row of the first fixture, and
        // Box2D may pass the two in either order.
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // Existing pairs are filtered again at the next step.
    for (auto& r : impl_->colliders)
        if (r->layer == a || r->layer == b)
            for (int i = 0; i < r->fixtureCount; ++i) r->fixtures[i]->Refilter();
}

// A layer outside 0 to 31 reports false, meaning not ignored, while GetLayerCollisionMask gives it
// an empty mask.
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
    return ((impl_->matrix[a] >> b) & 1u) == 0;
}

int PhysicsWorld::GetLayerCollisionMask(int layer) const {
    return layer >= 0 && layer < 32 ? int(impl_->matrix[layer]) : 0;
}

int PhysicsWorld::bodyCount() const { return int(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return int(impl_->colliders.size()); }
// Counts pairs of colliders, not of fixtures: two colliders touching through several primitives
// are one pair.
int PhysicsWorld::touchingPairCount() const { return int(impl_->pairs.size()); }

// ---- bodies and colliders -------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::CreateBody(GameObject& owner, Rigidbody2D* rb) {
    // The body starts from the owner's pose and the settings of rb, or as a static body when rb is
    // null. The record keeps copies of both, so the next SyncAll pushes only what changes
    // afterwards.
    BodyRecord* rec = bodyPool.New();
    const Transform& t = owner.transform();
    Vector3 p = t.position();
    b2BodyDef def;
    // A coordinate that is not finite starts at 0, as Box2D requires valid positions.
    def.position.Set(Finite(p.x, 0), Finite(p.y, 0));
    def.angle = Finite(t.eulerAngles().z * Mathf::Deg2Rad, 0);
    def.userData.pointer = uintptr_t(owner.id());
    if (rb) {
        def.type = ToB2(rb->bodyType);
        // RemoveBody stores the last velocities in these fields, so a body that is disabled and
        // enabled again goes on at the same speed.
        def.linearVelocity = ToB2(rb->pendingVelocity_);
        def.angularVelocity = rb->pendingAngularVelocity_ * Mathf::Deg2Rad;
        def.linearDamping = rb->drag;
        def.angularDamping = rb->angularDrag;
        def.fixedRotation = rb->freezeRotation;
        def.enabled = rb->simulated;
        def.gravityScale = rb->gravityScale;
        rec->type = rb->bodyType;
        rec->freezeRotation = rb->freezeRotation;
        rec->simulated = rb->simulated;
        rec->mass = rb->mass;
        rec->drag = rb->drag;
        rec->angularDrag = rb->angularDrag;
        rec->gravityScale = rb->gravityScale;
    } else {
        def.type = b2_staticBody;
    }
    rec->body = world.CreateBody(&def);
    rec->rb = rb;
    rec->owner = &owner;
    rec->pos = def.position;
    rec->angle = def.angle;
    CaptureChain(t, rec->chain);
    rec->index = bodies.size();
    bodies.push_back(rec);
    return rec;
}

void PhysicsWorld::Impl::DestroyBody(BodyRecord* b) {
    // This comes before the record is released because EndContact still reads the ids held by the
    // fixtures and their bodies.
    world.DestroyBody(b->body);  // ends its contacts (exit events)
    size_t i = b->index;
    // The last body takes the freed place, which avoids shifting the list, and its index must
    // follow: removing index 1 of 4 moves body 3 to 1. The order of bodies is therefore not
    // stable.
    if (i != bodies.size() - 1) {
        std::swap(bodies[i], bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    bodyPool.Delete(b);
}

// Starts at g itself and goes up to the root. A Rigidbody2D without a record is passed over, so a
// body being removed is not found once its record_ is null. Returns null when no body applies.
BodyRecord* PhysicsWorld::Impl::NearestBody(GameObject& g) const {
    for (Transform* t = &g.transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->record_) return rb->record_;
    return nullptr;
}

// Expects a record without body or fixtures. The body is set before BuildFixtures, which creates
// the fixtures on it and needs its owner to place the shapes.
void PhysicsWorld::Impl::Attach(ColliderRecord* r) {
    GameObject& g = r->collider->gameObject();
    BodyRecord* b = NearestBody(g);
    if (!b) b = CreateBody(g, nullptr);
    r->body = b;
    r->bodyLevel = LevelsBetween(g, b->owner);
    b->colliders.push_back(r);
    BuildFixtures(r);
    ApplyMass(*b);
}

// Does nothing for a record that has no body. The fixtures go first, while r->body still leads to
// the b2Body that holds them.
void PhysicsWorld::Impl::Detach(ColliderRecord* r) {
    BodyRecord* b = r->body;
    if (!b) return;
    DestroyFixtures(r);
    r->body = nullptr;
    b->colliders.erase(r);
    if (!b->rb) DestroyBody(b);  // the collider's own static body
    else ApplyMass(*b);
}

// Fills out with shapes in body space and returns their number, at most kMaxShapes. Positions and
// angles come from world poses, while the scale of the collider's whole chain is already built
// into the shapes.
int PhysicsWorld::Impl::ComputeShapes(const ColliderRecord& r, ColliderShape* out) const {
    const Collider2D& c = *r.collider;
    const Transform& t = c.transform();
    Vector3 s = t.lossyScale();
    int n = std::clamp(c.BuildShapes({s.x, s.y}, out), 0, Collider2D::kMaxShapes);
    const GameObject* owner = r.body ? r.body->owner : nullptr;
    if (owner && owner != &c.gameObject()) {
        // A collider below its body owner: place it in the owner's frame.
        const Transform& o = owner->transform();
        Vector3 wp = t.position(), op = o.position();
        float oa = o.eulerAngles().z;
        float ra = t.eulerAngles().z - oa;
        // Turning the world offset back by the owner's angle gives the offset in its frame: for an
        // owner at (1, 0) turned 90 degrees and a collider at (1, 2), the offset (0, 2) becomes
        // (2, 0).
        Vector2 rel = Mathf::Rotate(wp.xy() - op.xy(), -oa);
        for (int i = 0; i < n; ++i) {
            out[i].center = rel + Mathf::Rotate(out[i].center, ra);
            out[i].angle += ra;
        }
    }
    // Box2D cannot work with degenerate shapes: non-finite values become 0, and a zero or negative
    // radius or half size is raised to kMinExtent.
    for (int i = 0; i < n; ++i) {
        ColliderShape& x = out[i];
        x.center = {Finite(x.center.x, 0), Finite(x.center.y, 0)};
        x.radius = std::max(Finite(x.radius, 0), kMinExtent);
        x.halfSize = {std::max(Finite(x.halfSize.x, 0), kMinExtent), std::max(Finite(x.halfSize.y, 0), kMinExtent)};
        x.angle = Finite(x.angle, 0);
    }
    return n;
}

// Also stores the params, trigger flag, layer and chain it built from, so SyncCollider finds
// nothing to do until one of them changes.
void PhysicsWorld::Impl::BuildFixtures(ColliderRecord* r) {
    Collider2D& c = *r->collider;
    GameObject& g = c.gameObject();
    r->params = c.Params();
    r->isTrigger = c.isTrigger;
    r->layer = ClampLayer(g.layer());
    CaptureChain(g.transform(), r->chain);
    int n = ComputeShapes(*r, r->shapes);
    for (int i = 0; i < n; ++i) {
        // Both shapes can live on the stack, since CreateFixture makes its own copy of the shape.
        b2CircleShape circle;
        b2PolygonShape box;
        b2Shape* shape = r->shapes[i].circle ? static_cast<b2Shape*>(&circle) : static_cast<b2Shape*>(&box);
        WriteShape(r->shapes[i], shape);
        b2FixtureDef fd;
        fd.shape = shape;
        fd.density = 1;  // only shapes the inertia: the body's mass is set from Rigidbody2D.mass
        fd.friction = kFriction;
        fd.isSensor = r->isTrigger;
        fd.filter.categoryBits = uint16_t(r->layer);
        // The mask plays no part in filtering, because ShouldCollide replaces Box2D's default test
        // and reads the layer matrix.
        fd.filter.maskBits = 0xFFFF;
        // ColliderIdOf reads this id back, which is how contacts and queries get from a fixture to
        // its collider.
        fd.userData.pointer = uintptr_t(c.id());
        r->fixtures[i] = r->body->body->CreateFixture(&fd);
    }
    r->fixtureCount = n;
}

void PhysicsWorld::Impl::DestroyFixtures(ColliderRecord* r) {
    for (int i = 0; i < r->fixtureCount; ++i) r->body->body->DestroyFixture(r->fixtures[i]);  // exits
    r->fixtureCount = 0;
}

// Reshapes the fixtures in place, so the contacts in progress go on without an exit and enter.
void PhysicsWorld::Impl::ReplaceShapes(ColliderRecord* r, const ColliderShape* shapes, int n) {
    // WriteShape casts to the kind of the new shape, so a box cannot be written into a circle's
    // fixture. A change of kind or count rebuilds the fixtures instead, which ends their contacts.
    bool sameKinds = n == r->fixtureCount;
    for (int i = 0; sameKinds && i < n; ++i) sameKinds = shapes[i].circle == r->shapes[i].circle;
    if (!sameKinds) {
        DestroyFixtures(r);
        BuildFixtures(r);
        ApplyMass(*r->body);
        return;
    }
    for (int i = 0; i < n; ++i) {
        r->shapes[i] = shapes[i];
        WriteShape(shapes[i], r->fixtures[i]->GetShape());
    }
    // Moving the body onto itself refreshes the broad-phase bounds of its fixtures.
    b2Body* body = r->body->body;
    body->SetTransform(body->GetPosition(), body->GetAngle());
    // The inertia depends on the shapes, so it has to be worked out again even when the mass is
    // unchanged.
    ApplyMass(*r->body);
}

// Lets Box2D work out mass, centre and inertia from the fixtures, then scales the inertia to the
// wanted mass: fixtures of mass 4 and inertia 2 with a wanted mass of 1 give 0.5. Only dynamic
// bodies with a Rigidbody2D need this.
void PhysicsWorld::Impl::ApplyMass(BodyRecord& b) {
    if (!b.rb || b.body->GetType() != b2_dynamicBody) return;
    b.body->ResetMassData();
    b2MassData md;
    b.body->GetMassData(&md);
    // A mass that is NaN, infinite or too small, including 0 and negative values, becomes 0.0001,
    // so a dynamic body keeps a positive mass.
    float m = b.rb->mass > 1e-4f && std::isfinite(b.rb->mass) ? b.rb->mass : 1e-4f;
    // Without mass from fixtures there is no ratio to scale by, so the body gets its mass at the
    // origin and no inertia.
    if (md.mass > 0) {
        md.I *= m / md.mass;
    } else {
        md.center.SetZero();
        md.I = 0;
    }
    md.mass = m;
    b.body->SetMassData(&md);
}

// A collider that already has a record is left alone, so adding it twice does not duplicate its
// fixtures.
void PhysicsWorld::AddCollider(Collider2D& c) {
    if (c.record_) return;
    ColliderRecord* rec = impl_->colliderPool.New();
    rec->collider = &c;
    rec->index = impl_->colliders.size();
    impl_->colliders.push_back(rec);
    c.record_ = rec;
    impl_->Attach(rec);
}

void PhysicsWorld::RemoveCollider(Collider2D& c) {
    ColliderRecord* r = c.record_;
    if (!r) return;
    impl_->Detach(r);
    c.record_ = nullptr;
    auto& list = impl_->colliders;
    size_t i = r->index;
    // The last record fills the gap as in DestroyBody, and its index is corrected to match.
    if (i != list.size() - 1) {
        std::swap(list[i], list.back());
        list[i]->index = i;
    }
    list.pop_back();
    impl_->colliderPool.Delete(r);
}

void PhysicsWorld::AddBody(Rigidbody2D& rb) {
    if (rb.record_) return;
    BodyRecord* b = impl_->CreateBody(rb.gameObject(), &rb);
    // Set before the walk, since NearestBody accepts only rigidbodies that have a record.
    rb.record_ = b;
    // Colliders below this body that were static or belonged to a body further up move over.
    std::vector<GameObject*> stack{&rb.gameObject()};
    // Walks the whole subtree. A collider under a nearer body further down keeps it, because
    // NearestBody then returns that one instead of b.
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        for (auto& comp : g->components())
            if (auto* c = dynamic_cast<Collider2D*>(comp.get());
                c && c->record_ && c->record_->body != b && impl_->NearestBody(*g) == b) {
                impl_->Detach(c->record_);
                impl_->Attach(c->record_);
            }
        for (Transform* child : g->transform().children()) stack.push_back(&child->gameObject());
    }
    // Needed when no collider moved over, as no Attach has applied the mass in that case.
    impl_->ApplyMass(*b);
}

void PhysicsWorld::RemoveBody(Rigidbody2D& rb) {
    BodyRecord* b = rb.record_;
    if (!b) return;
    rb.pendingVelocity_ = {b->body->GetLinearVelocity().x, b->body->GetLinearVelocity().y};
    rb.pendingAngularVelocity_ = b->body->GetAngularVelocity() * Mathf::Rad2Deg;
    // Cleared before the colliders are attached again, or NearestBody would hand them the body
    // about to be destroyed.
    rb.record_ = nullptr;
    // When the object is being deactivated its colliders leave too; otherwise they fall back to
    // a body further up, or become static.
    bool subtreeLeaving = !rb.gameObject().activeInHierarchy();
    // A copy, because the body's own list is cleared and its record goes back to the pool before
    // the colliders are attached again.
    std::vector<ColliderRecord*> cols;
    for (size_t i = 0; i < b->colliders.size(); ++i) cols.push_back(b->colliders[i]);
    for (ColliderRecord* r : cols) {
        impl_->DestroyFixtures(r);
        // With no body set, a later RemoveCollider passes through Detach without effect and just
        // drops the record.
        r->body = nullptr;
    }
    b->colliders.clear();
    impl_->DestroyBody(b);
    if (!subtreeLeaving)
        for (ColliderRecord* r : cols) impl_->Attach(r);
}

void PhysicsWorld::ObjectDestroyed(GameObject& g) {
    // The components left the world in OnDisable; this only catches what slipped past it.
    for (auto& comp : g.components()) {
        // Either call clears the component's record_, so a component that has already left is
        // skipped.
        if (auto* c = dynamic_cast<Collider2D*>(comp.get()); c && c->record_) RemoveCollider(*c);
        else if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->record_) RemoveBody(*rb);
    }
}

}  // namespace kelvane
