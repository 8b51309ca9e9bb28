// One frame of a stage-sized world next to the bare Box2D step of the same bodies.
//
// The stage: 300 static trigger tiles (a 20 x 15 grid on the "Ground" layer), 60 characters
// (dynamic bodies with a solid circle on "Player") walking across them and bouncing off the
// stage edge, 1,000 behaviours with FixedUpdate and Update, 200 running tweens and 200 timed
// routines. A frame is Engine::Step(0.02 s): exactly one physics step, so the engine's frame is
// compared with one b2World::Step of an identical world (same bodies, shapes, contact filter,
// sleeping off, velocities set every step by the same rule).
//
//   BM_BareBox2DStep      the bare step
//   BM_EngineFrame        the whole engine frame
//   BM_FrameVsBareStep    both, alternately, with the ratio as a counter (target: at most 1.5)
//   BM_FrameVsBareStepWithEngineShortcuts
//                         the same, with the bare step also given the engine's replacements of
//                         Box2D's timers and trigger test (Box2DOverrides), so that the ratio is
//                         the engine's own cost over the same Box2D work
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/physics/Box2DOverrides.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/tween/TweenManager.h"

using namespace kelvane;

namespace {

constexpr int kGridW = 20, kGridH = 15;  // 300 tiles of 1 x 1
constexpr int kMovers = 60;
constexpr int kBehaviours = 1000;
constexpr int kTweens = 200;
constexpr int kRoutines = 200;
constexpr float kStep = Time::kFixedDeltaTime;
constexpr float kSpeed = 250;  // velocity = direction x fixed step x speed = 5 units per second
constexpr float kHalfW = kGridW * 0.5f, kHalfH = kGridH * 0.5f;
constexpr float kRadius = 0.3f;

Vector2 TilePos(int i) { return {float(i % kGridW) - kHalfW + 0.5f, float(i / kGridW) - kHalfH + 0.5f}; }
Vector2 MoverStart(int i) { return {-kHalfW + 1 + float(i % 10) * 1.8f, -kHalfH + 1 + float(i / 10) * 2.2f}; }
Vector2 MoverDir(int i) {
    float a = float(i) * 2.399963f;  // golden angle: spread headings
    return {std::cos(a), std::sin(a)};
}
// Turns the heading back when the position is past the stage edge.
void Bounce(Vector2 p, Vector2& dir) {
    if ((p.x < -kHalfW && dir.x < 0) || (p.x > kHalfW && dir.x > 0)) dir.x = -dir.x;
    if ((p.y < -kHalfH && dir.y < 0) || (p.y > kHalfH && dir.y > 0)) dir.y = -dir.y;
}

// ---- the engine world -------------------------------------------------------------------------

struct Walker : Behaviour {
    Vector2 dir;
    Rigidbody2D* rb = nullptr;
    void Start() override { rb = GetComponent<Rigidbody2D>(); }
    void FixedUpdate() override {
        Bounce(transform().position().xy(), dir);
        rb->SetVelocity(dir * (engine().time().fixedDeltaTime * kSpeed));
    }
};

struct TileCounter : Behaviour {
    int enters = 0;
    void OnTriggerEnter2D(Collider2D&) override { enters++; }
};

struct Ticker : Behaviour {
    int fixedTicks = 0;
    float elapsed = 0;
    void FixedUpdate() override { fixedTicks++; }
    void Update() override { elapsed += engine().time().deltaTime; }
    Routine Blink(bool everyFrame) {
        for (;;) {
            if (everyFrame) co_await NextFrame();
            else co_await Wait(0.25);
            fixedTicks++;
        }
    }
};

struct EngineStage {
    Engine engine;
    EngineStage() {
        RegisterPhysicsComponents();
        int ground = engine.NameToLayer("Ground"), player = engine.NameToLayer("Player");
        GameObject* grounds = engine.CreateGameObject("Grounds");
        for (int i = 0; i < kGridW * kGridH; ++i) {
            GameObject* t = engine.CreateGameObject("Ground", &grounds->transform());
            t->SetLayer(ground);
            t->transform().SetPosition(Vector3(TilePos(i)));
            t->AddComponent<BoxCollider2D>()->isTrigger = true;
            t->AddComponent<TileCounter>();
        }
        for (int i = 0; i < kMovers; ++i) {
            GameObject* m = engine.CreateGameObject("Player");
            m->SetLayer(player);
            m->transform().SetPosition(Vector3(MoverStart(i)));
            auto* rb = m->AddComponent<Rigidbody2D>();
            rb->freezeRotation = true;
            m->AddComponent<CircleCollider2D>()->radius = kRadius;
            m->AddComponent<Walker>()->dir = MoverDir(i);
        }
        TweenManager& tweens = engine.Get<TweenManager>();
        for (int i = 0; i < kBehaviours; ++i) {
            GameObject* g = engine.CreateGameObject("Ticker");
            auto* t = g->AddComponent<Ticker>();
            if (i < kRoutines) t->StartRoutine("Blink", t->Blink(i % 2 == 0));
            if (i < kTweens)
                tweens
                    .ToTransform(g->transform(), TransformProperty::Scale, {1.2f, 1.2f, 1}, 0.5f + 0.01f * float(i % 7))
                    .SetLoops(-1, LoopType::Yoyo);
        }
        engine.Step(kStep);  // first frame: Starts, first contacts
    }
    void Frame() { engine.Step(kStep); }
};

// ---- the bare Box2D world ---------------------------------------------------------------------

struct BareFilter : b2ContactFilter {
    uint32_t matrix[32];
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return (matrix[a->GetFilterData().categoryBits] >> b->GetFilterData().categoryBits) & 1u;
    }
};

struct BareListener : b2ContactListener {
    int begins = 0, ends = 0;
    void BeginContact(b2Contact*) override { begins++; }
    void EndContact(b2Contact*) override { ends++; }
};

struct BareStage {
    b2World world{b2Vec2(0, 0)};
    BareFilter filter;
    BareListener listener;
    std::vector<b2Body*> movers;
    std::vector<Vector2> dirs;
    BareStage() {
        // The same matrix the engine world loaded from data/layers.json.
        Engine layers;
        PhysicsWorld& pw = layers.Get<PhysicsWorld>();
        for (int l = 0; l < 32; ++l) filter.matrix[l] = uint32_t(pw.GetLayerCollisionMask(l));
        uint16_t ground = uint16_t(layers.NameToLayer("Ground")), player = uint16_t(layers.NameToLayer("Player"));
        world.SetContactFilter(&filter);
        world.SetContactListener(&listener);
        world.SetAllowSleeping(false);
        for (int i = 0; i < kGridW * kGridH; ++i) {
            b2BodyDef bd;
            Vector2 p = TilePos(i);
            bd.position.Set(p.x, p.y);
            b2Body* b = world.CreateBody(&bd);
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.isSensor = true;
            fd.density = 1;
            fd.friction = 0.4f;
            fd.filter.categoryBits = ground;
            b->CreateFixture(&fd);
        }
        for (int i = 0; i < kMovers; ++i) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.fixedRotation = true;
            Vector2 p = MoverStart(i);
            bd.position.Set(p.x, p.y);
            b2Body* b = world.CreateBody(&bd);
            b2CircleShape c;
            c.m_radius = kRadius;
            b2FixtureDef fd;
            fd.shape = &c;
            fd.density = 1;
            fd.friction = 0.4f;
            fd.filter.categoryBits = player;
            b->CreateFixture(&fd);
            b2MassData md;
            b->GetMassData(&md);
            md.I *= 1 / md.mass;
            md.mass = 1;
            b->SetMassData(&md);
            movers.push_back(b);
            dirs.push_back(MoverDir(i));
        }
        Step();
    }
    void Step() {
        for (size_t i = 0; i < movers.size(); ++i) {
            b2Vec2 p = movers[i]->GetPosition();
            Bounce({p.x, p.y}, dirs[i]);
            Vector2 v = dirs[i] * (kStep * kSpeed);
            movers[i]->SetLinearVelocity(b2Vec2(v.x, v.y));
        }
        world.Step(kStep, 8, 3);
    }
};

void BM_BareBox2DStep(benchmark::State& state) {
    BareStage stage;
    for (auto _ : state) stage.Step();
    state.counters["begins/step"] = benchmark::Counter(stage.listener.begins, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond);

void BM_EngineFrame(benchmark::State& state) {
    EngineStage stage;
    for (auto _ : state) stage.Frame();
    state.counters["pairs"] = stage.engine.Get<PhysicsWorld>().touchingPairCount();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// Both worlds in one loop, so that the ratio compares the same machine state.
void FrameVsBareStep(benchmark::State& state, bool bareWithShortcuts) {
    EngineStage engineStage;
    BareStage bareStage;
    using Clock = std::chrono::steady_clock;
    double engineNs = 0, bareNs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        engineStage.Frame();
        auto t1 = Clock::now();
        if (bareWithShortcuts) {
            physics_detail::EngineStepScope shortcuts;
            bareStage.Step();
        } else {
            bareStage.Step();
        }
        auto t2 = Clock::now();
        engineNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    double n = double(state.iterations());
    state.counters["frame_us"] = engineNs / n / 1000;
    state.counters["bare_step_us"] = bareNs / n / 1000;
    state.counters["ratio"] = bareNs > 0 ? engineNs / bareNs : 0;
}

void BM_FrameVsBareStep(benchmark::State& state) { FrameVsBareStep(state, false); }
BENCHMARK(BM_FrameVsBareStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FrameVsBareStepWithEngineShortcuts(benchmark::State& state) { FrameVsBareStep(state, true); }
BENCHMARK(BM_FrameVsBareStepWithEngineShortcuts)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
