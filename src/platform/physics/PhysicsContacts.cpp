// Contacts of PhysicsWorld: recorded during the Box2D step, sent to the behaviours after it.
#include "platform/core/Engine.h"
#include "platform/physics/PhysicsWorldImpl.h"

namespace kelvane {

using namespace physics_detail;

bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
    return ((matrix[LayerOf(a)] >> LayerOf(b)) & 1u) != 0;
}

void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    uint64_t ia = ColliderIdOf(fa), ib = ColliderIdOf(fb);
    if (ia == ib) return;
    PairKey key = ia < ib ? PairKey{ia, ib} : PairKey{ib, ia};
    PairState& st = pairs[key];
    if (st.touching++ > 0) return;  // another primitive of the same two colliders already touches
    st.trigger = fa->IsSensor() || fb->IsSensor();
    events.push_back({true, st.trigger, ia, ib, OwnerIdOf(fa->GetBody()), OwnerIdOf(fb->GetBody())});
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    uint64_t ia = ColliderIdOf(fa), ib = ColliderIdOf(fb);
    auto it = pairs.find(ia < ib ? PairKey{ia, ib} : PairKey{ib, ia});
    if (it == pairs.end()) return;
    if (--it->second.touching > 0) return;
    events.push_back({false, it->second.trigger, ia, ib, OwnerIdOf(fa->GetBody()), OwnerIdOf(fb->GetBody())});
    pairs.erase(it);
}

void PhysicsWorld::Impl::Dispatch() {
    if (dispatching) return;
    dispatching = true;
    // Handlers may end more contacts (disabling colliders): those join this pass. Nothing begins
    // outside a step, so the list is finite.
    for (size_t i = 0; i < events.size(); ++i) {
        ContactEvent e = events[i];
        Deliver(e);
    }
    events.clear();
    dispatching = false;
}

// Fixture user data holds collider ids, and ids are never reused: a component found by such an
// id is that collider.
static Collider2D* AsCollider(Behaviour* b) { return static_cast<Collider2D*>(b); }

void PhysicsWorld::Impl::Deliver(const ContactEvent& e) {
    if (!e.enter && !e.trigger) return;  // solid contacts report their start only
    Collider2D* a = AsCollider(engine.FindComponent(e.colliderA));
    Collider2D* b = AsCollider(engine.FindComponent(e.colliderB));
    if (!a || !b) return;
    SendTo(a->gameObject(), e.ownerA, *b, e.enter, e.trigger);
    // The first side's handlers may have destroyed b's component at once (never the usual path).
    b = AsCollider(engine.FindComponent(e.colliderB));
    a = AsCollider(engine.FindComponent(e.colliderA));
    if (!a || !b) return;
    SendTo(b->gameObject(), e.ownerB, *a, e.enter, e.trigger);
}

void PhysicsWorld::Impl::SendTo(GameObject& self, uint64_t ownerId, Collider2D& other, bool enter, bool trigger) {
    ObjectId selfId = self.id();
    Notify(self, other, enter, trigger);
    if (ownerId != selfId)
        if (GameObject* owner = engine.FindObject(ownerId)) Notify(*owner, other, enter, trigger);
}

void PhysicsWorld::Impl::Notify(GameObject& g, Collider2D& other, bool enter, bool trigger) {
    if (!g.activeInHierarchy()) return;
    // A hook may add or remove components: walk a copy of the ids, and look every one up again
    // (and the other collider) once a hook has run.
    ObjectId otherId = other.id();
    Collider2D* o = &other;
    size_t start = scratchIds.size();
    for (auto& c : g.components()) scratchIds.push_back(c->id());
    size_t end = scratchIds.size();
    bool hookRan = false;
    for (size_t i = start; i < end; ++i) {
        Behaviour* b = engine.FindComponent(scratchIds[i]);
        if (hookRan && !(o = AsCollider(engine.FindComponent(otherId)))) break;
        if (!b || !b->isActiveAndEnabled()) continue;
        if (!trigger) b->OnCollisionEnter2D(*o);
        else if (enter) b->OnTriggerEnter2D(*o);
        else b->OnTriggerExit2D(*o);
        hookRan = true;
    }
    scratchIds.resize(start);
}

}  // namespace kelvane
