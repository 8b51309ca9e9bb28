/*
 * Gives each test an engine of its own and one shared list of contact events. The builders create
 * objects that carry a ContactLog pointing at that list; stepping the engine makes the physics
 * call the hooks, and a test then counts the entries or looks up their order. Collider fields are
 * set after the component is added, so a test has to step or sync the world before it relies on
 * them.
 */
#pragma once
// Shared set-up of the physics tests: an engine, object builders and a contact log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CapsuleCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"

namespace kelvane::test {

// Records every contact hook as "<hook> <self>:<other>".
struct ContactLog : Behaviour {
    // Nothing is recorded while this is null; the list belongs to whoever sets it.
    std::vector<std::string>* log = nullptr;
    void Add(const char* hook, Collider2D& other) {
        // The object that heard the hook comes first, so one contact gives two different entries,
        // such as "enter hero:tile" and "enter tile:hero".
        if (log) log->push_back(std::string(hook) + " " + gameObject().name() + ":" + other.gameObject().name());
    }
    void OnTriggerEnter2D(Collider2D& other) override { Add("enter", other); }
    void OnTriggerExit2D(Collider2D& other) override { Add("exit", other); }
    void OnCollisionEnter2D(Collider2D& other) override { Add("collide", other); }
};

struct PhysicsFixture : ::testing::Test {
    Engine engine;
    std::vector<std::string> log;

    void SetUp() override { RegisterPhysicsComponents(); }

    PhysicsWorld& world() { return engine.Get<PhysicsWorld>(); }
    int Layer(const char* name) const { return engine.NameToLayer(name); }

    GameObject* Object(const std::string& name, Vector2 pos, const char* layer = "Default",
                       Transform* parent = nullptr) {
        GameObject* g = engine.CreateGameObject(name, parent);
        g->SetLayer(engine.NameToLayer(layer));
        // Set after the parent is given, so pos is a world position for children too.
        g->transform().SetPosition({pos.x, pos.y, 0});
        g->AddComponent<ContactLog>()->log = &log;
        return g;
    }
    // A static trigger tile (no body).
    GameObject* Tile(const std::string& name, Vector2 pos, Vector2 size = {1, 1}, const char* layer = "Ground") {
        GameObject* g = Object(name, pos, layer);
        auto* c = g->AddComponent<BoxCollider2D>();
        c->size = size;
        c->isTrigger = true;
        return g;
    }
    // A dynamic body with a solid circle.
    GameObject* Mover(const std::string& name, Vector2 pos, Vector2 velocity = {}, const char* layer = "Player",
                      float radius = 0.25f) {
        GameObject* g = Object(name, pos, layer);
        auto* rb = g->AddComponent<Rigidbody2D>();
        // Keeps contacts from turning the body, so its motion stays a plain shift.
        rb->freezeRotation = true;
        g->AddComponent<CircleCollider2D>()->radius = radius;
        rb->SetVelocity(velocity);
        return g;
    }

    void Steps(int n) {
        // Each call advances one fixed step, so 50 of them make one second.
        for (int i = 0; i < n; ++i) engine.Step(Time::kFixedDeltaTime);
    }
    size_t Count(const std::string& entry) const { return size_t(std::count(log.begin(), log.end(), entry)); }
    int IndexOf(const std::string& entry) const {
        auto it = std::find(log.begin(), log.end(), entry);
        // The place in the list tells which event came first; -1 means that it did not happen.
        return it == log.end() ? -1 : int(it - log.begin());
    }
};

}  // namespace kelvane::test
