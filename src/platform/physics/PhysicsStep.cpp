// The fixed step of PhysicsWorld: pushing moved transforms and changed settings into Box2D,
// stepping, and writing the bodies' poses back.
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/physics/Box2DOverrides.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane {

using namespace physics_detail;

namespace {
// Compares exactly, so a difference of mere rounding counts as a change and the fixtures are
// reshaped.
bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.circle == b.circle && a.center == b.center && a.radius == b.radius && a.halfSize == b.halfSize &&
           a.angle == b.angle;
}

}  // namespace

// ---- the fixed step -------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() { impl_->SyncAll(); }

// The order matters: transforms reach the bodies before queued moves are turned into velocities
// from the body positions, and the new poses are written back before the contact handlers run, so
// the handlers see the transforms of this step.
void PhysicsWorld::FixedStep() {
    impl_->SyncAll();
    impl_->PrepareMoves();
    {
        physics_detail::EngineStepScope fast;
        // 8 velocity and 3 position iterations of the Box2D solver.
        impl_->world.Step(engine_.time().fixedDeltaTime, 8, 3);
    }
    impl_->WriteBack();
    impl_->Dispatch();
}

void PhysicsWorld::Impl::SyncAll() {
    // Reattaching can create and destroy bodies, which reorders the body list, so it waits until
    // the loop over that list is done.
    std::vector<ColliderRecord*> reattach;
    const size_t n = bodies.size();
    for (size_t i = 0; i < n; ++i) {
        BodyRecord& b = *bodies[i];
        if (b.rb) SyncSettings(b);
        const Transform& t = b.owner->transform();
        // SIZE_MAX makes every level compare its pose too, so moving any ancestor counts as moving
        // the body.
        bool moved = ChainChanged(b.chain, t, SIZE_MAX);
        if (moved) {
            Vector3 p = t.position();
            b2Vec2 np(p.x, p.y);
            float na = t.eulerAngles().z * Mathf::Deg2Rad;
            if (!np.IsValid() || !std::isfinite(na)) {
                np = b.body->GetPosition();  // a broken transform never reaches Box2D
                na = b.body->GetAngle();
            }
            // Setting a transform makes Box2D refresh the bounds of all fixtures, so an unchanged
            // pose, as after a change in z only, is not pushed.
            if (!(np == b.body->GetPosition()) || na != b.body->GetAngle()) b.body->SetTransform(np, na);
            b.pos = np;
            b.angle = na;
            CaptureChain(t, b.chain);
        }
        for (size_t j = 0; j < b.colliders.size(); ++j)
            if (!SyncCollider(*b.colliders[j], moved)) reattach.push_back(b.colliders[j]);
    }
    // Colliders whose nearest body changed (reparented) start over on their new body.
    for (ColliderRecord* r : reattach) {
        Detach(r);
        Attach(r);
    }
}

// Turns each queued move into the velocity that covers the distance in one step: 0.1 units with a
// step of 0.02 s gives 5 units per second. WriteBack then restores the earlier velocity.
void PhysicsWorld::Impl::PrepareMoves() {
    float dt = engine.time().fixedDeltaTime;
    for (BodyRecord* bp : bodies) {
        BodyRecord& b = *bp;
        if (!b.moveQueued) continue;
        // The step would not carry these bodies to the target, so they jump there. The flag is
        // cleared here because WriteBack skips static and unsimulated bodies.
        if (b.type == RigidbodyType2D::Static || !b.simulated || dt <= 0) {
            b.body->SetTransform(b.moveTarget, b.body->GetAngle());
            b.moveQueued = false;
            continue;
        }
        // velocityBeforeMove was kept when the move was queued (and by SetVelocity since).
        b2Vec2 d = b.moveTarget - b.body->GetPosition();
        // Both sides are squared, so 0.98 puts the limit at about 99% of the longest translation
        // Box2D allows in a step.
        if (d.LengthSquared() > 0.98f * b2_maxTranslationSquared) {
            // Farther than a step may sweep: jump there.
            b.body->SetTransform(b.moveTarget, b.body->GetAngle());
            // moveQueued stays set, so WriteBack still restores the velocity from before the move.
            b.body->SetLinearVelocity(b2Vec2(0, 0));
            continue;
        }
        b.body->SetLinearVelocity((1.0f / dt) * d);
    }
}

// Compares the component's fields with the values last applied and pushes only the differences, so
// scripts can write the fields directly.
void PhysicsWorld::Impl::SyncSettings(BodyRecord& b) {
    Rigidbody2D& rb = *b.rb;
    bool massDirty = false;
    if (rb.bodyType != b.type) {
        b.type = rb.bodyType;
        b.body->SetType(ToB2(b.type));
        massDirty = true;
    }
    if (rb.freezeRotation != b.freezeRotation) {
        b.freezeRotation = rb.freezeRotation;
        b.body->SetFixedRotation(b.freezeRotation);
        massDirty = true;
    }
    if (rb.drag != b.drag) b.body->SetLinearDamping(b.drag = rb.drag);
    if (rb.angularDrag != b.angularDrag) b.body->SetAngularDamping(b.angularDrag = rb.angularDrag);
    if (rb.gravityScale != b.gravityScale) b.body->SetGravityScale(b.gravityScale = rb.gravityScale);
    if (rb.mass != b.mass) {
        b.mass = rb.mass;
        massDirty = true;
    }
    if (rb.simulated != b.simulated) b.body->SetEnabled(b.simulated = rb.simulated);
    // SetType and SetFixedRotation make Box2D recompute the mass from the fixtures, so the mass of
    // the component is put back once, after all settings.
    if (massDirty) ApplyMass(b);
}

// Returns false when the collider must move to another body.
bool PhysicsWorld::Impl::SyncCollider(ColliderRecord& r, bool ownerMoved) {
    Collider2D& c = *r.collider;
    GameObject& g = c.gameObject();
    bool onOwner = &g == r.body->owner;
    // A collider on the owner shares the owner's result. Below it, only the levels under the owner
    // compare poses, since moving the owner carries the shape along.
    bool chainMoved = onOwner ? ownerMoved : ChainChanged(r.chain, g.transform(), size_t(r.bodyLevel));
    if (chainMoved && (!r.body->rb || !onOwner)) {
        // Reparented under another body (or out from under this one)?
        BodyRecord* nearest = NearestBody(g);
        // A static body made for one collider has no Rigidbody2D, so for it the expected answer is
        // null, and finding any body means a move.
        if (nearest != (r.body->rb ? r.body : nullptr)) return false;
    }
    ColliderParams p = c.Params();
    if (chainMoved || !(p == r.params)) {
        r.params = p;
        if (!onOwner) CaptureChain(g.transform(), r.chain);
        ColliderShape shapes[Collider2D::kMaxShapes];
        int n = ComputeShapes(r, shapes);
        bool same = n == r.fixtureCount;
        for (int i = 0; same && i < n; ++i) same = SameShape(shapes[i], r.shapes[i]);
        // A static collider that merely moved has the same shape in body space, so its fixtures
        // are left alone.
        if (!same) ReplaceShapes(&r, shapes, n);
    }
    if (c.isTrigger != r.isTrigger) {
        r.isTrigger = c.isTrigger;
        for (int i = 0; i < r.fixtureCount; ++i) r.fixtures[i]->SetSensor(r.isTrigger);
    }
    int layer = ClampLayer(g.layer());
    if (layer != r.layer) {
        r.layer = layer;
        for (int i = 0; i < r.fixtureCount; ++i) {
            // Only categoryBits changes, as it carries the layer number. SetFilterData also makes
            // Box2D filter the fixture's existing contacts again.
            b2Filter f = r.fixtures[i]->GetFilterData();
            f.categoryBits = uint16_t(layer);
            r.fixtures[i]->SetFilterData(f);
        }
    }
    return true;
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodyRecord* bp : bodies) {
        BodyRecord& b = *bp;
        if (!b.rb || b.type == RigidbodyType2D::Static || !b.simulated) continue;
        if (b.moveQueued) {
            b.body->SetLinearVelocity(b.velocityBeforeMove);
            b.moveQueued = false;
        }
        b2Vec2 p = b.body->GetPosition();
        float a = b.body->GetAngle();
        // The pose equals the one last synced, so the transform is not touched and its change
        // counters stay put.
        if (p == b.pos && a == b.angle) continue;
        Transform& t = b.owner->transform();
        // Box2D knows only x, y and the angle about z; the depth and the other two angles are kept
        // from the transform.
        t.SetPosition({p.x, p.y, t.position().z});
        if (a != b.angle) {
            Vector3 e = t.eulerAngles();
            t.SetEulerAngles({e.x, e.y, a * Mathf::Rad2Deg});
        }
        b.pos = p;
        b.angle = a;
        // Records the counter after this write, or the next SyncAll would take it for a move made
        // by a script.
        b.chain[0].pose = t.poseVersion();
    }
}

}  // namespace kelvane
