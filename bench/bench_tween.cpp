// Cost of one tween update with 200 running tweens, and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Engine.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/TweenShortcuts.h"

namespace {
// Counts the calls to the replaced operator new below. Relaxed ordering is enough because the
// benchmarks only subtract two readings of the total and order no other memory by it.
std::atomic<long long> gAllocs{0};
}
// Replaces the global operator for the whole binary, so allocations made inside the engine and the
// standard containers are counted too. A request for 0 bytes becomes 1, since malloc(0) may return
// null, which would be taken here for exhausted memory.
void* operator new(size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Must be replaced together with operator new: the blocks come from malloc and so have to go back
// through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace kelvane;

namespace {

// Advances the clock by a fixed 1/60 s whatever the real speed, so a 0.3 s tween spans about 18
// iterations on any machine.
void NextFrame(Engine& e) {
    e.time().frameCount++;
    e.time().deltaTime = e.time().unscaledDeltaTime = 1.0f / 60;
}

void BM_Update200TransformTweens(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    auto& tweens = engine.Get<TweenManager>();
    tweens.SetCapacity(200, 150);
    for (int i = 0; i < 200; ++i) {
        GameObject* g = engine.CreateGameObject("o");
        // Deals out four kinds of tween, 50 of each. They loop, so the load does not shrink as
        // durations from 0.3 to 2 seconds run out.
        switch (i % 4) {
            case 0: DOMove(g->transform(), {5, 5, 0}, 1).SetLoops(-1, LoopType::Yoyo); break;
            case 1: DOScale(g->transform(), 2, 0.7f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::OutBack); break;
            case 2: DOMoveX(g->transform(), 3, 0.3f).SetLoops(-1).SetEase(Ease::InOutSine); break;
            case 3: DORotate(g->transform(), {0, 0, 180}, 2).SetLoops(-1); break;
        }
    }
    // One frame runs before the count starts, which keeps creation and first-update work out of
    // the allocation figure.
    NextFrame(engine);
    tweens.LateFrame();
    long long before = gAllocs.load();
    for (auto _ : state) {
        NextFrame(engine);
        tweens.LateFrame();
    }
    // Dividing as doubles keeps fractions: 50 allocations over 100 iterations report 0.5, not 0.
    state.counters["allocs/frame"] = benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_Update200TransformTweens);

void BM_Update200MixedTweens(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    auto& tweens = engine.Get<TweenManager>();
    tweens.SetCapacity(200, 150);
    // Static storage lets the lambdas capture nothing but the index. The values also survive from
    // one run of this function to the next.
    static float values[200];
    static Color colors[50];
    static std::string texts[50];
    for (int i = 0; i < 100; ++i)
        DOFloat([i] { return values[i]; }, [i](float v) { values[i] = v; }, 1, 0.5f).SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 50; ++i)
        DOColor([i] { return colors[i]; }, [i](Color c) { colors[i] = c; }, Color::red(), 0.5f).SetLoops(-1);
    // Indices 0 to 24 belong to the counters and 25 to 49 to the texts, so no two tweens write the
    // same string.
    for (int i = 0; i < 25; ++i) DOCount([i](const std::string& s) { texts[i] = s; }, 0, 123456, 0.5f).SetLoops(-1);
    for (int i = 25; i < 50; ++i)
        DOText(
            nullptr, [i](const std::string& s) { texts[i] = s; }, "<b>Stage 12</b>", 0.5f, 0, true,
            ScrambleMode::Numerals)
            .SetLoops(-1);
    NextFrame(engine);
    tweens.LateFrame();
    NextFrame(engine);
    tweens.LateFrame();
    long long before = gAllocs.load();
    for (auto _ : state) {
        NextFrame(engine);
        tweens.LateFrame();
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_Update200MixedTweens);

// The pattern of per-frame zero-length rotations and short-lived delayed calls.
void BM_Churn50ZeroLengthTweensPerFrame(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    auto& tweens = engine.Get<TweenManager>();
    tweens.SetCapacity(200, 150);
    std::vector<GameObject*> objs;
    for (int i = 0; i < 50; ++i) objs.push_back(engine.CreateGameObject("o"));
    // No warm-up frame here: creating the tweens is part of what is measured, and one-time
    // allocations of the first iteration are averaged over all of them.
    long long before = gAllocs.load();
    for (auto _ : state) {
        for (GameObject* g : objs) DORotate(g->transform(), {0, 0, 90}, 0);
        NextFrame(engine);
        tweens.LateFrame();
    }
    state.counters["allocs/frame"] = benchmark::Counter(double(gAllocs.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_Churn50ZeroLengthTweensPerFrame);

}  // namespace

BENCHMARK_MAIN();
